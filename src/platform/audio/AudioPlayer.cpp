/*
 * Plays a file by pairing a clip of the output with a decoding operation that fills the clip's
 * stream. play() resumes its own paused clip or starts a new one at _frame. The clip number tells
 * whether the output still holds this player's clip; if so the position comes from the output,
 * otherwise from _frame, where pausing, stopping and seeking leave it.
 */
#include "platform/audio/AudioPlayer.h"

#include "platform/app/BlockOperation.h"
#include "platform/app/Log.h"
#include "platform/app/OperationQueue.h"
#include "platform/audio/AudioFileDecoder.h"
#include "platform/audio/MeasuredLengths.h"

#include <algorithm>
#include <cmath>

std::shared_ptr<AudioPlayer> AudioPlayer::create(const QString& path, std::shared_ptr<AudioOutput> output,
                                                 QString* error) {
  const auto length = AudioFileDecoder::knownDuration(path, error);
  if (!length) return nullptr;
  std::shared_ptr<AudioPlayer> player(
      new AudioPlayer(path, length->toMeasure ? std::nullopt : std::optional(length->seconds), std::move(output)));
  if (length->toMeasure) {
    // Held weakly, so that measuring does not keep alive a player that was let go. If no length
    // comes back, the duration stays unknown.
    MeasuredLengths::shared()->measure(path, [weak = std::weak_ptr(player)](std::optional<double> seconds) {
      if (const auto measured = weak.lock(); measured && seconds) measured->didMeasure(*seconds);
    });
  }
  return player;
}

AudioPlayer::AudioPlayer(const QString& path, std::optional<double> duration, std::shared_ptr<AudioOutput> output)
    : _path(path), _duration(duration), _output(std::move(output)), _decoding(OperationQueue::create()) {}

// The output's handlers point back here; stopping also ends the decoding.
AudioPlayer::~AudioPlayer() { stop(); }

// An output that has played nothing yet also has clip number 0, so without the first test a player
// with no clip would seem to own it.
bool AudioPlayer::ownsOutput() const { return _clip != 0 && _output->clipNumber() == _clip; }

std::optional<qint64> AudioPlayer::frameCount() const {
  if (!_duration) return std::nullopt;
  return std::llround(*_duration * AudioOutput::sampleRate);
}

double AudioPlayer::currentTime() const {
  const qint64 frame = ownsOutput() ? _output->playedFrames() : _frame;
  return double(std::min(frame, frameCount().value_or(frame))) / AudioOutput::sampleRate;
}

bool AudioPlayer::isPlaying() const { return ownsOutput() && _output->isPlaying(); }

bool AudioPlayer::play() {
  if (isPlaying()) return true;
  if (ownsOutput() && _output->isPaused()) {
    _output->resume();
    return true;
  }
  const auto stream = AudioOutput::makeStream();
  // The handler keeps the stream as well, because the output has let go of it by the time the
  // failure is asked for.
  _clip = _output->start(stream, _frame, {}, [this, stream] { didFinish(stream->failure()); });
  if (_clip == 0) return false;
  _decoding->addOperations({BlockOperation::create(
      [stream, path = _path, from = _frame] { AudioFileDecoder::decode(path, from, *stream); })});
  return true;
}

void AudioPlayer::didMeasure(double seconds) {
  _duration = seconds;
  if (_durationMeasured) _durationMeasured(seconds);
}

void AudioPlayer::didFinish(const std::optional<QString>& failure) {
  // Reset before the handler is called, so that a play() from within it starts a new clip at the
  // beginning.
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
  const double place = std::max(seconds, 0.0);
  // With a duration of 10 seconds, a seek to 12 is cut to 10, frame 220500. That equals the frame
  // count, so the player finishes and its place returns to 0.
  _frame = std::llround((_duration ? std::min(place, *_duration) : place) * AudioOutput::sampleRate);
  if (const auto count = frameCount(); count && *count > 0 && _frame >= *count) {
    didFinish(std::nullopt);
    return;
  }
  if (wasPlaying) play();
}
