#include "core/PermissionRequests.h"

#include "platform/app/MainQueue.h"
#include "platform/app/Permissions.h"
#include "platform/app/UrlOpener.h"

void openAppSettings() {
  const QUrl url = UrlOpener::appSettingsUrl();
  if (url.isEmpty()) return;
  UrlOpener::shared()->openExternally(url);
}

void requestCameraAndLocationPermission(const AlertQueue::Builder& makeCameraAccessAlert) {
  const auto permissions = Permissions::shared();
  if (permissions->cameraAuthorizationStatus() != Permissions::AuthorizationStatus::authorized) {
    permissions->requestCameraAccess([makeCameraAccessAlert](bool granted) {
      if (granted) return;
      MainQueue::async([makeCameraAccessAlert] { enqueueSequencedAlert(QStringLiteral("AllowCamera"), makeCameraAccessAlert); });
    });
  }
  if (permissions->locationAuthorizationStatus() == Permissions::AuthorizationStatus::notDetermined)
    permissions->requestLocationWhenInUse();
}
