#pragma once

#include "ui/camera/CameraSelectedObjectInfo.h"

#include <QString>

#include <optional>

class MediaContainerData;

// What the camera screen's playback takes from the model: the speak entry to play next and whether a
// selection may only be heard through a headset. Main thread only; no state.
class CameraPlaybackDecisions {
 public:
  struct SpeakPosition {
    QString mediaId;
    // Among the speak entries the playing filter lets through under the same parent.
    int index = 0;

    bool operator==(const SpeakPosition& other) const = default;
  };

  // The next speak under parentId (top-level speaks without one), starting after currentId or at it with
  // includeCurrent; each candidate is looked at once at most.
  static std::optional<SpeakPosition> nextSpeakEntry(const MediaContainerData& container,
                                                     const std::optional<QString>& currentId,
                                                     const std::optional<QString>& parentId, bool includeCurrent,
                                                     bool wrapAround, bool autoPlayOnly);

  // Silent mode always asks for a headset; a manual selection otherwise never does; else the object, its
  // parent, the activator and the activator's activation object each may ask for one.
  static bool isHeadsetRequired(const CameraSelectedObjectInfo& selection);
};
