#include "platform/audio/AudioPlayer.h"

#include "platform/audio/AudioFileDecoder.h"

#include <algorithm>

std::shared_ptr<AudioPlayer> AudioPlayer::create(const QString& path, std::shared_ptr<AudioOutput> output,
                                                 QString* error) {
  auto decoded = AudioFileDecoder::decode(path, AudioOutput::sampleRate, AudioOutput::channelCount, error);
  if (!decoded) return nullptr;
  return std::shared_ptr<AudioPlayer>(new AudioPlayer(std::move(decoded->audio), std::move(output)));
}

AudioPlayer::AudioPlayer(PcmAudio audio, std::shared_ptr<AudioOutput> output)
    : _audio(std::move(audio)), _output(std::move(output)) {}

// The output's finished handler points back here.
AudioPlayer::~AudioPlayer() { stop(); }

bool AudioPlayer::ownsOutput() const { return _clip != 0 && _output->clipNumber() == _clip; }

double AudioPlayer::currentTime() const {
  const qint64 frame = ownsOutput() ? _output->playedFrames() : _frame;
  return _audio.sampleRate > 0 ? double(frame) / _audio.sampleRate : 0.0;
}

bool AudioPlayer::isPlaying() const { return ownsOutput() && _output->isPlaying(); }

bool AudioPlayer::play() {
  if (isPlaying()) return true;
  // At the end a new play starts over, as a finished player does.
  if (_frame >= _audio.frameCount()) _frame = 0;
  _clip = _output->start(_audio, _frame, {}, {}, [this] {
    _frame = 0;
    _clip = 0;
    if (_finished) _finished(true);
  });
  return _clip != 0;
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
  const auto frame = static_cast<qint64>(std::max(seconds, 0.0) * _audio.sampleRate);
  _frame = std::min(frame, _audio.frameCount());
  if (wasPlaying) play();
}
