/*
 * Derives a playing position from a clock instead of a device: the frames heard are those counted
 * before the clock last started plus the time since, capped by the frames written. Starting,
 * suspending, resuming and running dry each reset part of that base, so the position neither
 * counts a pause nor jumps when sound comes late.
 */
#include "platform/audio/SilentAudioOutput.h"

#include "platform/audio/PcmAudio.h"

#include <algorithm>

std::shared_ptr<SilentAudioOutput> SilentAudioOutput::create(Clock clock) {
  return std::shared_ptr<SilentAudioOutput>(new SilentAudioOutput(std::move(clock)));
}

SilentAudioOutput::SilentAudioOutput(Clock clock) : _clock(std::move(clock)) {
  _steady.start();
  if (!_clock) _clock = [this] { return _steady.elapsed(); };
}

void SilentAudioOutput::beginPlayback() {
  _writtenFrames = 0;
  _heardBeforeStart = 0;
  _startedAt = _clock();
  _running = true;
}

qint64 SilentAudioOutput::writableFrames() const { return bufferFrames - (_writtenFrames - heardFrames()); }

void SilentAudioOutput::writeFrames(const QByteArray& samples) {
  // Run dry, the clock stood still: it goes on from the moment the sound came.
  if (_running && heardFrames() >= _writtenFrames) {
    _heardBeforeStart = _writtenFrames;
    _startedAt = _clock();
  }
  _writtenFrames += samples.size() / (qint64(channelCount) * PcmAudio::bytesPerSample);
}

void SilentAudioOutput::suspendPlayback() {
  _heardBeforeStart = heardFrames();
  _running = false;
}

void SilentAudioOutput::resumePlayback() {
  _startedAt = _clock();
  _running = true;
}

qint64 SilentAudioOutput::heardFrames() const {
  // Multiplied before dividing, so less than one frame is lost: 250 ms give sampleRate / 4 frames,
  // a whole buffer.
  const qint64 sinceStart = _running ? (_clock() - _startedAt) * sampleRate / 1000 : 0;
  return std::min(_writtenFrames, _heardBeforeStart + sinceStart);
}
