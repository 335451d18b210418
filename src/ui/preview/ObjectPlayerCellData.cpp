/*
 * Keeps the state of the main spoken text and its chain: which text to play, the file it waits
 * for, the file that cannot be loaded, and the progress. playMainSpeak() is where each start
 * passes: it stops what plays, then starts the text, waits for its file or has passOver() look for
 * a later text. Reports of downloads come back through later() and repeat the start or skip the
 * text; the finish report of a text moves the chain on. Clearing _playedMainSpeakId before a stop
 * and counting in _starts keep a late finish report from advancing a chain that has moved already.
 */
#include "ui/preview/ObjectPlayerCellData.h"

#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "playback/AudioDataManager.h"
#include "playback/MainPreviewManager.h"
#include "sensing/DevicePositionManager.h"
#include "server/DownloadsManager.h"

#include <QUuid>

#include <utility>

ObjectPlayerCellData::ObjectPlayerCellData(std::shared_ptr<ObjectLocalData> object,
                                           const std::shared_ptr<PreviewDataModel>& common, bool isMainSection)
    : CellData(PreviewDataModel::SectionType::player, std::move(object), common, isMainSection, nullptr),
      _downloadsId(QStringLiteral("PlayerData_") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()) {}

std::shared_ptr<ObjectPlayerCellData> ObjectPlayerCellData::self() {
  // Needs the player to be owned by a shared_ptr already, so it cannot be called from the
  // constructor.
  return std::static_pointer_cast<ObjectPlayerCellData>(shared_from_this());
}

// The model's choice comes first, then the first text of the chain; there is none only if both are
// missing.
std::optional<QString> ObjectPlayerCellData::currentSpeakId() const {
  if (const auto model = common(); model && model->speakToPlayId()) return model->speakToPlayId();
  if (ids().isEmpty()) return std::nullopt;
  return ids().first();
}

std::optional<QString> ObjectPlayerCellData::nextSpeakId() const {
  const auto model = common();
  const QString current = model ? model->speakToPlayId().value_or(QString()) : QString();
  // An id that is not found gives -1 and so leads to the first text. In a chain of a, b and c, b
  // stands at 1 and leads to c at 2; c leads to 3, past the end, and there is no next.
  const auto position = ids().indexOf(current) + 1;
  if (position >= ids().size()) return std::nullopt;
  return ids().at(position);
}

// The sound file counts before the text file, and 0 means that the length is not known. A known
// length is kept together with its file id, so another text does not get it.
double ObjectPlayerCellData::expectedSeconds() const {
  const auto speakId = currentSpeakId();
  const auto entry = speakId && object() ? object()->mediaContainer()->mediaEntry(*speakId) : nullptr;
  if (!entry) return 0;
  const bool hasAudio = !entry->fileId().isEmpty();
  const QString fileId = hasAudio ? entry->fileId() : entry->textFileId();
  if (fileId.isEmpty()) return 0;
  if (_expectedSeconds && _expectedSeconds->first == fileId) return _expectedSeconds->second;
  // A file still on its way is looked at again at the next redraw, and one whose length is being measured once it is.
  const auto seconds =
      AudioDataManager::expectedSeconds(fileId, !hasAudio, [progress = std::weak_ptr(_progressData)] {
        if (const auto data = progress.lock()) data->markChanged(false, false);
      });
  if (!seconds) return 0;
  _expectedSeconds = std::pair{fileId, *seconds};
  return *seconds;
}

std::optional<QString> ObjectPlayerCellData::previousSpeakId() const {
  const auto model = common();
  // No chosen text, the first text and an id outside the chain all end below 0 and so have no
  // previous text.
  const auto position = model && model->speakToPlayId() ? ids().indexOf(*model->speakToPlayId()) - 1 : -1;
  if (position < 0) return std::nullopt;
  return ids().at(position);
}

// True only if a headset is required, none is connected and the phone is not at the ear; any one
// of these changing lets the text be heard.
bool ObjectPlayerCellData::mustStaySilent() {
  return !DevicePositionManager::shared()->isProximityOn() && MainPreviewManager::shared()->requiresHeadset() &&
         !AudioDataManager::shared()->isHeadsetConnected();
}

