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

#include <utility>

ObjectPlayerCellData::ObjectPlayerCellData(std::shared_ptr<ObjectLocalData> object,
                                           const std::shared_ptr<PreviewDataModel>& common, bool isMainSection)
    : CellData(PreviewDataModel::SectionType::player, std::move(object), common, isMainSection, nullptr) {}

std::shared_ptr<ObjectPlayerCellData> ObjectPlayerCellData::self() {
  return std::static_pointer_cast<ObjectPlayerCellData>(shared_from_this());
}

std::optional<QString> ObjectPlayerCellData::currentSpeakId() const {
  if (const auto model = common(); model && model->speakToPlayId()) return model->speakToPlayId();
  if (ids().isEmpty()) return std::nullopt;
  return ids().first();
}

std::optional<QString> ObjectPlayerCellData::nextSpeakId() const {
  const auto model = common();
  const QString current = model ? model->speakToPlayId().value_or(QString()) : QString();
  const auto position = ids().indexOf(current) + 1;
  if (position >= ids().size()) return std::nullopt;
  return ids().at(position);
}

double ObjectPlayerCellData::expectedSeconds() const {
  const auto speakId = currentSpeakId();
  const auto entry = speakId && object() ? object()->mediaContainer()->mediaEntry(*speakId) : nullptr;
  if (!entry) return 0;
  const bool hasAudio = !entry->fileId().isEmpty();
  const QString fileId = hasAudio ? entry->fileId() : entry->textFileId();
  if (fileId.isEmpty()) return 0;
  if (_expectedSeconds && _expectedSeconds->first == fileId) return _expectedSeconds->second;
  const auto seconds = AudioDataManager::expectedSeconds(fileId, !hasAudio);
  // A file still on its way is looked at again at the next redraw.
  if (!seconds) return 0;
  _expectedSeconds = std::pair{fileId, *seconds};
  return *seconds;
}

std::optional<QString> ObjectPlayerCellData::previousSpeakId() const {
  const auto model = common();
  const auto position = model && model->speakToPlayId() ? ids().indexOf(*model->speakToPlayId()) - 1 : -1;
  if (position < 0) return std::nullopt;
  return ids().at(position);
}

bool ObjectPlayerCellData::mustStaySilent() {
  return !DevicePositionManager::shared()->isProximityOn() && MainPreviewManager::shared()->requiresHeadset() &&
         !AudioDataManager::shared()->isHeadsetConnected();
}

void ObjectPlayerCellData::playMainSpeak(bool explicitly) {
  _playedMainSpeakId.reset();
  _awaitedFile.reset();
  _unavailableFile.reset();
  // Clearing the played id first keeps the finish report of this stop from moving the chain on.
  AudioDataManager::shared()->stop();
  _progressData->setPlayingPosition(0);
  _progressData->setPlayingDuration(0);
  _progressData->markChanged(false, false);

  if (mustStaySilent()) return;

  const auto model = common();
  if (!model || !model->speakToPlayId() || !object()) return;
  const QString speakId = *model->speakToPlayId();
  const auto entry = object()->mediaContainer()->mediaEntry(speakId);
  if (!entry) return;

  if (const auto file = DownloadsManager::fileToPlay(*entry)) {
    const auto downloads = DownloadsManager::shared();
    if (downloads->isUnavailableForNow(file->type, file->id)) {
      markUnavailable(*file);
      return;
    }
    if (downloads->isDownloadPending(file->type, file->id, true)) {
      _awaitedFile = AwaitedFile{*file, explicitly};
      return;
    }
  }
  if (!explicitly && entry->tagValue(MediaEntryData::allowAutoPlayKey) == TaggableData::falseValue) return;

  const bool earpiece = DevicePositionManager::shared()->isProximityOn() || MainPreviewManager::shared()->requiresHeadset();
  object()->mediaContainer()->playMedia(speakId, earpiece, false, true, true);
}

void ObjectPlayerCellData::askForFileToPlay() {
  const auto model = common();
  const auto speakId = model ? model->speakToPlayId() : std::nullopt;
  const auto entry = speakId && object() ? object()->mediaContainer()->mediaEntry(*speakId) : nullptr;
  const auto file = entry ? DownloadsManager::fileToPlay(*entry) : std::nullopt;
  if (file) DownloadsManager::shared()->askAgainAtUsersRequest(file->type, file->id);
}

void ObjectPlayerCellData::playAtVisitorsRequest() {
  const auto model = common();
  setSpeakToPlay(ids().isEmpty() && model ? model->selectedMainSpeakId() : currentSpeakId());
  askForFileToPlay();
  playMainSpeak(true);
}

