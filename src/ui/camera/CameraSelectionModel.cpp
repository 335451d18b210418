/*
 * Moves an object from pending focus to selection and then walks through its speaks. A tap stores
 * the focus; applyFocusedObject, called again after downloads, answers and finished speaks,
 * promotes it once playback is idle and the checks pass. Playing a main speak records its id,
 * which playNextSpeak uses as the parent of the sub speaks that follow. The focus and selection
 * are mirrored into the download priorities, so code that changes either must call
 * updateDownloadPriorities afterwards.
 */
#include "ui/camera/CameraSelectionModel.h"

#include "model/ActivatorData.h"
#include "model/MediaContainerData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "model/WorldServerData.h"
#include "playback/AudioDataManager.h"
#include "playback/MainPreviewManager.h"
#include "sensing/DevicePositionManager.h"
#include "server/DownloadsManager.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "ui/camera/CameraPlaybackDecisions.h"

#include <QDateTime>

namespace {

// One key holds one object, so a new focus or selection replaces the old entry, and an empty info
// removes it. The lists are rebuilt at the end because they must see the changed map.
void setPriority(DownloadsManager& downloads, const QString& key, const std::optional<CameraSelectedObjectInfo>& info,
                 double priority) {
  auto& map = downloads.priorityObjectsMap();
  if (info) {
    map[key] = DownloadsManager::PriorityObjectInfo::create(info->objectId, priority,
                                                            DownloadsManager::DownloadMode::objectNormal);
  } else {
    map.erase(key);
  }
  downloads.updateObjectLists();
}

// Counters are looked up by path in the published world, so an item without a path there is not
// counted.
void countUse(const HierarchicalObject& item) {
  if (const auto path = item.path(*WorldServerData::shared()))
    ServerCommunicationManager::shared()->userFeedbackInfo(*path).callCounter += 1;
}

}  // namespace

bool CameraSelectionModel::focusObject(const QString& objectId, const std::optional<QString>& activatorId,
                                       bool isManualMode) {
  // This comes before the early returns, so a second tap on an object that already waits still
  // retries its downloads.
  DownloadsManager::shared()->askAgainForObject(objectId);
  if (_currentPlayedObjectId == objectId) return false;
  if (_focusedObjectInfo && _focusedObjectInfo->objectId == objectId) return false;
  // Only one focus can wait: a tap on another object replaces the earlier one.
  _focusedObjectInfo = CameraSelectedObjectInfo{objectId, activatorId, isManualMode, QDateTime::currentDateTimeUtc()};
  updateDownloadPriorities();
  return true;
}

bool CameraSelectionModel::applyFocusedObject(bool continuePlaying) {
  // A pending focus waits for the end of playback, so that a speak is never cut off by the next object.
  if (AudioDataManager::shared()->state() != AudioDataManager::State::idle) return false;
  // A copy, because the checks and selectObject reset the member while this value is still being
  // read.
  const auto focus = _focusedObjectInfo;
  // An object not in either world yet is on its way; the download callbacks try again.
  const auto object = focus ? findObjectInWorlds(focus->objectId) : nullptr;
  const bool passes = object && passesPresentationChecks(*focus);
  // Leaves the focus in place, so a later call can try again when the recording has arrived or is
  // given up.
  if (passes && isFirstSpeakFilePending(*object)) return false;
  bool started = false;
  if (passes && selectObject(*focus)) {
    setTryContinueSpeekId(std::nullopt);
    AudioDataManager::shared()->stop();
    if (const auto shown = shownObject()) {
      const auto first = CameraPlaybackDecisions::nextSpeakEntry(*shown->mediaContainer(), std::nullopt,
                                                                 std::nullopt, true, true, true);
      if (first) {
        playMainSpeek(first->mediaId, first->index, continuePlaying);
        // Set once a speak is handed over, even if playMainSpeek ends in a headset warning or a
        // missing file.
        started = true;
      } else if (const auto refused = isFirstSpeakFileUnavailable(*shown)) {
        showUnavailableFile(*refused);
      } else {
        updateMatchedLabels(2.0, false);
      }
    }
  }
  // Also reached when a check failed, so that the screen follows a focus that was just dropped.
  redrawOverlays();
  updateControls();
  return started;
}

