#pragma once

#include <QString>

// Plays what a media container asks for. Playback registers it; without it nothing plays.
class MediaPlayerDelegate {
 public:
  virtual ~MediaPlayerDelegate() = default;
  // Plays the recording of that name, or with isUtterance speaks its text file in the language; answers
  // whether it started. With headsetOnly the sound keeps off the loudspeaker unless nothing else is there.
  virtual bool play(const QString& name, bool isUtterance, const QString& languageId, bool headsetOnly) = 0;
};
