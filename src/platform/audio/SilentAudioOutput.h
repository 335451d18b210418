#pragma once

#include "platform/audio/AudioOutput.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>

// An output without a device: nothing is heard, but a clip takes its real time, so that everything that
// follows the playing position behaves as with a loudspeaker. Like a device it takes sound a little ahead
// of the clock, and when its producer falls behind the clock waits for the sound rather than run past it.
class SilentAudioOutput : public AudioOutput {
 public:
  // Milliseconds of a steady clock; tests drive their own.
  using Clock = std::function<qint64()>;
  // What the output holds ahead of the clock, as a device's buffer would.
  static constexpr qint64 bufferFrames = sampleRate / 4;

  static std::shared_ptr<SilentAudioOutput> create(Clock clock = {});

 protected:
  explicit SilentAudioOutput(Clock clock);

  void beginPlayback() override;
  qint64 writableFrames() const override;
  void writeFrames(const QByteArray& samples) override;
  void suspendPlayback() override;
  void resumePlayback() override;
  void endPlayback() override {}
  qint64 heardFrames() const override;

 private:
  Clock _clock;
  QElapsedTimer _steady;
  qint64 _writtenFrames = 0;
  // Frames heard before the clock last started, and when it did.
  qint64 _heardBeforeStart = 0;
  qint64 _startedAt = 0;
  bool _running = false;
};
