#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Encodes 16-bit interleaved PCM into an MPEG-4 audio file (m4a) with AAC content, through FFmpeg's own AAC
// encoder and the "ipod" muxer. The file is written aside and takes its name only when finish() succeeds, so
// that a recording cut short never passes for a whole one and never replaces an earlier file of that name.
// Used by one thread at a time; it may move between threads.
class AudioFileEncoder {
 public:
  // Opens the file's temporary twin; none, with the reason, when it cannot be made or the format is refused.
  static std::unique_ptr<AudioFileEncoder> create(const QString& path, int sampleRate, int channelCount,
                                                  qint64 bitRate, QString& error);
  // An encoder dropped before finish() leaves no file behind.
  ~AudioFileEncoder();
  AudioFileEncoder(const AudioFileEncoder&) = delete;
  AudioFileEncoder& operator=(const AudioFileEncoder&) = delete;

  int sampleRate() const;
  int channelCount() const;

  // The highest rate that sound hardware delivers. A header that claims more is damaged or hostile, and
  // taking it at its word would ask for gigabytes a second.
  static constexpr int maxInputSampleRate = 384000;

  // Samples of another rate or channel count are converted to the file's. Until this is called, the input
  // has the file's own format.
  bool setInputFormat(int sampleRate, int channelCount, QString& error);
  // Whole frames of interleaved samples in the input format; a trailing part of a frame is ignored.
  bool write(const QByteArray& samples, QString& error);
  // Encodes what is still buffered, completes the file and gives it its name.
  bool finish(QString& error);

 private:
  struct Context;
  explicit AudioFileEncoder(std::unique_ptr<Context> context);

  std::unique_ptr<Context> _context;
};
