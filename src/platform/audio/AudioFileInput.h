#pragma once

#include "platform/audio/AudioInput.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QTimer>

#include <memory>

// A 16-bit PCM WAV file standing in for a microphone. It plays in real time from start(), going back to the
// file's first sample at its end, so that by stop() it has handed over as many frames as it ran long. Made
// and run on the main thread. However few frames the file holds, a delivery takes a few reads: a short file
// is read once and repeated in memory to a quarter of a megabyte. A file that can no longer be read (cut short
// or gone bad while it plays) ends the input, as an unplugged microphone does.
class AudioFileInput : public AudioInput {
 public:
  // None, with the reason, unless the path names a regular file that is a 16-bit PCM WAV file with samples that
  // follow no more than a thousand other chunks.
  static std::unique_ptr<AudioFileInput> open(const QString& path, QString& error);

  int sampleRate() const override { return _layout.sampleRate; }
  int channelCount() const override { return _layout.channelCount; }
  bool start(SamplesHandler handler, EndedHandler ended, QString& error) override;
  void stop() override;

 private:
  struct Layout {
    int sampleRate = 0;
    int channelCount = 0;
    qint64 dataOffset = 0;
    qint64 frameCount = 0;
  };

  static bool readLayout(QIODevice& file, Layout& layout, QString& error);
  static std::unique_ptr<QIODevice> repeatedInMemory(QIODevice& file, Layout& layout, QString& error);
  AudioFileInput(const QString& path, std::unique_ptr<QIODevice> samples, const Layout& layout);
  void handOverDueFrames();
  QByteArray readFrames(qint64 count);

  const QString _path;
  const std::unique_ptr<QIODevice> _samples;
  const Layout _layout;
  SamplesHandler _handler;
  EndedHandler _ended;
  QElapsedTimer _clock;
  QTimer _timer;
  qint64 _handedOverFrames = 0;
  qint64 _nextFrame = 0;
  bool _isReadable = true;
};
