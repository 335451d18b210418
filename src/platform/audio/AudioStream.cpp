/*
 * A bounded byte queue between one producer and one listener, with one mutex guarding all that
 * changes. Writing blocks on a condition variable while the queue is full; reading and cancelling
 * wake it. The producer ends with finish(), and the listener reads until atEnd(), polling rather
 * than waiting.
 */
#include "platform/audio/AudioStream.h"

#include "platform/audio/PcmAudio.h"

#include <algorithm>

// At least one frame of room, since a capacity of 0 would make every write wait for ever. For 4800
// stereo frames it is 4800 * 2 * 2 = 19200 bytes.
AudioStream::AudioStream(int sampleRate, int channelCount, qint64 capacityFrames)
    : _sampleRate(sampleRate),
      _channelCount(channelCount),
      _capacityBytes(std::max<qint64>(capacityFrames, 1) * std::max(channelCount, 1) * PcmAudio::bytesPerSample) {}

qint64 AudioStream::bytesPerFrame() const { return qint64(std::max(_channelCount, 1)) * PcmAudio::bytesPerSample; }

bool AudioStream::write(const char* samples, qint64 frames) {
  qint64 bytes = frames * bytesPerFrame();
  std::unique_lock lock(_mutex);
  while (bytes > 0) {
    // The wait gives up the mutex, so read() can make room meanwhile. A block larger than the
    // capacity goes through in pieces: 500 bytes into an empty stream of 200 go as 200, 200 and
    // 100 if each piece is read out in between.
    _room.wait(lock, [this] { return _cancelled || unreadBytes() < _capacityBytes; });
    if (_cancelled) return false;
    // Capacity and contents are whole frames, so the room is too.
    const qint64 now = std::min(bytes, _capacityBytes - unreadBytes());
    // Bytes already read are cut off only once they make up half the buffer, so that unread bytes
    // are not moved on every write: of 1000 bytes, 400 read stay, 500 read go.
    if (_readOffset > 0 && _readOffset >= _buffer.size() / 2) {
      _buffer.remove(0, _readOffset);
      _readOffset = 0;
    }
    _buffer.append(samples, now);
    samples += now;
    bytes -= now;
  }
  // Matters for a write of no frames, which skips the loop and its check.
  return !_cancelled;
}

void AudioStream::addMark(qint64 frame) {
  std::lock_guard lock(_mutex);
  _marks.push_back(frame);
}

void AudioStream::finish(const std::optional<QString>& failure) {
  std::lock_guard lock(_mutex);
  _finished = true;
  _failure = failure;
}

bool AudioStream::isCancelled() const {
  std::lock_guard lock(_mutex);
  return _cancelled;
}

QByteArray AudioStream::read(qint64 maxFrames) {
  std::lock_guard lock(_mutex);
  const qint64 bytes = std::min(unreadBytes(), std::max<qint64>(maxFrames, 0) * bytesPerFrame());
  if (bytes <= 0) return {};
  QByteArray taken = _buffer.mid(_readOffset, bytes);
  _readOffset += bytes;
  if (_readOffset == _buffer.size()) {
    _buffer.resize(0);
    _readOffset = 0;
  }
  _room.notify_all();
  return taken;
}

qint64 AudioStream::availableFrames() const {
  std::lock_guard lock(_mutex);
  return unreadBytes() / bytesPerFrame();
}

bool AudioStream::atEnd() const {
  std::lock_guard lock(_mutex);
  // An empty stream that is not finished is only waiting for its producer, so both conditions are
  // needed.
  return _finished && unreadBytes() < bytesPerFrame();
}

std::optional<QString> AudioStream::failure() const {
  std::lock_guard lock(_mutex);
  return _failure;
}

std::optional<qint64> AudioStream::mark(std::size_t index) const {
  std::lock_guard lock(_mutex);
  if (index >= _marks.size()) return std::nullopt;
  return _marks[index];
}

// What is buffered stays readable, and the stream counts as finished only when finish() is called.
void AudioStream::cancel() {
  std::lock_guard lock(_mutex);
  _cancelled = true;
  _room.notify_all();
}
