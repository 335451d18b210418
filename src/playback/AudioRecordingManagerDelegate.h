#pragma once

#include <QString>

// Hears about the recording the audio manager makes; times are seconds.
class AudioRecordingManagerDelegate {
 public:
  virtual ~AudioRecordingManagerDelegate() = default;

  virtual void didStartRecording(const QString& fileName, double maxDuration) = 0;
  virtual void recordingProgress(const QString& fileName, double time) = 0;
  // duration: the last elapsed time the status check measured, 0 when none was.
  virtual void didFinishRecording(const QString& fileName, double duration) = 0;
};
