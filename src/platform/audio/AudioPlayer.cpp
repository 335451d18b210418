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
  return double(frame) / AudioOutput::sampleRate;
}

bool AudioPlayer::isPlaying() const { return ownsOutput() && _output->isPlaying(); }

bool AudioPlayer::play() {
  if (isPlaying()) return true;
  // At the end a new play starts over, as a finished player does.
  if (_frame >= frameCount()) _frame = 0;
  const auto stream = AudioOutput::makeStream();
  _clip = _output->start(stream, _frame, {}, [this, stream] { didFinish(stream); });
  if (_clip == 0) return false;
  _decoding->addOperations({BlockOperation::create(
      [stream, path = _path, from = _frame] { AudioFileDecoder::decode(path, from, *stream); })});
  return true;
}

void AudioPlayer::didFinish(const std::shared_ptr<AudioStream>& stream) {
  _frame = 0;
  _clip = 0;
  const auto failure = stream->failure();
  if (failure) Log::print(QStringLiteral("Audio file could not be decoded: ") + Log::outside(_path) +
                          QStringLiteral(": ") + *failure);
  if (_finished) _finished(!failure);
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
  const auto frame = static_cast<qint64>(std::max(seconds, 0.0) * AudioOutput::sampleRate);
  _frame = std::min(frame, frameCount());
  if (wasPlaying) play();
}
