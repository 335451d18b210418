#pragma once

#include "ui/camera/CameraActionList.h"
#include "ui/camera/CameraSelectedObjectInfo.h"

#include <QString>

#include <optional>
#include <vector>

class ObjectData;
class ObjectLocalData;

// The camera screen's object in focus and what was played of it. A pending focus waits until nothing
// plays and its object has arrived, then becomes the selection; the selection remembers the main and sub
// speaks last played, which the action list, the counters and the labels read. What the screen shows in
// answer is left to the hooks, which the screen overrides. Main thread only.
class CameraSelectionModel {
 public:
  // Enough to show the recent objects the action list offers, with room for those it passes over.
  static constexpr std::size_t maxPrevObjectInfos = 100;
  static inline const QString focusedPriorityKey = QStringLiteral("FocusedObject");
  static inline const QString selectedPriorityKey = QStringLiteral("SelectedObject");

  virtual ~CameraSelectionModel() = default;

  // False when the object already plays or already waits as the pending focus.
  bool focusObject(const QString& objectId, const std::optional<QString>& activatorId, bool isManualMode);
  // Turns the pending focus into the selection and plays its first main speak; false when nothing started.
  bool applyFocusedObject(bool continuePlaying);
  // False, with the selection cleared, when neither world holds the object.
  bool selectObject(const CameraSelectedObjectInfo& info);
  void clearSelection();
  void playMainSpeek(const QString& entryId, std::optional<int> index, bool continuePlaying);
  // True when a following speak was handed to playback or the headset warning shown.
  bool playNextSpeak(bool wrapAround, bool applyAutoPlayRule);
  // After a speak ended: the next sub speak, else the pending focus; false when nothing follows.
  bool continueAfterPlayback(const std::optional<QString>& continueId);
  void updateDownloadPriorities();
  // While the screen is away, neither object is worth fetching first; the focus and selection stay.
  void removeDownloadPriorities();
  // The selected object's local copy; none without a selection or copy.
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
  const std::optional<QString>& tryContinueSpeekId() const { return _tryContinueSpeekId; }
  void setTryContinueSpeekId(std::optional<QString> id) { _tryContinueSpeekId = std::move(id); }
  const std::optional<QString>& currentPlayedObjectId() const { return _currentPlayedObjectId; }
  void setCurrentPlayedObjectId(std::optional<QString> id) { _currentPlayedObjectId = std::move(id); }

 protected:
  virtual void redrawOverlays() {}
  virtual void updateControls() {}
  virtual void refreshAvatar(bool /*showSilentWarning*/) {}
  virtual void updateMatchedLabels(double /*delay*/, bool /*keepVisible*/) {}
  virtual void stopCamera() {}
  // Whether the sound goes to a headset now; the audio output knows.
  virtual bool isHeadsetConnected() const = 0;

 private:
  // The earpiece when the phone is held to the ear; none when a headset is required and missing.
  std::optional<bool> earpieceFlag();
  bool isFirstSpeakFilePending(const ObjectData& object) const;
  void countSelection(const ObjectLocalData& object, const CameraSelectedObjectInfo& info);

  std::optional<CameraSelectedObjectInfo> _focusedObjectInfo;
  std::optional<CameraSelectedObjectInfo> _selectedObjectInfo;
  std::vector<CameraSelectedObjectInfo> _prevObjectInfos;
  std::optional<QString> _lastPlayedMainSpeekId;
  std::optional<int> _lastPlayedMainSpeekIndex;
  std::optional<QString> _lastPlayedSubSpeekId;
  std::optional<int> _lastPlayedSubSpeekIndex;
  std::optional<QString> _lastPlayedLanguageId;
  std::optional<QString> _tryContinueSpeekId;
  std::optional<QString> _currentPlayedObjectId;
};
