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

void ObjectChildrenCell::ObjectsObserver::objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) {
  if (_owner) _owner->updateTiles();
}

ObjectChildrenCell::ObjectChildrenCell(QWidget* parent)
    : PreviewSectionCellBase(parent),
      _cellId(QStringLiteral("ObjectsTileCell_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()),
      _collectionView(new CollectionView(this)) {
  _collectionView->setCollectionLayout(std::make_unique<TileFlowLayout>(2, 1.2F));
  _collectionView->setSizesToContent(true);
  _collectionView->setFrameShape(QFrame::NoFrame);
  _downloadsListener = DownloadsListener::create(this, _cellId);
  _downloadsListener->setAvatarFileHandler([this](const QString& objectId, const QString&) {
    const auto section = cellData();
    if (section && section->ids().contains(objectId)) updateTiles();
  });
}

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

void ObjectChildrenCell::setupCell() { refresh(); }
void ObjectChildrenCell::sectionChanged() { refresh(); }
void ObjectChildrenCell::settingsChanged() { refresh(); }

void ObjectChildrenCell::refresh() {
  observeChildren();
  updateTiles();
}

void ObjectChildrenCell::observeChildren() {
  _objectsObserver = std::make_shared<ObjectsObserver>(this);
  const auto section = cellData();
  if (!section) return;
  for (const QString& objectId : section->ids()) {
    if (const auto child = WorldLocalData::shared()->findOrCreateLocalObject(objectId))
      child->addObserver(section->sectionId(), _objectsObserver);
  }
}

void ObjectChildrenCell::updateTiles() {
  const auto section = cellData();
  if (!section) return;
  const QString languageId = SettingsManager::shared()->currentLanguageId();
  const auto nearObjects = ObjectTileViewModel::currentNearObjects();
  std::vector<std::pair<QString, ObjectTileViewModel>> keyed;
  for (const QString& objectId : section->ids()) {
    const auto child = findObjectInWorlds(objectId);
    if (!child) continue;
    ObjectTileViewModel tile = ObjectTileViewModel::contents(*child, languageId);
    tile.lockMode = ObjectTileViewModel::withNearActivators(tile.lockMode, *child, nearObjects);
    tile.objectId = objectId;
    tile.selectionHandler = section->selectionHandler();
    keyed.emplace_back(sortKey(*child).normalized(QString::NormalizationForm_C), std::move(tile));
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  ObjectsInTilesDataSource::Items items{{}};
  for (auto& [key, tile] : keyed) items.front().push_back(std::move(tile));
  if (!_datasource)
    _datasource = std::make_unique<ObjectsInTilesDataSource>(*_collectionView, ObjectsInTilesDataSource::Items{{}},
                                                             std::weak_ptr<ObjectChildrenCollectionViewCellDelegate>());
  if (_datasource->showItems(*_collectionView, std::move(items)) == ObjectsInTilesDataSource::Change::reshaped)
    updateGeometry();
}