void ObjectPlayerCellData::playMainSpeak(bool explicitly) {
  // Counted for starts that come to nothing too, so that a step of the chain queued before this
  // call finds itself overtaken.
  ++_starts;
  _playedMainSpeakId.reset();
  _awaitedFile.reset();
  // Clearing the played id first keeps the finish report of this stop from moving the chain on.
  AudioDataManager::shared()->stop();
  _progressData->setPlayingPosition(0);
  _progressData->setPlayingDuration(0);
  _progressData->markChanged(false, false);
  // The row follows the wait and the message.
  markChanged(false, false);

  // Asked only after the stop and the reset above, so what played before ends even if the new text
  // may not be heard.
  if (mustStaySilent()) return;

  const auto model = common();
  if (!model || !model->speakToPlayId() || !object()) return;
  const QString speakId = *model->speakToPlayId();
  const auto entry = object()->mediaContainer()->mediaEntry(speakId);
  if (!entry) return;

  const auto file = DownloadsManager::fileToPlay(*entry);
  if (file) {
    const auto downloads = DownloadsManager::shared();
    if (downloads->isDownloadPending(file->type, file->id, true)) {
      // A missing file that is not being fetched would keep the player waiting for nothing, so its
      // text is skipped at once.
      if (!downloads->isOnItsWay(file->type, file->id)) {
        passOver(speakId, *file);
        return;
      }
      // The flag is kept with the file, so that fileArrived() can repeat this start just as it was
      // asked for.
      _awaitedFile = AwaitedFile{*file, explicitly};
      listenToDownloads();
      return;
    }
  }
  // Such a text plays only at the visitor's own request. When the chain reaches it, the chain
  // stops there with the text chosen but silent.
  if (!explicitly && entry->tagValue(MediaEntryData::allowAutoPlayKey) == TaggableData::falseValue) return;

  const bool earpiece = DevicePositionManager::shared()->isProximityOn() || MainPreviewManager::shared()->requiresHeadset();
  // Noted before playMedia(), so that it is in place when the first report arrives; empty for a
  // text without a file.
  _playingFile = file ? std::optional(file->id) : std::nullopt;
  // Whoever starts a playback hears its reports; another screen may have held them since this one last played.
  AudioDataManager::shared()->setPlayingDelegate(self());
  object()->mediaContainer()->playMedia(speakId, earpiece, false, true, true);
}

// Takes the first later text whose content is available: if b fails in a, b and c, c plays next.
// If none is left, playback stays stopped. playMainSpeak() does not clear _unavailableFile, so the
// message about the skipped file stays while the later text plays.
void ObjectPlayerCellData::passOver(const QString& speakId, const DownloadQueueKey& file) {
  markUnavailable(file);
  if (!object()) return;
  const auto container = object()->mediaContainer();
  for (auto position = ids().indexOf(speakId) + 1; position < ids().size(); ++position) {
    const auto entry = container->mediaEntry(ids().at(position));
    if (!entry || !entry->isContentAvailable()) continue;
    setSpeakToPlay(ids().at(position));
    playMainSpeak(false);
    return;
  }
}

void ObjectPlayerCellData::askForFileToPlay() {
  const auto model = common();
  const auto speakId = model ? model->speakToPlayId() : std::nullopt;
  const auto entry = speakId && object() ? object()->mediaContainer()->mediaEntry(*speakId) : nullptr;
  const auto file = entry ? DownloadsManager::fileToPlay(*entry) : std::nullopt;
  // Has to come before playMainSpeak(), which skips a file that is missing and not on its way.
  if (file) DownloadsManager::shared()->askAgainAtUsersRequest(file->type, file->id);
}

void ObjectPlayerCellData::playAtVisitorsRequest() {
  const auto model = common();
  leaveText();
  // With an empty chain there is no first text to fall back on, so the model's selected main text
  // is taken.
  setSpeakToPlay(ids().isEmpty() && model ? model->selectedMainSpeakId() : currentSpeakId());
  askForFileToPlay();
  playMainSpeak(true);
}

