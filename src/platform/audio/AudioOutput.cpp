/*
 * Plays one clip at a time by moving samples from an AudioStream into a device that subclasses
 * supply through virtual hooks. While a clip plays, a 10 ms timer calls update, which advances the
 * heard position, refills the device, reports marks and finishes the clip once the stream has
 * ended and all that was written has been heard. Samples written but not yet heard wait in
 * _unheard. Handlers may start, pause or stop clips from within these calls, so state and clip
 * number are checked again after them.
 */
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

std::shared_ptr<AudioStream> AudioOutput::makeStream() {
  return std::make_shared<AudioStream>(sampleRate, channelCount, streamCapacityFrames);
}

AudioOutput::AudioOutput() {
  _tick.setInterval(tickMilliseconds);
  QObject::connect(&_tick, &QTimer::timeout, &_tick, [this] { update(); });
}

AudioOutput::~AudioOutput() {
  // The derived part is already gone here, so endPlayback can no longer be called; cancelling
  // still stops the producer.
  if (_stream) _stream->cancel();
}

quint64 AudioOutput::start(std::shared_ptr<AudioStream> stream, qint64 startFrame, MarkHandler markReached,
                           FinishedHandler finished) {
  // The old clip ends even if the new stream is then refused. Its handlers may run in here, so the
  // new clip's fields are set only afterwards.
  stop();
  if (stream->sampleRate() != sampleRate || stream->channelCount() != channelCount) {
    Log::print(QStringLiteral("Audio output refuses %1 Hz with %2 channels")
                   .arg(stream->sampleRate())
                   .arg(stream->channelCount()));
    stream->cancel();
    return 0;
  }
  _stream = std::move(stream);
  _startFrame = std::max<qint64>(startFrame, 0);
  _playedFrames = _startFrame;
  _writtenFrames = 0;
  _heardFrames = 0;
  _unheard.clear();
  _nextMark = 0;
  _markReached = std::move(markReached);
  _finished = std::move(finished);
  _state = State::playing;
  beginPlayback();
  feed();
  _tick.start();
  // Counting up before answering makes the first clip 1, which leaves 0 free to mean refused.
  return ++_clip;
}

void AudioOutput::pause() {
  if (_state != State::playing) return;
  update();
  // The update may have reached the clip's end or run a handler that stopped it, and then there is
  // nothing to suspend.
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
  release();
}

qint64 AudioOutput::bufferedFrames() const {
  if (!_stream) return 0;
  return _writtenFrames - _heardFrames + _stream->availableFrames();
}

bool AudioOutput::isWaitingForSound() const {
  // Rounded up to whole frames: 22050 * 10 + 999 = 221499, and divided by 1000 that gives 221 for
  // the 220.5 frames of a tick.
  constexpr qint64 tickFrames = (qint64(sampleRate) * tickMilliseconds + 999) / 1000;
  return _state == State::playing && !_stream->atEnd() && _writtenFrames - _heardFrames < tickFrames;
}

void AudioOutput::update() {
  if (_state != State::playing) return;
  hearUpTo(std::min(heardFrames(), _writtenFrames));
  feed();
  const quint64 clip = _clip;
  reportMarks();
  // A handler may have started another clip or stopped this one.
  if (_clip != clip || _state != State::playing) return;
  if (!_stream->atEnd() || _heardFrames < _writtenFrames) return;
  _state = State::idle;
  _tick.stop();
  endPlayback();
  // Taken out before release() clears it, and called last, when the output is idle and the handler
  // can start the next clip.
  const auto finished = std::exchange(_finished, {});
  release();
  if (finished) finished();
}

void AudioOutput::hearUpTo(qint64 heard) {
  if (heard <= _heardFrames) return;
  const qint64 bytes = (heard - _heardFrames) * _stream->bytesPerFrame();
  const QByteArray samples = _unheard.left(bytes);
  _unheard.remove(0, bytes);
  _heardFrames = heard;
  // A clip started at frame 22050 with 11025 frames heard stands at 33075, which is 1.5 seconds.
  _playedFrames = _startFrame + heard;
  didHear(samples);
}

void AudioOutput::feed() {
  const qint64 room = writableFrames();
  if (room <= 0) return;
  const QByteArray samples = _stream->read(room);
  if (samples.isEmpty()) return;
  _unheard.append(samples);
  _writtenFrames += samples.size() / _stream->bytesPerFrame();
  writeFrames(samples);
}

// Marks before the clip's start frame belong to sound that is not played.
void AudioOutput::reportMarks() {
  const quint64 clip = _clip;
  while (_clip == clip && _state == State::playing) {
    const auto mark = _stream->mark(_nextMark);
    if (!mark || *mark > _playedFrames) return;
    // Moved on before the handler runs, so that an update from within it, as pause() makes, does
    // not report the same mark again.
    const int index = int(_nextMark++);
    if (*mark >= _startFrame && _markReached) _markReached(index);
  }
}

// The producer stops with the clip, and the clip's handlers go with it.
void AudioOutput::release() {
  _stream->cancel();
  _stream.reset();
  _unheard.clear();
  _markReached = {};
  _finished = {};
}
