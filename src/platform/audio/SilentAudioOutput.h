#pragma once

#include "platform/audio/AudioOutput.h"

#include <QElapsedTimer>

#include <functional>
#include <memory>

// An output without a device: nothing is heard, but a clip takes its real time, so that everything that
// follows the playing position behaves as with a loudspeaker.
class SilentAudioOutput : public AudioOutput {
 public:
  // Milliseconds of a steady clock; tests drive their own.
  using Clock = std::function<qint64()>;

  static std::shared_ptr<SilentAudioOutput> create(Clock clock = {});

 protected:
  explicit SilentAudioOutput(Clock clock);

  void beginPlayback(const QByteArray& bytes) override;
  void suspendPlayback() override;
  void resumePlayback() override;
  void endPlayback() override {}
  qint64 heardFrames() const override;

 private:
  qint64 elapsedMilliseconds() const;

  Clock _clock;
  QElapsedTimer _steady;
  qint64 _startedAt = 0;
  qint64 _elapsedBeforePause = 0;
  bool _running = false;
};
