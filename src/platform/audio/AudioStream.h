#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

// Sound that is made while it plays: a producer (a decoder, a synthesiser) writes 16-bit interleaved PCM on
// a worker thread, and the audio output takes it on the main thread as the listener hears it. The stream
// holds no more than its capacity and the producer waits while it is full, so that hours of sound cost no
// more memory than a moment of it.
//
// Marks are frame numbers in ascending order that the producer sets where something begins, such as a word.
class AudioStream {
 public:
  AudioStream(int sampleRate, int channelCount, qint64 capacityFrames);
  AudioStream(const AudioStream&) = delete;
  AudioStream& operator=(const AudioStream&) = delete;

  int sampleRate() const { return _sampleRate; }
  int channelCount() const { return _channelCount; }
  qint64 bytesPerFrame() const;
  qint64 capacityFrames() const { return _capacityBytes / bytesPerFrame(); }

  // The producer's side. Write waits while the stream is full; it answers false once the stream has been
  // cancelled, and the producer then stops.
  bool write(const char* samples, qint64 frames);
  void addMark(qint64 frame);
  // Nothing more comes. A failure is kept for whoever listens.
  void finish(const std::optional<QString>& failure = std::nullopt);
  bool isCancelled() const;

  // The listener's side; none of these waits.
  QByteArray read(qint64 maxFrames);
  qint64 availableFrames() const;
  // The producer has finished and everything has been read.
  bool atEnd() const;
  std::optional<QString> failure() const;
  // The mark of that number, once the producer has set it.
  std::optional<qint64> mark(std::size_t index) const;
  // Tells the producer to stop: a write that waits returns at once.
  void cancel();

 private:
  qint64 unreadBytes() const { return _buffer.size() - _readOffset; }

  const int _sampleRate;
  const int _channelCount;
  const qint64 _capacityBytes;
  mutable std::mutex _mutex;
  std::condition_variable _room;
  // The unread bytes begin at the offset; what was read before it is dropped now and then.
  QByteArray _buffer;
  qsizetype _readOffset = 0;
  std::vector<qint64> _marks;
  bool _finished = false;
  bool _cancelled = false;
  std::optional<QString> _failure;
};
