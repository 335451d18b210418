#pragma once

#include "platform/ui/IndexPath.h"
#include "platform/ui/RowActionsView.h"
#include "platform/ui/TableRowAction.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ReusableView;
class TableViewCell;
class TableViewDataSource;
class TableViewDelegate;

// A vertically scrolling list of sections with optional headers and footers and rows that size themselves
// (height for the table's width). Only the rows in sight have widgets: a row that scrolls out gives its
// widget back to the pool of its reuse identifier, and the data source dequeues it again for the next
// row, so a list of ten thousand rows costs no more widgets than a screenful. Rows not measured yet count
// with the estimated height until they come into sight.
class TableView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  using CellFactory = std::function<TableViewCell*()>;
  using ViewFactory = std::function<ReusableView*()>;

  explicit TableView(QWidget* parent = nullptr);
  ~TableView() override;

  // Neither is owned: the screen that shows the table holds them.
  void setDataSource(TableViewDataSource* dataSource);
  void setDelegate(TableViewDelegate* delegate);
  TableViewDataSource* dataSource() const { return _dataSource; }

  void registerCell(const QString& identifier, CellFactory factory);
  void registerHeaderFooterView(const QString& identifier, ViewFactory factory);
  bool isRegistered(const QString& identifier) const;
  // A cell from the pool of the identifier, or a new one. An identifier that was never registered is a
  // programming error that stops the process.
  TableViewCell* dequeueReusableCell(const QString& identifier, const IndexPath& indexPath);
  ReusableView* dequeueReusableHeaderFooterView(const QString& identifier);

  // Asks the data source anew for everything; widgets in sight go back to their pools first.
  void reloadData();
  int numberOfSections() const;
  int numberOfRows(int section) const;

  int estimatedRowHeight() const { return _estimatedRowHeight; }
  void setEstimatedRowHeight(int height);

  // The widget of a row in sight, or none.
  TableViewCell* cellForRow(const IndexPath& indexPath) const;
  std::vector<IndexPath> visibleRows() const;
  std::optional<IndexPath> rowAt(const QPoint& viewportPosition) const;
  // In content coordinates (0 is the top of the first section).
  QRect rectForRow(const IndexPath& indexPath) const;
  void scrollToRow(const IndexPath& indexPath);
  int contentHeight() const;
  // Every widget the table has made so far and still holds, in sight or pooled.
  int widgetCount() const;

  std::optional<IndexPath> selectedRow() const { return _selectedRow; }
  void selectRow(const std::optional<IndexPath>& indexPath);
  // A user's tap: selects the row and tells the delegate.
  void tapRow(const IndexPath& indexPath);

  // The row's actions (from the delegate) as a menu; none when the row has no actions. The menu follows its row across
  // reloads as the delegate's row identifier tells, and closes when the row went: its actions then do nothing.
  QMenu* makeContextMenu(const IndexPath& indexPath, QWidget* parent);
  // Reveals the row's actions at its trailing edge, as a swipe to the left does; answers whether there were any.
  bool revealActions(const IndexPath& indexPath);
  // The same for the leading edge, as a swipe to the right does.
  bool revealLeadingActions(const IndexPath& indexPath);
  void hideActions();
  RowActionsView* actionsView() const { return _actionsView; }

  // While editing, rows that the data source allows to move are dragged to another place.
  bool isEditing() const { return _editing; }
  void setEditing(bool editing);
  // Moves a row as a finished drag does: the data source follows, then the table reloads.
  void moveRow(const IndexPath& from, const IndexPath& to);

  // Lays out the rows in sight now instead of at the next event (tests and measurements read it).
  void layoutRows();

  // Where the on-screen keyboard stands, in the window's coordinates; empty while there is none. The content
  // gets a bottom inset as tall as the part of the table the keyboard covers, so that every row can scroll
  // above it, and the row being edited scrolls there. The table follows the system's input panel by itself.
  void setKeyboardFrame(const QRectF& frameInWindow);
  int bottomInset() const { return _bottomInset; }

  // Sized to its content (a short list inside a cell or a stack): every row has its widget, nothing
  // scrolls, and the natural height is that of all rows.
  void setSizesToContent(bool sizes);
  bool sizesToContent() const { return _sizesToContent; }
  QSize sizeHint() const override;

 protected:
  bool viewportEvent(QEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Kind { header, row, footer };
  struct Item {
    Kind kind;
    IndexPath indexPath;  // headers and footers use row -1
    int height;
    bool measured = false;
  };

  bool revealActions(const IndexPath& indexPath, std::vector<TableRowAction> actions, RowActionsView::Edge edge);
  void rebuildItems();
  void updateOffsets();
  int itemIndexAt(int contentY) const;
  std::optional<int> itemIndexOf(const IndexPath& indexPath) const;
  bool actionsRevealed() const;
  int slideOf(int itemIndex) const;
  void slideRows();
  ReusableView* makeWidget(const Item& item);
  void recycle(int itemIndex, ReusableView* view);
  void recycleAll();
  QSize viewportSize() const;
  int measure(ReusableView* view) const;
  bool placeVisibleItems();
  void updateScrollRange();
  void scheduleLayout();
  void scrollFocusedRowAboveKeyboard();

  void followMenuRow();
  std::optional<IndexPath> rowNamed(const QString& identifier);

  bool handlePress(const QPoint& position);
  bool handleMove(const QPoint& position);
  bool handleRelease(const QPoint& position);
  void showContextMenu(const QPoint& position, const QPoint& globalPosition);

  TableViewDataSource* _dataSource = nullptr;
  TableViewDelegate* _delegate = nullptr;
  QHash<QString, CellFactory> _cellFactories;
  QHash<QString, ViewFactory> _viewFactories;
  QHash<QString, std::vector<ReusableView*>> _pools;
  // Where each pooled widget was last in sight.
  QHash<const ReusableView*, IndexPath> _lastPlaces;
  std::map<int, ReusableView*> _visible;  // item index -> widget in sight
  std::vector<Item> _items;
  std::vector<int> _offsets;  // top of each item, one more entry for the end
  bool _offsetsDirty = true;
  bool _layoutScheduled = false;
  int _estimatedRowHeight = 44;
  int _widgetCount = 0;
  std::optional<IndexPath> _selectedRow;
  bool _editing = false;
  bool _kineticBeforeEditing = false;
  bool _sizesToContent = false;
  int _reportedHeight = -1;
  int _bottomInset = 0;
  RowActionsView* _actionsView = nullptr;
  // The latest row menu, the row its actions are handed (none once the row went) and what that row shows.
  QPointer<QMenu> _menu;
  std::shared_ptr<std::optional<IndexPath>> _menuRow;
  std::optional<QString> _menuRowIdentifier;

  // The touch in progress: where it began and what it may turn into.
  std::optional<QPoint> _pressPosition;
  std::optional<IndexPath> _pressedRow;
  bool _pressMoved = false;
};
