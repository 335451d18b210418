#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>

// The camera as one screen uses it: started and stopped together with the screen's accuracy request, and
// kept running by signs of activity, without which the screen stops it. The frame handler reads it on the
// capture queue; the screen writes it on the main thread.
class CameraActivity {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds inactivityLimit{20000};

  explicit CameraActivity(QString accuracyRequestId, Clock clock = std::chrono::steady_clock::now)
      : _accuracyRequestId(std::move(accuracyRequestId)), _clock(std::move(clock)) {}

  void start();
  // True when a running camera was stopped.
  bool stop();
  void markActive();
  bool isActiveRecently() const;

 private:
  const QString _accuracyRequestId;
  const Clock _clock;
  static constexpr std::chrono::steady_clock::rep noActivity = std::numeric_limits<std::chrono::steady_clock::rep>::min();
  // The clock's ticks at the last sign of activity; none while the camera is stopped.
  std::atomic<std::chrono::steady_clock::rep> _lastActiveTime = noActivity;
};
