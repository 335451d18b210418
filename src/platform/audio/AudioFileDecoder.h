#pragma once

#include "platform/audio/PcmAudio.h"

#include <QString>

#include <optional>

// Decodes a whole audio file (m4a with AAC, and whatever else FFmpeg reads) into PCM of the asked rate and
// channel count. The file's own format is reported as well, so that a caller can check what was recorded.
class AudioFileDecoder {
 public:
  struct Result {
    PcmAudio audio;
    int sourceSampleRate = 0;
    int sourceChannelCount = 0;
  };

  // Absent with a readable reason in error when the file is missing, holds no audio or cannot be decoded.
  static std::optional<Result> decode(const QString& path, int sampleRate, int channelCount, QString* error);
};
