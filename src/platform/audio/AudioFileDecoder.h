#pragma once

#include "platform/audio/PcmAudio.h"

#include <QString>

#include <optional>

class AudioStream;

// Decodes audio files (m4a with AAC, and whatever else FFmpeg reads) into PCM of the asked rate and channel
// count: whole, or into a stream as it plays.
class AudioFileDecoder {
 public:
  struct Result {
    PcmAudio audio;
    // The file's own format, so that a caller can check what was recorded.
    int sourceSampleRate = 0;
    int sourceChannelCount = 0;
  };

  // Absent with a readable reason in error when the file is missing, holds no audio or cannot be decoded.
  static std::optional<Result> decode(const QString& path, int sampleRate, int channelCount, QString* error);
  // The file's length in seconds, once the file has been opened as for decoding; absent with the reason when it
  // cannot be. Where the header gives no length (a recorder's WebM, written as it recorded) or only guesses it (an
  // MP3 of variable bit rate without the frame that tells its length) the length is measured from the packets, once
  // per file.
  static std::optional<double> duration(const QString& path, QString* error);
  // Decodes the file from that frame on (in the stream's rate) into the stream until the file ends or the
  // stream is cancelled, then finishes the stream, with the reason when nothing could be decoded. Runs on
  // the caller's thread and waits while the stream is full: a worker's job.
  static void decode(const QString& path, qint64 fromFrame, AudioStream& stream);
};
