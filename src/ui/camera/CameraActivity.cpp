#include "ui/camera/CameraActivity.h"

#include "sensing/CameraManager.h"
#include "sensing/DevicePositionManager.h"

#include <QDateTime>

namespace {

qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

void CameraActivity::start() {
  const auto camera = CameraManager::shared();
  if (!camera->isCameraActive()) {
    _lastActiveTime = now();
    camera->start();
  }
  DevicePositionManager::shared()->setAccuracyRequest(_accuracyRequestId, true, true);
}

bool CameraActivity::stop() {
  DevicePositionManager::shared()->setAccuracyRequest(_accuracyRequestId, false, false);
  const auto camera = CameraManager::shared();
  if (!camera->isCameraActive()) return false;
  _lastActiveTime = 0;
  camera->stop();
  return true;
}

void CameraActivity::markActive() { _lastActiveTime = now(); }

bool CameraActivity::isActiveRecently() const {
  const qint64 last = _lastActiveTime;
  return last != 0 && now() - last < inactivityLimit.count();
}
