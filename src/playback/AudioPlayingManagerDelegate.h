#pragma once

#include <QString>

// Hears what the audio manager plays. Durations and positions are seconds for a file and characters of the
// text for speech.
class AudioPlayingManagerDelegate {
 public:
  virtual ~AudioPlayingManagerDelegate() = default;

  // duration is 0 for a recording whose length is still being measured; didMeasureDuration follows.
  virtual void didStartPlaying(const QString& fileName, bool isUtterance, double duration) = 0;
  // The length of the recording being played, once measured from its packets. Only those that show a length hear it.
  virtual void didMeasureDuration(const QString& /*fileName*/, double /*duration*/) {}
  virtual void didPausePlaying(const QString& fileName, double position) = 0;
  virtual void didResumePlaying(const QString& fileName) = 0;
  virtual void playingProgress(const QString& fileName, double position) = 0;
  // successfully is false when the playback was stopped.
  virtual void didFinishPlaying(const QString& fileName, bool successfully) = 0;
  virtual void playingError(const QString& message, bool isError) = 0;
};