// The checks run from group to lock. An unknown group or an open subscription question returns
// false but keeps the focus for another try, while the filter and the lock drop it for good.
bool CameraSelectionModel::passesPresentationChecks(const CameraSelectedObjectInfo& focus) {
  const auto object = WorldLocalData::shared()->findOrCreateShownObject(focus.objectId);
  const auto group = object ? MainPreviewManager::userGroup(*object) : nullptr;
  // A group not known yet is on its way; its download tries again.
  if (!group) return false;
  const auto preview = MainPreviewManager::shared();
  if (!MainPreviewManager::isGroupSubscribed(*group)) {
    // The answer may come after the screen is gone, so the model is held weakly. The object id
    // travels along to tell whether the answer still concerns the present focus.
    preview->askGroupSubscription(group, [model = weakModel(), objectId = focus.objectId](bool goOn) {
      if (const auto live = model.lock()) live->groupSubscriptionAnswered(objectId, goOn);
    });
    return false;
  }
  if (!MainPreviewManager::isInPlayingFilter(*object)) {
    dropFocus();
    return false;
  }
  // Developer mode opens a locked object only for a user who holds the right.
  if (preview->isLocked(*object, focus.activatorId) && !SettingsManager::shared()->isDeveloperModeInForce()) {
    preview->showObjectLockedAlert(object, {focus.objectId, focus.activatorId, focus.isManualMode, true, true,
                                            QDateTime::currentDateTimeUtc()});
    dropFocus();
    return false;
  }
  return true;
}

void CameraSelectionModel::groupSubscriptionAnswered(const QString& objectId, bool goOn) {
  // If the visitor tapped another object while the question was open, the late answer must not
  // start or drop that one.
  if (!_focusedObjectInfo || _focusedObjectInfo->objectId != objectId) return;
  if (goOn) {
    // Runs all the checks again, so a subscribed group still has to pass the filter and the lock.
    applyFocusedObject(false);
  } else {
    dropFocus();
  }
}

void CameraSelectionModel::dropFocus() {
  _focusedObjectInfo.reset();
  updateDownloadPriorities();
}

// Replaces the selection as a whole: the pending focus is used up, the history grows by one and
// the record of played speaks starts empty, since those ids belong to the previous object's
// container.
bool CameraSelectionModel::selectObject(const CameraSelectedObjectInfo& info) {
  const auto object = WorldLocalData::shared()->findOrCreateShownObject(info.objectId);
  if (!object) {
    clearSelection();
    return false;
  }
  _focusedObjectInfo.reset();
  _selectedObjectInfo = info;
  _selectedObject = object;
  _prevObjectInfos.push_back(info);
  // Drops the oldest entries and keeps the newest: with 101 entries the range from begin to end
  // minus 100 covers exactly the first one.
  if (_prevObjectInfos.size() > maxPrevObjectInfos)
    _prevObjectInfos.erase(_prevObjectInfos.begin(),
                           _prevObjectInfos.end() - static_cast<std::ptrdiff_t>(maxPrevObjectInfos));
  _lastPlayedMainSpeekId.reset();
  _lastPlayedMainSpeekIndex.reset();
  _lastPlayedSubSpeekId.reset();
  _lastPlayedSubSpeekIndex.reset();
  _lastPlayedLanguageId.reset();
  object->markOpened();
  if (!info.isManualMode) countSelection(*object, info);
  updateDownloadPriorities();
  return true;
}

// A spoken text is not waited for, so the object may have been selected while its file was still on its way.
void CameraSelectionModel::fileFailed(const DownloadQueueKey& file) {
  const auto object = shownObject();
  // Speaks up only for a selection that has played nothing, with no other object waiting, and only
  // when the failed file is the one its first speak needs.
  if (!object || _lastPlayedMainSpeekId || _focusedObjectInfo || firstSpeakFile(*object) != file) return;
  if (const auto refused = isUnavailable(file)) showUnavailableFile(*refused);
}

// The history and the last played ids stay. Playback calls do nothing afterwards, because
// shownObject finds no selection.
void CameraSelectionModel::clearSelection() {
  if (!_selectedObjectInfo) return;
  _selectedObjectInfo.reset();
  _selectedObject.reset();
  updateDownloadPriorities();
}

