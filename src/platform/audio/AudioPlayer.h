#pragma once

#include "platform/audio/AudioOutput.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class OperationQueue;

// Plays one audio file through the audio output. Making the player opens the file, so that a missing or
// damaged file is known before anything plays; the sound itself is decoded on a worker thread while it
// plays, never further ahead than the output's stream holds. A length that must be read from every packet is
// measured on another worker meanwhile (MeasuredLengths): a long recording plays at once, and its length follows.
// Pausing keeps the clip and its decoding, so that playing again goes on from the very sample; stopping ends them
// but keeps the current time, and playing again decodes anew from there.
class AudioPlayer {
 public:
  // Told when the end of the file has been heard, or sought; not successfully when the file could not be decoded.
  using FinishedHandler = std::function<void(bool successfully)>;
  // Told on the main thread once a length that had to be measured is known.
  using DurationHandler = std::function<void(double seconds)>;

  // Absent, with the reason in error, when the file cannot be decoded.
  static std::shared_ptr<AudioPlayer> create(const QString& path, std::shared_ptr<AudioOutput> output,
                                             QString* error);
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // As the file's header gives it, or as measured where it gives none, only a guess or more than the file holds; 0
  // while that length is being measured.
  double duration() const { return _duration.value_or(0); }
  // Never past the duration, once it is known.
  double currentTime() const;
  bool isPlaying() const;

  bool play();
  void pause();
  void stop();
  // Moves to that time of the file; a playing file goes on from there. To or past the end the file finishes,
  // successfully, as one played to its end does (once the decoder finds the end, where the length is not known yet).
  void setCurrentTime(double seconds);

  void setFinishedHandler(FinishedHandler handler) { _finished = std::move(handler); }
  void setDurationHandler(DurationHandler handler) { _durationMeasured = std::move(handler); }

 private:
  AudioPlayer(const QString& path, std::optional<double> duration, std::shared_ptr<AudioOutput> output);
  bool ownsOutput() const;
  std::optional<qint64> frameCount() const;
  void didFinish(const std::optional<QString>& failure);
  void didMeasure(double seconds);

  const QString _path;
  std::optional<double> _duration;
  std::shared_ptr<AudioOutput> _output;
  std::shared_ptr<OperationQueue> _decoding;
  quint64 _clip = 0;
  qint64 _frame = 0;
  FinishedHandler _finished;
  DurationHandler _durationMeasured;
};
