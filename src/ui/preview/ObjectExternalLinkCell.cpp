/*
 * Turns the section's media ids into link tiles and shows them in a collection view. updateLinks
 * does the whole job: it filters the entries by language and key, then passes the result to a data
 * source that is made on the first call and kept.
 */
#include "ui/preview/ObjectExternalLinkCell.h"

#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "platform/ui/CollectionView.h"
#include "settings/SettingsManager.h"
#include "ui/preview/ExternalLinkObjectDataSource.h"

#include <QVBoxLayout>

#include <set>

ObjectExternalLinkCell::ObjectExternalLinkCell(QWidget* parent)
    : PreviewSectionCellBase(parent), _collectionView(new CollectionView(this)) {
  _collectionView->setSizesToContent(true);
  _collectionView->setFrameShape(QFrame::NoFrame);
  useTagsLayout();
}

ObjectExternalLinkCell::~ObjectExternalLinkCell() = default;

void ObjectExternalLinkCell::setUpSubviews() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 10, 0, 10);
  layout->addWidget(_collectionView);
}

void ObjectExternalLinkCell::useTagsLayout() {
  auto layout = std::make_unique<CollectionViewCenteredTagsFlowLayout>();
  layout->itemSize = QSize(200, 60);
  _collectionView->setCollectionLayout(std::move(layout));
}

void ObjectExternalLinkCell::prepareForReuse() {
  PreviewSectionCellBase::prepareForReuse();
  // Puts a new layout in place, so nothing set on the former one carries over to the next use.
  useTagsLayout();
}

void ObjectExternalLinkCell::modelChanged() {
  // Links vary with the language but not with the spoken text, so other model changes are skipped.
  if (_displayedLangId != SettingsManager::shared()->currentLanguageId()) updateLinks();
}

void ObjectExternalLinkCell::updateLinks() {
  const auto section = cellData();
  // Returns before the language is recorded, so a cell without a section does not count as up to
  // date.
  if (!section) return;
  const QString languageId = SettingsManager::shared()->currentLanguageId();
  _displayedLangId = languageId;
  std::set<QString> shownKeys;
  std::vector<ObjectExternalLinkViewModel> tiles;
  for (const QString& mediaId : section->ids()) {
    const auto entry = section->object() ? section->object()->mediaContainer()->mediaEntry(mediaId) : nullptr;
    if (!entry || !entry->isForLanguage(languageId)) continue;
    const auto linkType =
        MediaEntryData::webLinkTypeFromRawValue(entry->tagValue(MediaEntryData::linkTypeKey).value_or(QString()));
    // An entry without a key of its own takes its link type as key, so of two keyless links of the
    // same type only the first shows. With neither, the key is empty.
    const QString key = entry->tagValue(MediaEntryData::linkKeyKey)
                            .value_or(linkType ? MediaEntryData::rawValue(*linkType) : QString());
    // Only the first link of a key shows; links of no key all show.
    if (!key.isEmpty() && !shownKeys.insert(key).second) continue;
    tiles.push_back({entry->displayText(TaggableData::DisplayType::publicDisplay, languageId), mediaId,
                     section->selectionHandler()});
  }
  if (!_datasource)
    _datasource = std::make_unique<ExternalLinkObjectDataSource>(
        *_collectionView, ExternalLinkObjectDataSource::Items{{}}, std::weak_ptr<ExternalLinkCollectionViewCellDelegate>());
  // The view is reloaded and measured again only when updateItems returns true; _reloadCount
  // counts those reloads.
  if (_datasource->updateItems({std::move(tiles)})) {
    ++_reloadCount;
    _collectionView->reloadData();
    updateGeometry();
  }
}
