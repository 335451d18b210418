#pragma once

#include "platform/audio/SilentAudioOutput.h"
#include "support/TestSupport.h"

#include <QtGlobal>

#include <memory>

// A clock for the silent outputs that moves only when a test says so.
struct ManualClock {
  std::shared_ptr<qint64> milliseconds = std::make_shared<qint64>(0);

  SilentAudioOutput::Clock clock() const {
    return [now = milliseconds] { return *now; };
  }
  // Moves on in steps of the output's own tick, so that everything due on the way is reported in order.
  // A producer on its own thread cannot keep up with a clock that jumps, so each step first waits for its
  // sound, as time would for a real listener.
  void advance(AudioOutput& output, qint64 by) const {
    for (qint64 step = 0; step < by; step += 10) {
      waitUntil([&output] {
        output.update();
        return !output.isWaitingForSound();
      });
      *milliseconds += std::min<qint64>(10, by - step);
      output.update();
    }
  }
};
