#pragma once

#include "platform/audio/AudioOutput.h"
#include "platform/audio/PcmAudio.h"

#include <QString>

#include <functional>
#include <memory>

// Plays one audio file through the audio output. The file is decoded whole when the player is made, so a
// missing or damaged file is known before anything plays. Stopping keeps the current time, and playing
// again goes on from there.
class AudioPlayer {
 public:
  using FinishedHandler = std::function<void(bool successfully)>;

  // Absent, with the reason in error, when the file cannot be decoded.
  static std::shared_ptr<AudioPlayer> create(const QString& path, std::shared_ptr<AudioOutput> output,
                                             QString* error);
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  double duration() const { return _audio.duration(); }
  double currentTime() const;
  bool isPlaying() const;

  bool play();
  void stop();
  // Moves to that time of the file, kept within it; a playing file goes on from there.
  void setCurrentTime(double seconds);

  // Told when the end of the file has been heard.
  void setFinishedHandler(FinishedHandler handler) { _finished = std::move(handler); }

 private:
  AudioPlayer(PcmAudio audio, std::shared_ptr<AudioOutput> output);
  bool ownsOutput() const;

  PcmAudio _audio;
  std::shared_ptr<AudioOutput> _output;
  quint64 _clip = 0;
  qint64 _frame = 0;
  FinishedHandler _finished;
};
