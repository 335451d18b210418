/*
 * Reads camera and location access from the shared Permissions object, requests what is missing,
 * and builds the alert whose button leads on to the settings page. Nothing is kept between calls.
 */
#include "core/PermissionRequests.h"

#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "platform/app/Permissions.h"
#include "platform/app/UrlOpener.h"

void openAppSettings() {
  const QUrl url = UrlOpener::appSettingsUrl();
  // Without a settings page nothing opens, so the alert's button then only closes the alert.
  if (url.isEmpty()) return;
  UrlOpener::shared()->openExternally(url);
}

void requestCameraAndLocationPermission(const std::function<void(bool granted)>& cameraAccessAnswered) {
  const auto permissions = Permissions::shared();
  // A camera already authorized gets no request, and the callback is not called from here.
  if (permissions->cameraAuthorizationStatus() != Permissions::AuthorizationStatus::authorized)
    permissions->requestCameraAccess(cameraAccessAnswered);
  // Location, unlike the camera, is not requested again once refused.
  if (permissions->locationAuthorizationStatus() == Permissions::AuthorizationStatus::notDetermined)
    permissions->requestLocationWhenInUse();
}

std::shared_ptr<SequencedAlert> makeAccessRefusedAlert(const QString& messageKey) {
  auto alert = SequencedAlert::alertControllerWithTitle(
      localizedString(QStringLiteral("attention"), QStringLiteral("Localizable")),
      localizedString(messageKey, QStringLiteral("HomeView")), SequencedAlert::Style::alert);
  alert->addAction(SequencedAlert::Action::create(localizedString(QStringLiteral("ok"), QStringLiteral("Localizable")),
                                                  SequencedAlert::Action::Style::defaultStyle,
                                                  [] { openAppSettings(); }));
  return alert;
}
