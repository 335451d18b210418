#pragma once

#include "core/Observable.h"
#include "ui/objects/ObjectTileViewModel.h"
#include "ui/preview/PreviewSectionCellBase.h"

#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <unordered_map>

class CollectionView;
class DownloadsListener;
class ObjectData;
class ObjectsInTilesDataSource;

// The child objects of the presented object, as a grid of tiles in the order of their comments. The tiles
// follow the section, the settings, the children themselves and their avatar downloads: a hall's children arrive and
// change one by one, so each tile is made once and made anew only when its child or its picture changes.
class ObjectChildrenCell : public PreviewSectionCellBase {
  Q_OBJECT

 public:
  // Re-made each time the children are observed again; the old registrations lapse with the old one.
  class ObjectsObserver : public Observer {
   public:
    explicit ObjectsObserver(ObjectChildrenCell* owner) : _owner(owner) {}
    void objectChanged(const std::shared_ptr<Observable>& observable, const QString& observerId,
                       bool fromChild) override;

   private:
    QPointer<ObjectChildrenCell> _owner;
  };

  explicit ObjectChildrenCell(QWidget* parent = nullptr);
  ~ObjectChildrenCell() override;

  // The text children are ordered by: the comment, else the description, else the creation time as a
  // sortable text, else the empty text.
  static QString sortKey(const ObjectData& child);

  virtual void observeChildren();
  // Makes every tile anew.
  virtual void updateTiles();

  const QString& cellId() const { return _cellId; }
  CollectionView& collectionView() const { return *_collectionView; }
  ObjectsInTilesDataSource* datasource() const { return _datasource.get(); }

 protected:
  void setUpSubviews() override;
  void setupCell() override;
  void sectionChanged() override;
  void settingsChanged() override;

 private:
  struct Tile {
    QString sortKey;
    ObjectTileViewModel viewModel;
  };

  void refresh();
  void updateTile(const QString& objectId);
  // Shows the section's children, making the tiles not made yet: those of children that came or were not known.
  void showTiles();

  std::shared_ptr<ObjectsObserver> _objectsObserver;
  QSet<QString> _observedIds;
  std::unordered_map<QString, Tile> _tiles;
  const QString _cellId;
  CollectionView* _collectionView;
  std::unique_ptr<ObjectsInTilesDataSource> _datasource;
  bool _isShowingScheduled = false;
  std::shared_ptr<DownloadsListener> _downloadsListener;
};
