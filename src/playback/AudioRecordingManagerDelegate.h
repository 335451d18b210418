#pragma once

#include <QString>

// Hears about the recording the audio manager makes; times are seconds.
class AudioRecordingManagerDelegate {
 public:
  // What a take came to.
  enum class RecordingEnd {
    // The press, the limit or a stop ended it; its file holds the take (none when it never started).
    finished,
    // The input went away or failed first; the file holds what it gave until then.
    inputLost,
    // Its file could not be written (a full disk): there is no take.
    notWritten,
    // No input could be used: nothing was recorded.
    noInput,
  };

  virtual ~AudioRecordingManagerDelegate() = default;

  virtual void didStartRecording(const QString& fileName, double maxDuration) = 0;
  virtual void recordingProgress(const QString& fileName, double time) = 0;
  // duration: the last elapsed time the status check measured, 0 when none was; for a lost input, the seconds
  // the input gave.
  virtual void didFinishRecording(const QString& fileName, double duration, RecordingEnd end) = 0;
};
