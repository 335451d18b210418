#include "platform/audio/AudioPlayer.h"

#include "platform/app/BlockOperation.h"
#include "platform/app/Log.h"
#include "platform/app/OperationQueue.h"
#include "platform/audio/AudioFileDecoder.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<AudioPlayer> AudioPlayer::create(const QString& path, std::shared_ptr<AudioOutput> output,
                                                 QString* error) {
  const auto duration = AudioFileDecoder::duration(path, error);
  if (!duration) return nullptr;
  return std::shared_ptr<AudioPlayer>(new AudioPlayer(path, *duration, std::move(output)));
}

AudioPlayer::AudioPlayer(const QString& path, double duration, std::shared_ptr<AudioOutput> output)
    : _path(path), _duration(duration), _output(std::move(output)), _decoding(OperationQueue::create()) {}

// The output's handlers point back here; stopping also ends the decoding.
AudioPlayer::~AudioPlayer() { stop(); }

bool AudioPlayer::ownsOutput() const { return _clip != 0 && _output->clipNumber() == _clip; }

qint64 AudioPlayer::frameCount() const { return std::llround(_duration * AudioOutput::sampleRate); }

double AudioPlayer::currentTime() const {
  const qint64 frame = ownsOutput() ? _output->playedFrames() : _frame;
  return double(std::min(frame, frameCount())) / AudioOutput::sampleRate;
}

bool AudioPlayer::isPlaying() const { return ownsOutput() && _output->isPlaying(); }

bool AudioPlayer::play() {
  if (isPlaying()) return true;
  if (ownsOutput() && _output->isPaused()) {
    _output->resume();
    return true;
  }
  const auto stream = AudioOutput::makeStream();
  _clip = _output->start(stream, _frame, {}, [this, stream] { didFinish(stream->failure()); });
  if (_clip == 0) return false;
  _decoding->addOperations({BlockOperation::create(
      [stream, path = _path, from = _frame] { AudioFileDecoder::decode(path, from, *stream); })});
  return true;
}

void AudioPlayer::didFinish(const std::optional<QString>& failure) {
  _frame = 0;
  _clip = 0;
  if (failure) Log::print(QStringLiteral("Audio file could not be decoded: ") + Log::outside(_path) +
                          QStringLiteral(": ") + *failure);
  if (_finished) _finished(!failure);
}

// Another clip may take the output while this one waits, so the place is kept here as well. The output hears what
// is due before it pauses, and that may have been the end.
void AudioPlayer::pause() {
  if (!isPlaying()) return;
  _output->pause();
  if (ownsOutput()) _frame = _output->playedFrames();
}

void AudioPlayer::stop() {
  if (!ownsOutput()) return;
  _frame = _output->playedFrames();
  _output->stop();
  _clip = 0;
}

void AudioPlayer::setCurrentTime(double seconds) {
  const bool wasPlaying = isPlaying();
  stop();
  _frame = std::llround(std::clamp(seconds, 0.0, _duration) * AudioOutput::sampleRate);
  if (frameCount() > 0 && _frame >= frameCount()) {
    didFinish(std::nullopt);
    return;
  }
  if (wasPlaying) play();
}
