/*
 * Runs the shared camera together with an accuracy request and keeps one atomic time stamp, which
 * starting and marking set, stopping clears and isActiveRecently() compares with the limit.
 */
#include "ui/camera/CameraActivity.h"

#include "sensing/CameraManager.h"
#include "sensing/DevicePositionManager.h"

void CameraActivity::start() {
  const auto camera = CameraManager::shared();
  if (!camera->isCameraActive()) {
    // Marked before the camera starts, so that the first frame already finds recent activity.
    markActive();
    camera->start();
  }
  DevicePositionManager::shared()->setAccuracyRequest(_accuracyRequestId, true, true);
}

bool CameraActivity::stop() {
  DevicePositionManager::shared()->setAccuracyRequest(_accuracyRequestId, false, false);
  const auto camera = CameraManager::shared();
  if (!camera->isCameraActive()) return false;
  _lastActiveTime = noActivity;
  camera->stop();
  return true;
}

void CameraActivity::markActive() { _lastActiveTime = _clock().time_since_epoch().count(); }

bool CameraActivity::isActiveRecently() const {
  const auto last = _lastActiveTime.load();
  if (last == noActivity) return false;
  const std::chrono::steady_clock::duration idle(_clock().time_since_epoch().count() - last);
  return idle < inactivityLimit;
}
