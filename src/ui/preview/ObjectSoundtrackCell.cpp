/*
 * Builds the list of spoken texts as one table section and rebuilds it as a whole, never row by
 * row. A rebuild follows a new section, the arrival of a listed file, or a change of the language
 * or the main spoken text. updateList remembers the language and main id it last showed;
 * modelChanged compares against them, and mode reads the main id to choose a row's state.
 */
#include "ui/preview/ObjectSoundtrackCell.h"

#include "core/AppUtilities.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "platform/ui/TableView.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"
#include "ui/preview/DownloadsListener.h"
#include "ui/preview/ObjectSoundtrackDataSource.h"

#include <QUuid>

ObjectSoundtrackCell::ObjectSoundtrackCell(QWidget* parent)
    : PreviewMediaEntryCellBase(parent),
      _cellId(QStringLiteral("SpeakCell_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

ObjectSoundtrackCell::~ObjectSoundtrackCell() = default;

void ObjectSoundtrackCell::initializeCell() {
  setDatasource(std::make_shared<ObjectSoundtrackDataSource>(tableView(), ObjectSoundtrackDataSource::Items{{}},
                                                             std::weak_ptr<SoundTrackTableViewCellDelegate>()));
  _downloadsListener = DownloadsListener::create(this, _cellId);
  // A text file ends a row's loading as much as an audio file does.
  const auto fileArrived = [this](const QString& objectId, const QString& mediaId) {
    const auto section = cellData();
    // Both ids must match, so a file that arrives for another object or an unlisted text causes no
    // rebuild.
    if (section && section->object() && section->object()->objectId() == objectId && section->ids().contains(mediaId))
      updateList();
  };
  _downloadsListener->setSoundtrackFileHandler(fileArrived);
  _downloadsListener->setTextFileHandler(fileArrived);
}

void ObjectSoundtrackCell::modelChanged() {
  const auto section = cellData();
  const auto model = section ? section->common() : nullptr;
  if (!model) return;
  // Before the first rebuild both remembered values are empty, so the language differs and the
  // list is built.
  if (_displayedLangId != SettingsManager::shared()->currentLanguageId() ||
      _displayedMainSpeakId != model->selectedMainSpeakId())
    updateList();
}

std::vector<SoundTrackViewModel> ObjectSoundtrackCell::rows() const {
  const auto source = std::dynamic_pointer_cast<ObjectSoundtrackDataSource>(datasource());
  if (!source || !source->items() || source->items()->empty()) return {};
  return source->items()->front();
}

SoundTrackViewModel::Mode ObjectSoundtrackCell::mode(const QString& mediaId, const MediaEntryData& entry) const {
  using Mode = SoundTrackViewModel::Mode;
  // Asking also moves a queued file to the front: the visitor may want to hear it soon.
  const auto downloads = DownloadsManager::shared();
  // The audio file decides when there is one; the text file is asked about only without it. With
  // neither, nothing is pending.
  const bool pending =
      !entry.fileId().isEmpty()       ? downloads->isDownloadPending(DownloadEntryType::soundtrackFile, entry.fileId(), true)
      : !entry.textFileId().isEmpty() ? downloads->isDownloadPending(DownloadEntryType::textFile, entry.textFileId(), true)
                                      : false;
  // Loading is tested first, so the main text shows as loading, not as playing, until its file is
  // here.
  if (pending) return Mode::loading;
  if (mediaId == _displayedMainSpeakId) return Mode::playing;
  return entry.isContentAvailable() ? Mode::ready : Mode::error;
}

void ObjectSoundtrackCell::updateList() {
  const auto section = cellData();
  const auto source = std::dynamic_pointer_cast<ObjectSoundtrackDataSource>(datasource());
  const auto model = section ? section->common() : nullptr;
  // Leaving here keeps the remembered values as they were, so modelChanged still sees the
  // difference later.
  if (!section || !source || !model || !section->object()) return;
  const QString currentLanguage = SettingsManager::shared()->currentLanguageId();
  _displayedLangId = currentLanguage;
  // Must be set before the loop, because mode compares each row with it.
  _displayedMainSpeakId = model->selectedMainSpeakId();
  const auto& object = *section->object();
  std::vector<SoundTrackViewModel> rows;
  for (const QString& mediaId : section->ids()) {
    const auto entry = object.mediaContainer()->mediaEntry(mediaId);
    if (!entry) continue;
    const auto ownLanguage = entry->tagValue(TaggableData::languageKey);
    const QString language = ownLanguage.value_or(currentLanguage);
    const QString prefix = ownLanguage ? languageFlagEmoji(*ownLanguage) + ' ' : QString();
    // The title is sought in the text's own language, or the current one if it has none: first the
    // entry's description, then the object's, and last the name of the object's class.
    auto title = entry->descriptionText(language);
    if (!title) title = object.descriptionText(language);
    if (!title) {
      const auto objectClass = ObjectData::objectClassFromRawValue(
          object.tagValue(ObjectData::objectClassTag).value_or(QString()));
      title = ObjectData::localizedText(objectClass.value_or(ObjectData::ObjectClass::undefined));
    }
    rows.push_back({mediaId, prefix + *title, std::nullopt, mode(mediaId, *entry), section->selectionHandler()});
  }
  // The items go in before the reload, which draws from them.
  source->setItems(ObjectSoundtrackDataSource::Items{std::move(rows)});
  tableView().reloadData();
  updateGeometry();
}