void ObjectPlayerCellData::movePrevious(bool isPlaying) {
  // Before the first text there is none: playback stops there and the player falls back on the first text.
  moveTo(_progressData->playingPosition() > restartPosition ? currentSpeakId() : previousSpeakId(), isPlaying);
}

void ObjectPlayerCellData::moveNext(bool isPlaying) { moveTo(nextSpeakId(), isPlaying); }

void ObjectPlayerCellData::moveTo(const std::optional<QString>& target, bool isPlaying) {
  setSpeakToPlay(target);
  if (isPlaying) {
    playMainSpeak(false);
    return;
  }
  // A paused text ends here without the chain moving on.
  _playedMainSpeakId.reset();
  AudioDataManager::shared()->stop();
}

std::optional<QString> ObjectPlayerCellData::isWaitingForFile() const {
  if (!_awaitedFile) return std::nullopt;
  return _awaitedFile->file.id;
}

std::optional<QString> ObjectPlayerCellData::unavailableFileId() const {
  if (!_unavailableFile) return std::nullopt;
  return _unavailableFile->file.id;
}

bool ObjectPlayerCellData::concerns(const QString& fileId) const {
  return isWaitingForFile() == fileId || unavailableFileId() == fileId;
}

void ObjectPlayerCellData::fileArrived(const QString& fileId) {
  // The scheduler's own later try brought it: the player is as for any file on the device, and plays when asked.
  if (unavailableFileId() == fileId) {
    _unavailableFile.reset();
    return;
  }
  if (isWaitingForFile() == fileId) playMainSpeak(_awaitedFile->explicitly);
}

void ObjectPlayerCellData::fileFailed(const QString& fileId) {
  if (isWaitingForFile() == fileId) {
    const auto awaited = *std::exchange(_awaitedFile, std::nullopt);
    markUnavailable(awaited.file);
    return;
  }
  // Said not to come for now, the file may since have been refused or given up: the message turns to that.
  if (unavailableFileId() != fileId || _unavailableFile->refused) return;
  const auto file = _unavailableFile->file;
  if (DownloadsManager::shared()->hasFailedForGood(file.type, file.id)) markUnavailable(file);
}

void ObjectPlayerCellData::markUnavailable(const DownloadQueueKey& file) {
  const bool refused = DownloadsManager::shared()->hasFailedForGood(file.type, file.id);
  _unavailableFile = UnavailableFile{file, refused};
  Log::print(QStringLiteral("Player: the file %1 cannot be loaded%2")
                 .arg(Log::outside(file.id), refused ? QString() : QStringLiteral(" for now")));
}

void ObjectPlayerCellData::didStartPlaying(const QString&, bool isUtterance, double duration) {
  const auto model = common();
  if (!model || !ids().contains(model->speakToPlayId().value_or(QString()))) return;
  _playedMainSpeakId = model->selectedMainSpeakId();
  _progressData->setSynthMode(isUtterance);
  _progressData->setPlayingPosition(0);
  _progressData->setPlayingDuration(duration);
  notifyProgressLater();
}

void ObjectPlayerCellData::didPausePlaying(const QString&, double position) {
  _progressData->setPlayingPosition(position);
  notifyProgressLater();
}

void ObjectPlayerCellData::playingProgress(const QString&, double position) {
  _progressData->setPlayingPosition(position);
  notifyProgressLater();
}

void ObjectPlayerCellData::didFinishPlaying(const QString&, bool successfully) {
  _progressData->setPlayingPosition(0);
  _progressData->setPlayingDuration(0);
  _progressData->setSynthMode(false);
  notifyProgressLater();
  const auto model = common();
  if (!model || !_playedMainSpeakId || _playedMainSpeakId != model->selectedMainSpeakId()) return;
  MainQueue::async([weak = std::weak_ptr(self()), successfully] {
    const auto cellData = weak.lock();
    if (!cellData) return;
    cellData->setSpeakToPlay(cellData->nextSpeakId());
    if (successfully) cellData->playMainSpeak(false);
  });
}

void ObjectPlayerCellData::playingError(const QString& message, bool isError) {
  Log::print(QStringLiteral("Player: %1 %2").arg(isError ? "error" : "warning", Log::outside(message)));
}

void ObjectPlayerCellData::notifyProgressLater() {
  MainQueue::async([progress = std::weak_ptr(_progressData)] {
    if (const auto data = progress.lock()) data->markChanged(false, false);
  });
}