// Past restartPosition the same text starts again; up to it, the player goes to the text before.
void ObjectPlayerCellData::movePrevious(bool isPlaying) {
  // Before the first text there is none: playback stops there and the player falls back on the first text.
  const double seconds = AudioDataManager::shared()->positionSeconds(_progressData->playingPosition());
  moveTo(seconds > restartPosition ? currentSpeakId() : previousSpeakId(), isPlaying);
}

void ObjectPlayerCellData::moveNext(bool isPlaying) { moveTo(nextSpeakId(), isPlaying); }

void ObjectPlayerCellData::moveTo(const std::optional<QString>& target, bool isPlaying) {
  // Waiting for a file, the player is about to play in the visitor's eyes: the spinner stands in for pause.
  const bool wanted = isPlaying || _awaitedFile;
  leaveText();
  setSpeakToPlay(target);
  if (wanted) {
    playMainSpeak(false);
    return;
  }
  // A paused text ends here without the chain moving on.
  _playedMainSpeakId.reset();
  AudioDataManager::shared()->stop();
}

// Drops both the wait and the message, as they belong to the text being left. A change is reported
// only if there was one of them.
void ObjectPlayerCellData::leaveText() {
  if (!_awaitedFile && !_unavailableFile) return;
  _awaitedFile.reset();
  _unavailableFile.reset();
  markChanged(false, false);
}

std::optional<QString> ObjectPlayerCellData::isWaitingForFile() const {
  if (!_awaitedFile) return std::nullopt;
  return _awaitedFile->file.id;
}

std::optional<QString> ObjectPlayerCellData::unavailableFileId() const {
  if (!_unavailableFile) return std::nullopt;
  return _unavailableFile->file.id;
}

void ObjectPlayerCellData::listenToDownloads() {
  DownloadsManager::shared()->delegates().setDelegate(_downloadsId, self());
}

void ObjectPlayerCellData::soundtrackFileDownloaded(const QString&, const QString&, const QString& fileId) {
  later([fileId](ObjectPlayerCellData& player) { player.fileArrived(fileId); });
}

void ObjectPlayerCellData::textFileDownloaded(const QString&, const QString&, const QString& textFileId) {
  later([textFileId](ObjectPlayerCellData& player) { player.fileArrived(textFileId); });
}

void ObjectPlayerCellData::fileDownloadFailed(DownloadEntryType type, const QString& fileId) {
  // Files of other kinds are none of the player's concern.
  if (type != DownloadEntryType::soundtrackFile && type != DownloadEntryType::textFile) return;
  later([fileId](ObjectPlayerCellData& player) { player.fileFailed(fileId); });
}

void ObjectPlayerCellData::linkLost() {
  later([](ObjectPlayerCellData& player) {
    const auto model = player.common();
    if (!player._awaitedFile || !model || !model->speakToPlayId()) return;
    // The wait is taken out before passOver(), which may start a later text that sets a wait of
    // its own; clearing it afterwards would lose that one.
    const auto awaited = *std::exchange(player._awaitedFile, std::nullopt);
    player.passOver(*model->speakToPlayId(), awaited.file);
  });
}

// Whatever plays goes on: the message of a file that came goes, and the visitor's next play starts with its text.
void ObjectPlayerCellData::fileArrived(const QString& fileId) {
  // An empty optional equals no id, so this is false while there is no message; the same holds for
  // the wait below.
  if (unavailableFileId() == fileId) {
    _unavailableFile.reset();
    markChanged(false, false);
  }
  if (isWaitingForFile() == fileId) playMainSpeak(_awaitedFile->explicitly);
}

void ObjectPlayerCellData::fileFailed(const QString& fileId) {
  const auto model = common();
  if (isWaitingForFile() == fileId && model && model->speakToPlayId()) {
    const auto awaited = *std::exchange(_awaitedFile, std::nullopt);
    passOver(*model->speakToPlayId(), awaited.file);
    return;
  }
  // Said not to come for now, the file may since have been refused or given up: the message turns to that.
  if (unavailableFileId() != fileId || _unavailableFile->refused) return;
  const auto file = _unavailableFile->file;
  if (!DownloadsManager::shared()->hasFailedForGood(file.type, file.id)) return;
  markUnavailable(file);
  markChanged(false, false);
}

