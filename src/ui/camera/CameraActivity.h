#pragma once

#include <QString>

#include <atomic>
#include <chrono>

// The camera as one screen uses it: started and stopped together with the screen's accuracy request, and
// kept running by signs of activity, without which the screen stops it. The frame handler reads it on the
// capture queue; the screen writes it on the main thread.
class CameraActivity {
 public:
  static constexpr std::chrono::milliseconds inactivityLimit{20000};

  explicit CameraActivity(QString accuracyRequestId) : _accuracyRequestId(std::move(accuracyRequestId)) {}

  void start();
  // True when a running camera was stopped.
  bool stop();
  void markActive();
  bool isActiveRecently() const;

 private:
  const QString _accuracyRequestId;
  // Milliseconds since the epoch of the last sign of activity; 0 while the camera is stopped.
  std::atomic<qint64> _lastActiveTime = 0;
};
