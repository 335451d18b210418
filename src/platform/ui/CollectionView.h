#pragma once

#include "platform/ui/FlowLayout.h"
#include "platform/ui/IndexPath.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class CollectionViewCell;
class CollectionViewDataSource;
class CollectionViewDelegate;

// A scrolling collection of items placed by a flow layout. As in a table, only the items in sight have
// widgets, taken from and given back to the pool of their reuse identifier. Made to size itself to its
// content, it does not scroll and asks its container for the height of all its items; then the items in sight are
// those its containers (a scroll area, a table's row) leave on screen, and they follow the containers' moves.
class CollectionView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  using CellFactory = std::function<CollectionViewCell*()>;

  explicit CollectionView(QWidget* parent = nullptr);
  ~CollectionView() override;

  void setDataSource(CollectionViewDataSource* dataSource);
  void setDelegate(CollectionViewDelegate* delegate) { _delegate = delegate; }
  CollectionViewDataSource* dataSource() const { return _dataSource; }
  void setCollectionLayout(std::unique_ptr<FlowLayout> layout);
  FlowLayout& collectionLayout() const { return *_layout; }

  void registerCell(const QString& identifier, CellFactory factory);
  bool isRegistered(const QString& identifier) const { return _factories.contains(identifier); }
  // An identifier that was never registered is a programming error that stops the process.
  CollectionViewCell* dequeueReusableCell(const QString& identifier, const IndexPath& indexPath);

  void reloadData();
  // The items at these places show their data anew; the layout stays as it is. Places out of sight have no widget.
  void reloadItems(const std::vector<IndexPath>& indexPaths);
  int numberOfSections() const;
  int numberOfItems(int section) const;
  CollectionViewCell* cellForItem(const IndexPath& indexPath) const;
  std::vector<IndexPath> visibleItems() const;
  std::optional<IndexPath> itemAt(const QPoint& viewportPosition) const;
  QRect frameForItem(const IndexPath& indexPath) const;
  int contentHeight() const;
  int widgetCount() const { return _widgetCount; }
  // How often the items were shown anew, all of them or some.
  int reloads() const { return _reloads; }

  void selectItem(const IndexPath& indexPath);

  // Sized to its content: no scrolling, and the natural height is that of all items at a given width.
  void setSizesToContent(bool sizes);
  bool hasHeightForWidth() const override { return _sizesToContent; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

  void layoutItems();

 protected:
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::vector<FlowLayout::Attributes> computeLayout(int width) const;
  void recycle(CollectionViewCell* cell);
  // The data source's widget for the item, placed in the viewport and counted as shown.
  CollectionViewCell* cellFromDataSource(const IndexPath& indexPath);
  // The part of the content (in its coordinates) that is on screen.
  QRect visibleArea() const;
  // A collection sized to its content follows the moves of the containers around it.
  void watchContainers();

  CollectionViewDataSource* _dataSource = nullptr;
  CollectionViewDelegate* _delegate = nullptr;
  std::unique_ptr<FlowLayout> _layout;
  QHash<QString, CellFactory> _factories;
  QHash<QString, std::vector<CollectionViewCell*>> _pools;
  std::map<IndexPath, CollectionViewCell*> _visible;
  std::vector<FlowLayout::Attributes> _attributes;
  int _widgetCount = 0;
  int _reloads = 0;
  bool _sizesToContent = false;
  std::optional<QPoint> _pressPosition;
  std::vector<QPointer<QWidget>> _watchedContainers;
};