void ObjectPlayerCellData::markUnavailable(const DownloadQueueKey& file) {
  // Tells a file given up for good from one that is missing only for now. fileFailed() asks again
  // while the answer was "for now".
  const bool refused = DownloadsManager::shared()->hasFailedForGood(file.type, file.id);
  _unavailableFile = UnavailableFile{file, refused};
  listenToDownloads();
  Log::print(QStringLiteral("Player: the file %1 cannot be loaded%2")
                 .arg(Log::outside(file.id), refused ? QString() : QStringLiteral(" for now")));
}

// Runs the step in a later turn of the main queue. The player is held weakly, so a queued step
// neither keeps it alive nor touches one that is gone.
void ObjectPlayerCellData::later(std::function<void(ObjectPlayerCellData&)> body) {
  MainQueue::async([weak = std::weak_ptr(self()), body = std::move(body)] {
    if (const auto player = weak.lock()) body(*player);
  });
}

void ObjectPlayerCellData::didStartPlaying(const QString& fileName, bool isUtterance, double duration) {
  const auto model = common();
  if (!isOwnReport(fileName) || !model || !ids().contains(model->speakToPlayId().value_or(QString()))) return;
  // Remembers the selected main text under which the playback began; didFinishPlaying() moves on
  // only if it is still the same.
  _playedMainSpeakId = model->selectedMainSpeakId();
  _progressData->setSynthMode(isUtterance);
  _progressData->setPlayingPosition(0);
  _progressData->setPlayingDuration(duration);
  // A recording may start before its length is known and then counts as pending until
  // didMeasureDuration() reports it. Speech is not marked so.
  _progressData->setLengthPending(!isUtterance && duration <= 0);
  notifyProgressLater();
}

void ObjectPlayerCellData::didMeasureDuration(const QString& fileName, double duration) {
  if (!isOwnReport(fileName)) return;
  _progressData->setPlayingDuration(duration);
  _progressData->setLengthPending(false);
  notifyProgressLater();
}

void ObjectPlayerCellData::didPausePlaying(const QString& fileName, double position) {
  if (!isOwnReport(fileName)) return;
  _progressData->setPlayingPosition(position);
  notifyProgressLater();
}

void ObjectPlayerCellData::playingProgress(const QString& fileName, double position) {
  if (!isOwnReport(fileName)) return;
  _progressData->setPlayingPosition(position);
  notifyProgressLater();
}

void ObjectPlayerCellData::didFinishPlaying(const QString& fileName, bool successfully) {
  if (!isOwnReport(fileName)) return;
  _playingFile.reset();
  _progressData->setPlayingPosition(0);
  _progressData->setPlayingDuration(0);
  _progressData->setLengthPending(false);
  _progressData->setSynthMode(false);
  notifyProgressLater();
  const auto model = common();
  // Nothing follows if the playback was stopped on purpose, which clears the id first, or if
  // another main text has been selected since.
  if (!model || !_playedMainSpeakId || _playedMainSpeakId != model->selectedMainSpeakId()) return;
  // A start in the meantime (the visitor tapped the text again, say) has taken the chain's next step itself.
  later([starts = _starts, successfully](ObjectPlayerCellData& player) {
    if (player._starts != starts) return;
    // The chain moves on after a failed playback as well, but the next text starts by itself only
    // after a successful one. After the last text the choice becomes empty, and playMainSpeak()
    // ends without starting anything.
    player.setSpeakToPlay(player.nextSpeakId());
    if (successfully) player.playMainSpeak(false);
  });
}

void ObjectPlayerCellData::playingError(const QString& message, bool isError) {
  Log::print(QStringLiteral("Player: %1 %2").arg(isError ? "error" : "warning", Log::outside(message)));
}

void ObjectPlayerCellData::notifyProgressLater() {
  // Only the progress is reported, so the row redraws its slider and times and not the rest. It is
  // held weakly, as it may be gone when the queue gets to it.
  MainQueue::async([progress = std::weak_ptr(_progressData)] {
    if (const auto data = progress.lock()) data->markChanged(false, false);
  });
}
