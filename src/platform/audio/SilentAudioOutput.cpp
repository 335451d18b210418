#include "platform/audio/SilentAudioOutput.h"

std::shared_ptr<SilentAudioOutput> SilentAudioOutput::create(Clock clock) {
  return std::shared_ptr<SilentAudioOutput>(new SilentAudioOutput(std::move(clock)));
}

SilentAudioOutput::SilentAudioOutput(Clock clock) : _clock(std::move(clock)) {
  _steady.start();
  if (!_clock) _clock = [this] { return _steady.elapsed(); };
}

void SilentAudioOutput::beginPlayback(const QByteArray& /*bytes*/) {
  _elapsedBeforePause = 0;
  _startedAt = _clock();
  _running = true;
}

void SilentAudioOutput::suspendPlayback() {
  _elapsedBeforePause = elapsedMilliseconds();
  _running = false;
}

void SilentAudioOutput::resumePlayback() {
  _startedAt = _clock();
  _running = true;
}

qint64 SilentAudioOutput::elapsedMilliseconds() const {
  return _elapsedBeforePause + (_running ? _clock() - _startedAt : 0);
}

qint64 SilentAudioOutput::heardFrames() const { return elapsedMilliseconds() * sampleRate / 1000; }
