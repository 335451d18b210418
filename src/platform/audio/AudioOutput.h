#pragma once

#include "platform/audio/PcmAudio.h"

#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// Where the application's sound goes: one clip of PCM at a time, paused and resumed at once, with a
// playing position that follows what the listener has heard. Marks (frame offsets into the clip) are
// reported once each when playback passes them, so that words and progress keep step with the sound.
//
// The default output is chosen by the environment (or the user defaults):
//   GUIDE_AUDIO_OUTPUT_FILE ("audio/outputFile")   a WAV file that receives everything heard
//   otherwise                                       the system's default output device, when there is one,
//                                                   else silence that still takes its real time
class AudioOutput {
 public:
  static constexpr int sampleRate = 22050;
  static constexpr int channelCount = 1;

  using MarkHandler = std::function<void(int index)>;
  using FinishedHandler = std::function<void()>;

  static std::shared_ptr<AudioOutput> createDefault();
  virtual ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Replaces whatever played before (without its finished handler) and starts at the frame. Answers a
  // number for this clip, so that its owner can tell whether the output still plays its clip. Audio of
  // another format than the output's is refused (answer 0).
  quint64 start(PcmAudio audio, qint64 fromFrame, std::vector<qint64> marks, MarkHandler markReached,
                FinishedHandler finished);
  void pause();
  void resume();
  // Ends the clip without its finished handler.
  void stop();

  quint64 clipNumber() const { return _clip; }
  bool isPlaying() const { return _state == State::playing; }
  bool isPaused() const { return _state == State::paused; }
  // Frames of the clip heard so far (counted from its start, also when it started further in).
  qint64 playedFrames() const { return _playedFrames; }
  double position() const { return double(_playedFrames) / sampleRate; }

  // Brings position, marks and the end up to date with the clock; runs every few milliseconds on its own.
  void update();

 protected:
  AudioOutput();

  // Start playing these bytes, suspend, resume, stop.
  virtual void beginPlayback(const QByteArray& bytes) = 0;
  virtual void suspendPlayback() = 0;
  virtual void resumePlayback() = 0;
  virtual void endPlayback() = 0;
  // Frames heard since beginPlayback, paused time not counted.
  virtual qint64 heardFrames() const = 0;
  // The frames [from, to) of the clip have just been heard.
  virtual void didHear(const QByteArray& /*samples*/, qint64 /*from*/, qint64 /*to*/) {}

 private:
  enum class State { idle, playing, paused };

  State _state = State::idle;
  quint64 _clip = 0;
  PcmAudio _audio;
  qint64 _startFrame = 0;
  qint64 _playedFrames = 0;
  std::vector<qint64> _marks;
  std::size_t _nextMark = 0;
  MarkHandler _markReached;
  FinishedHandler _finished;
  QTimer _tick;
};
