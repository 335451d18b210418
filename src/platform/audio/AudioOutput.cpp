#include "platform/audio/AudioOutput.h"

#include "platform/app/DefaultsStore.h"
#include "platform/app/Log.h"
#include "platform/audio/DeviceAudioOutput.h"
#include "platform/audio/SilentAudioOutput.h"
#include "platform/audio/WavFileAudioOutput.h"

#include <algorithm>

namespace {

constexpr int tickMilliseconds = 10;

QString configuredOutputFile() {
  const QString fromEnvironment = qEnvironmentVariable("GUIDE_AUDIO_OUTPUT_FILE");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return DefaultsStore::shared()->stringValue(QStringLiteral("audio/outputFile")).value_or(QString());
}

}  // namespace

std::shared_ptr<AudioOutput> AudioOutput::createDefault() {
  if (const QString file = configuredOutputFile(); !file.isEmpty()) {
    Log::print(QStringLiteral("Audio output to file: ") + Log::outside(file));
    return WavFileAudioOutput::create(file);
  }
  if (DeviceAudioOutput::isDeviceAvailable()) return DeviceAudioOutput::create();
  Log::print(QStringLiteral("No audio output device: playing silently"));
  return SilentAudioOutput::create();
}

AudioOutput::AudioOutput() {
  _tick.setInterval(tickMilliseconds);
  QObject::connect(&_tick, &QTimer::timeout, &_tick, [this] { update(); });
}

AudioOutput::~AudioOutput() = default;

quint64 AudioOutput::start(PcmAudio audio, qint64 fromFrame, std::vector<qint64> marks, MarkHandler markReached,
                           FinishedHandler finished) {
  stop();
  if (audio.sampleRate != sampleRate || audio.channelCount != channelCount) {
    Log::print(QStringLiteral("Audio output refuses %1 Hz with %2 channels")
                   .arg(audio.sampleRate)
                   .arg(audio.channelCount));
    return 0;
  }
  _audio = std::move(audio);
  _startFrame = std::clamp<qint64>(fromFrame, 0, _audio.frameCount());
  _playedFrames = _startFrame;
  _marks = std::move(marks);
  _nextMark = 0;
  while (_nextMark < _marks.size() && _marks[_nextMark] < _startFrame) ++_nextMark;
  _markReached = std::move(markReached);
  _finished = std::move(finished);
  _state = State::playing;
  beginPlayback(_audio.samples.mid(_startFrame * _audio.bytesPerFrame()));
  _tick.start();
  return ++_clip;
}

void AudioOutput::pause() {
  if (_state != State::playing) return;
  update();
  if (_state != State::playing) return;
  suspendPlayback();
  _state = State::paused;
  _tick.stop();
}

void AudioOutput::resume() {
  if (_state != State::paused) return;
  resumePlayback();
  _state = State::playing;
  _tick.start();
}

void AudioOutput::stop() {
  if (_state == State::idle) return;
  update();
  _tick.stop();
  if (_state == State::idle) return;
  _state = State::idle;
  endPlayback();
  _markReached = {};
  _finished = {};
}

void AudioOutput::update() {
  if (_state != State::playing) return;
  const qint64 total = _audio.frameCount();
  const qint64 played = std::min(total, _startFrame + heardFrames());
  if (played > _playedFrames) {
    didHear(_audio.samples, _playedFrames, played);
    _playedFrames = played;
  }
  const quint64 clip = _clip;
  // A handler may start another clip or stop this one; then this one's remaining marks are not due.
  while (_clip == clip && _state == State::playing && _nextMark < _marks.size() &&
         _marks[_nextMark] <= _playedFrames) {
    const int index = int(_nextMark++);
    if (_markReached) _markReached(index);
  }
  if (_clip != clip || _state != State::playing || _playedFrames < total) return;
  _state = State::idle;
  _tick.stop();
  endPlayback();
  _markReached = {};
  if (const auto finished = std::exchange(_finished, {})) finished();
}
