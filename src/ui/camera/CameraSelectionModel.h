#pragma once

#include "server/DownloadQueueKey.h"
#include "ui/camera/CameraActionList.h"
#include "ui/camera/CameraSelectedObjectInfo.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class ObjectData;
class ObjectLocalData;

// The camera screen's object in focus and what was played of it. A pending focus waits until nothing
// plays and its object has arrived, then passes the checks the home applies before it shows an object (the
// group's subscription, the playing filter, the lock) and becomes the selection; the selection remembers the
// main and sub speaks last played, which the action list, the counters and the labels read. What the screen
// shows in answer is left to the hooks, which the screen overrides. Main thread only, but for the speak to
// continue after, which the report of a finished speak takes at the moment it is sent, on whatever thread.
class CameraSelectionModel {
 public:
  class ContinueSpeek {
   public:
    std::optional<QString> id() const {
      std::lock_guard lock(_lock);
      return _id;
    }
    void setId(std::optional<QString> id) {
      std::lock_guard lock(_lock);
      _id = std::move(id);
    }

   private:
    mutable std::mutex _lock;
    std::optional<QString> _id;
  };

  // Enough to show the recent objects the action list offers, with room for those it passes over.
  static constexpr std::size_t maxPrevObjectInfos = 100;
  static inline const QString focusedPriorityKey = QStringLiteral("FocusedObject");
  static inline const QString selectedPriorityKey = QStringLiteral("SelectedObject");

  virtual ~CameraSelectionModel() = default;

  // Only the visitor's taps focus here, so what of the object and its group waits after failed downloads is asked
  // for at once. False when the object already plays or already waits as the pending focus.
  bool focusObject(const QString& objectId, const std::optional<QString>& activatorId, bool isManualMode);
  // Turns the pending focus into the selection and plays its first main speak; false when nothing started.
  bool applyFocusedObject(bool continuePlaying);
  // A file that the downloads do not bring: a selected object that stayed silent for want of it says why.
  void fileFailed(const DownloadQueueKey& file);
  // False, with the selection cleared, when neither world holds the object.
  bool selectObject(const CameraSelectedObjectInfo& info);
  void clearSelection();
  // The visitor asks to play the selected object's entry: its file is asked for at once where it waits.
  void askForSpeakFile(const QString& entryId);
  // A file that does not come is not played; the screen says why instead.
  void playMainSpeek(const QString& entryId, std::optional<int> index, bool continuePlaying);
  // True when a following speak was handed to playback or the headset warning shown.
  bool playNextSpeak(bool wrapAround, bool applyAutoPlayRule);
  // After a speak ended: the next sub speak, else the pending focus; false when nothing follows.
  bool continueAfterPlayback(const std::optional<QString>& continueId);
  void updateDownloadPriorities();
  // While the screen is away, neither object is worth fetching first; the focus and selection stay.
  void removeDownloadPriorities();
  // The selected object as it is shown and spoken: its local copy, or the published object while that copy holds
  // another user's unpublished changes; none without a selection or either.
  std::shared_ptr<ObjectLocalData> shownObject() const;
  // The selected object's local copy, the one its editor changes; none without a selection or copy.
  std::shared_ptr<ObjectLocalData> localObject() const;
  // The action list over the present selection and history.
  CameraActionList actionList() const;

  const std::optional<CameraSelectedObjectInfo>& focusedObjectInfo() const { return _focusedObjectInfo; }
  const std::optional<CameraSelectedObjectInfo>& selectedObjectInfo() const { return _selectedObjectInfo; }
  const std::vector<CameraSelectedObjectInfo>& prevObjectInfos() const { return _prevObjectInfos; }
  const std::optional<QString>& lastPlayedMainSpeekId() const { return _lastPlayedMainSpeekId; }
  const std::optional<int>& lastPlayedMainSpeekIndex() const { return _lastPlayedMainSpeekIndex; }
  const std::optional<QString>& lastPlayedSubSpeekId() const { return _lastPlayedSubSpeekId; }
  const std::optional<int>& lastPlayedSubSpeekIndex() const { return _lastPlayedSubSpeekIndex; }
  const std::optional<QString>& lastPlayedLanguageId() const { return _lastPlayedLanguageId; }
  std::optional<QString> tryContinueSpeekId() const { return _tryContinueSpeekId->id(); }
  void setTryContinueSpeekId(std::optional<QString> id) { _tryContinueSpeekId->setId(std::move(id)); }
  std::shared_ptr<const ContinueSpeek> continueSpeek() const { return _tryContinueSpeekId; }
  const std::optional<QString>& currentPlayedObjectId() const { return _currentPlayedObjectId; }
  void setCurrentPlayedObjectId(std::optional<QString> id) { _currentPlayedObjectId = std::move(id); }

 protected:
  virtual void redrawOverlays() {}
  virtual void updateControls() {}
  virtual void refreshAvatar(bool /*showSilentWarning*/) {}
  virtual void updateMatchedLabels(double /*delay*/, bool /*keepVisible*/) {}
  virtual void stopCamera() {}
  // The file of the speak to play does not come: refused by the server, or not for now.
  virtual void showUnavailableFile(bool /*refused*/) {}
  // Whether the sound goes to a headset now; the audio output knows.
  virtual bool isHeadsetConnected() const = 0;
  // Where the answer about a group's subscription finds the screen again; none: the answer is dropped.
  virtual std::weak_ptr<CameraSelectionModel> weakModel() { return {}; }

 private:
  // False while the visitor is asked about the group; a focus that fails a check is dropped.
  bool passesPresentationChecks(const CameraSelectedObjectInfo& focus);
  void groupSubscriptionAnswered(const QString& objectId, bool goOn);
  void dropFocus();
  // The earpiece when the phone is held to the ear; none when a headset is required and missing.
  std::optional<bool> earpieceFlag();
  // The file that the first auto-playable main speak under the playing filter plays: its recording, else its text.
  static std::optional<DownloadQueueKey> firstSpeakFile(const ObjectData& object);
  bool isFirstSpeakFilePending(const ObjectData& object) const;
  // Whether the file of the object's first speak does not come, and if so whether it was refused.
  std::optional<bool> isFirstSpeakFileUnavailable(const ObjectData& object) const;
  // The file that playing the selected object's entry reads.
  std::optional<DownloadQueueKey> speakFile(const QString& entryId) const;
  // Whether the file is missing and does not come, and if so whether it was refused.
  static std::optional<bool> isUnavailable(const std::optional<DownloadQueueKey>& file);
  void countSelection(const ObjectLocalData& object, const CameraSelectedObjectInfo& info);

  std::optional<CameraSelectedObjectInfo> _focusedObjectInfo;
  std::optional<CameraSelectedObjectInfo> _selectedObjectInfo;
  // Held while selected, so that every reader of the selection finds the same published view.
  std::shared_ptr<ObjectLocalData> _selectedObject;
  std::vector<CameraSelectedObjectInfo> _prevObjectInfos;
  std::optional<QString> _lastPlayedMainSpeekId;
  std::optional<int> _lastPlayedMainSpeekIndex;
  std::optional<QString> _lastPlayedSubSpeekId;
  std::optional<int> _lastPlayedSubSpeekIndex;
  std::optional<QString> _lastPlayedLanguageId;
  const std::shared_ptr<ContinueSpeek> _tryContinueSpeekId = std::make_shared<ContinueSpeek>();
  std::optional<QString> _currentPlayedObjectId;
};