void CameraSelectionModel::askForSpeakFile(const QString& entryId) {
  if (const auto file = speakFile(entryId)) DownloadsManager::shared()->askAgainAtUsersRequest(file->type, file->id);
}

void CameraSelectionModel::playMainSpeek(const QString& entryId, std::optional<int> index, bool continuePlaying) {
  const auto object = shownObject();
  if (!object) return;
  // Recorded before the headset and file checks, so an entry that stays silent still counts as the
  // current main speak for the labels and for playNextSpeak.
  _lastPlayedMainSpeekId = entryId;
  _lastPlayedMainSpeekIndex = index;
  _lastPlayedSubSpeekId.reset();
  _lastPlayedSubSpeekIndex.reset();
  _lastPlayedLanguageId = object->mediaContainer()->entryLanguage(entryId);
  setTryContinueSpeekId(continuePlaying ? std::optional(entryId) : std::nullopt);
  const auto earpiece = earpieceFlag();
  if (!earpiece) {
    refreshAvatar(true);
    updateControls();
    return;
  }
  refreshAvatar(false);
  if (const auto refused = isUnavailable(speakFile(entryId))) {
    // Nothing was started, so no finished speak should be matched against this id.
    setTryContinueSpeekId(std::nullopt);
    showUnavailableFile(*refused);
  } else {
    object->mediaContainer()->playMedia(entryId, *earpiece, false, true, true);
  }
  updateControls();
}

std::optional<DownloadQueueKey> CameraSelectionModel::speakFile(const QString& entryId) const {
  const auto object = shownObject();
  const auto entry = object ? object->mediaContainer()->mediaEntry(entryId) : nullptr;
  return entry ? DownloadsManager::fileToPlay(*entry) : std::nullopt;
}

// Steps through the sub speaks of the last main speak. With B and C below it and B played last, C
// follows; after C, only wrapAround leads back to B.
bool CameraSelectionModel::playNextSpeak(bool wrapAround, bool applyAutoPlayRule) {
  const auto object = shownObject();
  if (!object || !_lastPlayedMainSpeekId) return false;
  const auto& container = *object->mediaContainer();
  const auto next = CameraPlaybackDecisions::nextSpeakEntry(container, _lastPlayedSubSpeekId, _lastPlayedMainSpeekId,
                                                            false, wrapAround, applyAutoPlayRule);
  if (!next) return false;
  _lastPlayedSubSpeekId = next->mediaId;
  _lastPlayedSubSpeekIndex = next->index;
  _lastPlayedLanguageId = container.entryLanguage(next->mediaId);
  const auto earpiece = earpieceFlag();
  if (!earpiece) {
    refreshAvatar(true);
  } else {
    refreshAvatar(false);
    object->mediaContainer()->playMedia(next->mediaId, *earpiece, false, true, true);
  }
  // Also runs when only the headset warning was shown, since the step to the next speak is already
  // recorded.
  stopCamera();
  return true;
}

bool CameraSelectionModel::continueAfterPlayback(const std::optional<QString>& continueId) {
  // Two empty ids compare equal as well; playNextSpeak then returns false for want of a main
  // speak, and the pending focus gets its turn.
  if (continueId == _lastPlayedMainSpeekId) {
    if (playNextSpeak(false, true)) return true;
    setTryContinueSpeekId(std::nullopt);
  }
  return applyFocusedObject(false);
}

void CameraSelectionModel::updateDownloadPriorities() {
  const auto downloads = DownloadsManager::shared();
  setPriority(*downloads, focusedPriorityKey, _focusedObjectInfo, 1.0);
  setPriority(*downloads, selectedPriorityKey, _selectedObjectInfo, 0.0);
}

void CameraSelectionModel::removeDownloadPriorities() {
  const auto downloads = DownloadsManager::shared();
  // Without an object the entry is erased, so the number passed here has no effect.
  setPriority(*downloads, focusedPriorityKey, std::nullopt, 1.0);
  setPriority(*downloads, selectedPriorityKey, std::nullopt, 0.0);
}

