#pragma once

#include "platform/audio/AudioStream.h"

#include <QTimer>

#include <functional>
#include <memory>

// Where the application's sound goes: one clip at a time, paused and resumed at once, with a playing
// position that follows what the listener has heard. A clip is a stream that its producer fills while it
// plays; the output takes from it only as much as the device holds ahead of the listener, so that neither
// memory nor the main thread's time grows with the clip's length. The stream's marks are reported once
// each when playback passes them, so that words and progress keep step with the sound.
//
// The default output is chosen by the environment (or the user defaults):
//   GUIDE_AUDIO_OUTPUT_FILE ("audio/outputFile")   a WAV file that receives everything heard
//   otherwise                                       the system's default output device, when there is one,
//                                                   else silence that still takes its real time
class AudioOutput {
 public:
  static constexpr int sampleRate = 22050;
  static constexpr int channelCount = 1;
  // How far a producer may run ahead of the listener.
  static constexpr qint64 streamCapacityFrames = 2 * sampleRate;

  using MarkHandler = std::function<void(int index)>;
  using FinishedHandler = std::function<void()>;

  static std::shared_ptr<AudioOutput> createDefault();
  // An empty stream in the output's format and of its capacity, for a producer to fill.
  static std::shared_ptr<AudioStream> makeStream();
  virtual ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Replaces whatever played before (without its finished handler) with the stream, whose first frame is
  // that frame of the clip: positions and marks count from the clip's start. Answers a number for this
  // clip, so that its owner can tell whether the output still plays its clip. A stream of another format
  // than the output's is refused (answer 0). A stream that is refused, stopped or replaced is cancelled,
  // which stops its producer.
  quint64 start(std::shared_ptr<AudioStream> stream, qint64 startFrame, MarkHandler markReached,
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
  // Frames of the clip made but not yet heard, in the stream and in the device.
  qint64 bufferedFrames() const;
  // The clip plays, but its producer has not yet made the sound that is due next.
  bool isWaitingForSound() const;

  // Brings position, marks and the end up to date with the clock; runs every few milliseconds on its own.
  void update();

 protected:
  AudioOutput();

  // A new clip begins; its frames follow through writeFrames.
  virtual void beginPlayback() = 0;
  // Frames the device takes now.
  virtual qint64 writableFrames() const = 0;
  virtual void writeFrames(const QByteArray& samples) = 0;
  virtual void suspendPlayback() = 0;
  virtual void resumePlayback() = 0;
  virtual void endPlayback() = 0;
  // Frames heard since beginPlayback, paused time not counted; never more than were written.
  virtual qint64 heardFrames() const = 0;
  // These samples, following those of the last call, have just been heard.
  virtual void didHear(const QByteArray& /*samples*/) {}

 private:
  enum class State { idle, playing, paused };

  void hearUpTo(qint64 heard);
  void feed();
  void reportMarks();
  void release();

  State _state = State::idle;
  quint64 _clip = 0;
  std::shared_ptr<AudioStream> _stream;
  qint64 _startFrame = 0;
  qint64 _playedFrames = 0;
  qint64 _writtenFrames = 0;
  qint64 _heardFrames = 0;
  // What the device was given and has not played yet.
  QByteArray _unheard;
  std::size_t _nextMark = 0;
  MarkHandler _markReached;
  FinishedHandler _finished;
  QTimer _tick;
};
