/*
 * Turns the presented object's media entries into a one-section table of related objects.
 * initializeCell installs the data source and the downloads listener; after that everything goes
 * through updateList, which the change hooks in the header and the listener both reach. It
 * rebuilds the rows and the set of related ids together, and the listener checks that set to
 * decide whether a download matters here.
 */
#include "ui/preview/RelatedObjectCell.h"

#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldQueries.h"
#include "platform/ui/TableView.h"
#include "settings/SettingsManager.h"
#include "ui/objects/ObjectTileViewModel.h"
#include "ui/preview/DownloadsListener.h"
#include "ui/preview/RelatedObjectDataSource.h"

#include <QUuid>

#include <set>

RelatedObjectCell::RelatedObjectCell(QWidget* parent)
    : PreviewMediaEntryCellBase(parent),
      _cellId(QStringLiteral("ObjectsTileCell_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

RelatedObjectCell::~RelatedObjectCell() = default;

void RelatedObjectCell::initializeCell() {
  tableView().setEstimatedRowHeight(rowHeight);
  // No delegate is passed: a row reports through the selectionHandler that updateList puts into
  // its view model.
  auto source = std::make_shared<RelatedObjectDataSource>(tableView(), RelatedObjectDataSource::Items{{}},
                                                          std::weak_ptr<RelatedObjectTableViewCellDelegate>());
  source->setRowHeight(rowHeight);
  setDatasource(source);
  _downloadsListener = DownloadsListener::create(this, _cellId);
  _downloadsListener->setObjectHandler([this](const QString& objectId) {
    if (_relatedObjctIds.contains(objectId)) updateList();
  });
}

std::vector<RelatedObjectViewModel> RelatedObjectCell::rows() const {
  // Gives a copy of the first section, the one updateList fills, or nothing when the source is of
  // another type or holds no section.
  const auto source = std::dynamic_pointer_cast<RelatedObjectDataSource>(datasource());
  if (!source || !source->items() || source->items()->empty()) return {};
  return source->items()->front();
}

void RelatedObjectCell::updateList() {
  // Cleared before the early return, so without a section or source the listener matches no id.
  _relatedObjctIds.clear();
  const auto section = cellData();
  const auto source = std::dynamic_pointer_cast<RelatedObjectDataSource>(datasource());
  if (!section || !source) return;
  const QString languageId = SettingsManager::shared()->currentLanguageId();
  const auto nearObjects = ObjectTileViewModel::currentNearObjects();
  std::set<QString> usedKeys;
  std::vector<RelatedObjectViewModel> rows;
  for (const QString& mediaId : section->ids()) {
    const auto entry = section->object() ? section->object()->mediaContainer()->mediaEntry(mediaId) : nullptr;
    if (!entry || !entry->isForLanguage(languageId)) continue;
    const auto relatedId = entry->tagValue(MediaEntryData::relatedObjectIdKey);
    if (!relatedId) continue;
    const auto relationType =
        MediaEntryData::relationTypeFromRawValue(entry->tagValue(MediaEntryData::relationTypeKey).value_or(QString()));
    const QString typeText = relationType ? MediaEntryData::rawValue(*relationType) : QString();
    // The key falls back to the relation type: two entries of one type without a key of their own
    // share it, and the second is skipped. The language and id checks come first, so an entry they
    // drop does not use up its key.
    const QString key = entry->tagValue(MediaEntryData::relationKeyKey).value_or(typeText);
    // Only the first entry of a relation shows; entries of no relation all show.
    if (!key.isEmpty() && !usedKeys.insert(key).second) continue;
    // Recorded before the lookup, so an object not found yet still triggers a rebuild when the
    // listener reports it.
    _relatedObjctIds.insert(*relatedId);
    const auto related = findObjectInWorlds(*relatedId);
    RelatedObjectViewModel row;
    row.mediaId = mediaId;
    row.selectionHandler = section->selectionHandler();
    if (related) {
      row.contextTexts = related->contextTexts(languageId, 2);
      ObjectTileViewModel::LockMode lock = ObjectTileViewModel::LockMode::normal;
      if (related->needUnlock()) {
        // An object that is no ObjectLocalData counts as locked, since it has no unlock state to
        // ask.
        const auto* local = dynamic_cast<const ObjectLocalData*>(related.get());
        lock = local && local->wasUnlocked() ? ObjectTileViewModel::LockMode::isUnlocked
                                             : ObjectTileViewModel::withNearActivators(
                                                   ObjectTileViewModel::LockMode::isLocked, *related, nearObjects);
      }
      row.lockMode = lock;
    }
    // The entry's own description wins, then the related object's display text, then the relation
    // type, which may be empty.
    if (auto description = entry->descriptionText(languageId))
      row.title = *description;
    else if (related)
      row.title = related->displayText(TaggableData::DisplayType::publicDisplay, languageId);
    else
      row.title = typeText;
    rows.push_back(std::move(row));
  }
  // The items must be in place before the reload reads them; updateGeometry then tells the
  // enclosing layout that the height may have changed.
  source->setItems(RelatedObjectDataSource::Items{std::move(rows)});
  tableView().reloadData();
  tableView().layoutRows();
  updateGeometry();
}
