/*
 * Shows the section's children as a sorted grid and keeps the tiles already made in _tiles, by
 * object id. A new binding or changed settings drop all tiles, while a changed child or a
 * downloaded picture drops one. Each of these ways ends in showTiles, which makes just the missing
 * tiles, sorts them and hands them to the data source. Dropping a tile is therefore how it gets
 * refreshed.
 */
#include "ui/objects/ObjectChildrenCell.h"

#include "model/ObjectData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "platform/ui/CollectionView.h"
#include "settings/SettingsManager.h"
#include "ui/objects/ObjectsInTilesDataSource.h"
#include "ui/objects/TileFlowLayout.h"
#include "ui/preview/DownloadsListener.h"

#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// Anything observed that is not an ObjectData is ignored. The owner is a QPointer, so a
// notification that comes after the cell is gone finds null.
void ObjectChildrenCell::ObjectsObserver::objectChanged(const std::shared_ptr<Observable>& observable, const QString&,
                                                        bool) {
  const auto child = std::dynamic_pointer_cast<ObjectData>(observable);
  if (_owner && child) _owner->updateTile(child->objectId());
}

// The id holds a fresh UUID, which keeps the download listeners of different cells apart.
ObjectChildrenCell::ObjectChildrenCell(QWidget* parent)
    : PreviewSectionCellBase(parent),
      _cellId(QStringLiteral("ObjectsTileCell_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      _collectionView(new CollectionView(this)) {
  _collectionView->setCollectionLayout(std::make_unique<TileFlowLayout>(2, 1.2F));
  _collectionView->setSizesToContent(true);
  _collectionView->setFrameShape(QFrame::NoFrame);
  _downloadsListener = DownloadsListener::create(this, _cellId);
  _downloadsListener->setAvatarFileHandler([this](const QString& objectId, const QString&) {
    // A picture for an object without a made tile is skipped, as there is nothing outdated to
    // drop.
    if (_tiles.contains(objectId)) updateTile(objectId);
  });
}

// Defined here because the header only declares the data source, and the unique_ptr needs the full
// type to delete it.
ObjectChildrenCell::~ObjectChildrenCell() = default;

QString ObjectChildrenCell::sortKey(const ObjectData& child) {
  if (auto comment = child.tagValue(TaggableData::commentKey)) return *comment;
  if (auto description = child.descriptionText(std::nullopt)) return *description;
  // A date as text sorts by time only in this form; the user's own date format would not.
  if (auto created = child.creationTime()) return created->toUTC().toString(Qt::ISODateWithMs);
  return {};
}

void ObjectChildrenCell::setUpSubviews() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(15, 0, 15, 10);
  layout->addWidget(_collectionView);
}

// A section bound anew may be another object's: its children are observed and their tiles made afresh.
void ObjectChildrenCell::setupCell() {
  // The observer and _observedIds must be reset together: with the old ids left in place,
  // observeChildren would skip those children and the new observer would never hear of them.
  _objectsObserver.reset();
  _observedIds.clear();
  _tiles.clear();
  refresh();
}

void ObjectChildrenCell::sectionChanged() { refresh(); }

void ObjectChildrenCell::settingsChanged() {
  // Tiles are made for the current language, so none can be kept. The observers do not depend on
  // settings and stay.
  _tiles.clear();
  refresh();
}

void ObjectChildrenCell::refresh() {
  observeChildren();
  showTiles();
}

// Registrations of children the section no longer lists stay: their changes reach no tile.
void ObjectChildrenCell::observeChildren() {
  if (!_objectsObserver) _objectsObserver = std::make_shared<ObjectsObserver>(this);
  const auto section = cellData();
  if (!section) return;
  for (const QString& objectId : section->ids()) {
    if (_observedIds.contains(objectId)) continue;
    // Observing may create the local object, while showTiles only looks for one, so a child can be
    // observed before it has a tile.
    const auto child = WorldLocalData::shared()->findOrCreateLocalObject(objectId);
    if (!child) continue;
    child->addObserver(section->sectionId(), _objectsObserver);
    // Noted only after registering, so a child that gave no object is tried again at the next
    // refresh.
    _observedIds.insert(objectId);
  }
}

void ObjectChildrenCell::updateTiles() {
  _tiles.clear();
  showTiles();
}

// A city's download changes hundreds of children and brings their pictures within one turn of the event loop, and
// every showing sorts and compares the whole grid: their tiles are made anew once, when the turn is over.
void ObjectChildrenCell::updateTile(const QString& objectId) {
  _tiles.erase(objectId);
  // The flag is set and its old value tested in one step: 300 changes in one turn drop up to 300
  // tiles but queue one showing.
  if (std::exchange(_isShowingScheduled, true)) return;
  // The queued call is bound to this cell, so Qt discards it if the cell is destroyed first.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before showing, so that a change arriving during showTiles can schedule another
        // round.
        _isShowingScheduled = false;
        showTiles();
      },
      Qt::QueuedConnection);
}

void ObjectChildrenCell::showTiles() {
  const auto section = cellData();
  if (!section) return;
  const QStringList& ids = section->ids();
  const QSet<QString> listed(ids.begin(), ids.end());
  std::erase_if(_tiles, [&listed](const auto& tile) { return !listed.contains(tile.first); });
  std::optional<PhysicalObjectsManager::NearObjects> nearObjects;
  const QString languageId = SettingsManager::shared()->currentLanguageId();
  std::vector<const Tile*> shown;
  shown.reserve(static_cast<size_t>(ids.size()));
  for (const QString& objectId : ids) {
    auto made = _tiles.find(objectId);
    if (made == _tiles.end()) {
      const auto child = findObjectInWorlds(objectId);
      // A child not found gets no tile and is looked up again at the next showing.
      if (!child) continue;
      // Asked for at most once per showing, and not at all when every tile is already made.
      if (!nearObjects) nearObjects = ObjectTileViewModel::currentNearObjects();
      ObjectTileViewModel tile = ObjectTileViewModel::contents(*child, languageId);
      tile.lockMode = ObjectTileViewModel::withNearActivators(tile.lockMode, *child, *nearObjects);
      tile.objectId = objectId;
      tile.selectionHandler = section->selectionHandler();
      // Composed and decomposed forms of a letter, such as "ä" as one character or as "a" with a
      // combining mark, become equal keys.
      made = _tiles.emplace(objectId, Tile{sortKey(*child).normalized(QString::NormalizationForm_C), std::move(tile)})
                 .first;
    }
    // Pointers to the elements of an unordered_map survive later insertions, so those collected
    // here stay valid while more tiles are made.
    shown.push_back(&made->second);
  }
  // Keys compare as plain text, so "10" comes before "2". Children with equal keys keep the
  // section's order.
  std::stable_sort(shown.begin(), shown.end(), [](const Tile* a, const Tile* b) { return a->sortKey < b->sortKey; });
  ObjectsInTilesDataSource::Items items{{}};
  items.front().reserve(shown.size());
  // The view models are copied, because _tiles keeps its own for the next showing.
  for (const Tile* tile : shown) items.front().push_back(tile->viewModel);
  if (!_datasource)
    _datasource = std::make_unique<ObjectsInTilesDataSource>(*_collectionView, ObjectsInTilesDataSource::Items{{}},
                                                             std::weak_ptr<ObjectChildrenCollectionViewCellDelegate>());
  // The collection view is as high as its content, so a changed shape must make the surrounding
  // layout ask for the size again.
  if (_datasource->showItems(*_collectionView, std::move(items)) == ObjectsInTilesDataSource::Change::reshaped)
    updateGeometry();
}
