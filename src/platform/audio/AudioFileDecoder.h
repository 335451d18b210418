#pragma once

#include "platform/audio/PcmAudio.h"

#include <QString>

#include <functional>
#include <optional>

#include <sys/stat.h>

class AudioStream;

// Decodes the recordings the guide plays (m4a with AAC, WAV, MP3, Ogg and WebM, as RecordingContainer opens them)
// into PCM of the asked rate and channel count: whole, or into a stream as it plays.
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
  // The file's length as far as its header or an earlier measurement tells it, found without reading the file
  // through; absent, with the reason, when the file cannot be opened as for decoding. Where the header gives no length
  // (a recorder's WebM, written as it recorded), only guesses it (an MP3 of variable bit rate without the frame that
  // tells its length) or claims more than the file's bytes can hold, the length is measured from the packets: until
  // then it is 0 and toMeasure is set.
  struct KnownLength {
    double seconds = 0;
    bool toMeasure = false;
  };
  static std::optional<KnownLength> knownDuration(const QString& path, QString* error);
  // The file's length, measured where it must be and kept in MeasuredLengths: reading every packet takes seconds for
  // a long recording, a worker's job.
  static std::optional<double> duration(const QString& path, QString* error);
  // The length from the packets, read one by one, with the status of the file that was read (its name may have gone
  // to another file meanwhile); absent, with the reason, when the file cannot be opened or `stopped` ends the reading.
  struct Measured {
    double seconds;
    struct stat file;
  };
  static std::optional<Measured> measure(const QString& path, QString* error, const std::function<bool()>& stopped);
  // Decodes the file from that frame on (in the stream's rate) into the stream until the file ends or the
  // stream is cancelled, then finishes the stream, with the reason when nothing could be decoded. Runs on
  // the caller's thread and waits while the stream is full: a worker's job.
  static void decode(const QString& path, qint64 fromFrame, AudioStream& stream);
};
