#pragma once

#include "core/ObservableObject.h"

#include <memory>

// Where the player stands in what it plays: seconds of a recording, or characters of a spoken text. The
// audio manager reports it often, so the player row redraws only its slider and time labels from it.
class ObjectPlayerProgressData : public ObservableObject {
 public:
  static std::shared_ptr<ObjectPlayerProgressData> create() {
    return std::shared_ptr<ObjectPlayerProgressData>(new ObjectPlayerProgressData());
  }

  double playingPosition() const { return _playingPosition; }
  void setPlayingPosition(double position) { _playingPosition = position; }
  double playingDuration() const { return _playingDuration; }
  void setPlayingDuration(double duration) { _playingDuration = duration; }
  bool isSynthMode() const { return _isSynthMode; }
  void setSynthMode(bool synthMode) { _isSynthMode = synthMode; }
  // A recording plays whose length is still being measured: the duration follows.
  bool isLengthPending() const { return _isLengthPending; }
  void setLengthPending(bool pending) { _isLengthPending = pending; }

 protected:
  ObjectPlayerProgressData() = default;

 private:
  double _playingPosition = 0;
  double _playingDuration = 0;
  bool _isSynthMode = false;
  bool _isLengthPending = false;
};