// Looks the object up by id on each call, so it can return null although a selection exists;
// callers must check.
std::shared_ptr<ObjectLocalData> CameraSelectionModel::shownObject() const {
  if (!_selectedObjectInfo) return nullptr;
  return WorldLocalData::shared()->findOrCreateShownObject(_selectedObjectInfo->objectId);
}

std::shared_ptr<ObjectLocalData> CameraSelectionModel::localObject() const {
  if (!_selectedObjectInfo) return nullptr;
  return std::dynamic_pointer_cast<ObjectLocalData>(
      WorldLocalData::shared()->findObject(_selectedObjectInfo->objectId));
}

CameraActionList CameraSelectionModel::actionList() const {
  CameraActionList list;
  list.selectedObjectInfo = _selectedObjectInfo;
  list.lastPlayedMainSpeekId = _lastPlayedMainSpeekId;
  list.lastPlayedSubSpeekId = _lastPlayedSubSpeekId;
  list.prevObjectInfos = _prevObjectInfos;
  return list;
}

std::optional<DownloadQueueKey> CameraSelectionModel::firstSpeakFile(const ObjectData& object) {
  const auto& container = *object.mediaContainer();
  const auto filter = SettingsManager::shared()->playingFilter();
  const auto autoPlayable = container.orderedMediaEntries(MediaEntryData::MediaType::speak, filter.get(),
                                                          std::nullopt, std::nullopt, std::nullopt, true);
  // No entry under the filter, or an entry that cannot be found, means there is no file to wait
  // for or report.
  const auto first = autoPlayable.isEmpty() ? nullptr : container.mediaEntry(autoPlayable.first());
  return first ? DownloadsManager::fileToPlay(*first) : std::nullopt;
}

// Only a recording on its way is waited for. A file that does not come (refused, or waiting the longest wait after
// failures) is not waited for: the object is shown without it, and the screen says why it does not play.
bool CameraSelectionModel::isFirstSpeakFilePending(const ObjectData& object) const {
  const auto file = firstSpeakFile(object);
  if (!file || file->type != DownloadEntryType::soundtrackFile) return false;
  const auto downloads = DownloadsManager::shared();
  // Asking also moves the recording to the front of the queue.
  return downloads->isDownloadPending(file->type, file->id, true) &&
         !downloads->isUnavailableForNow(file->type, file->id);
}

std::optional<bool> CameraSelectionModel::isFirstSpeakFileUnavailable(const ObjectData& object) const {
  return isUnavailable(firstSpeakFile(object));
}

// The optional itself says that the file does not come; the value inside says whether it failed
// for good. A contained false therefore still means unavailable, so test for presence, not for
// truth.
std::optional<bool> CameraSelectionModel::isUnavailable(const std::optional<DownloadQueueKey>& file) {
  const auto downloads = DownloadsManager::shared();
  if (!file || !downloads->isDownloadPending(file->type, file->id, false) ||
      !downloads->isUnavailableForNow(file->type, file->id))
    return std::nullopt;
  return downloads->hasFailedForGood(file->type, file->id);
}

// Three answers: true plays through the earpiece path, false plays normally, none forbids playing.
// A phone at the ear answers true before any headset is asked for. A required headset that is
// connected gives true, a missing one gives none.
std::optional<bool> CameraSelectionModel::earpieceFlag() {
  if (DevicePositionManager::shared()->isProximityOn()) return true;
  // A speak that needs a headset keeps off the loudspeaker.
  const bool required = _selectedObjectInfo && CameraPlaybackDecisions::isHeadsetRequired(*_selectedObjectInfo);
  if (required && !isHeadsetConnected()) return std::nullopt;
  return required;
}

// Use is counted on the published master, not on the local copy, so an object without a master or
// a path there is skipped. The activator is searched in the master for the same reason.
void CameraSelectionModel::countSelection(const ObjectLocalData& object, const CameraSelectedObjectInfo& info) {
  const auto master = std::dynamic_pointer_cast<ObjectData>(object.master());
  if (!master || !master->path(*WorldServerData::shared())) return;
  countUse(*master);
  if (!info.activatorId) return;
  if (const auto activator = master->findActivator(*info.activatorId)) countUse(*activator);
}
