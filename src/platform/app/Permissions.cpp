/*
 * Answers every question about consent with yes, at once and without asking anyone, through
 * virtual methods that a replaced shared instance can override.
 */
#include "platform/app/Permissions.h"

#include "platform/app/SharedInstance.h"

std::shared_ptr<Permissions> Permissions::shared() {
  return SharedInstance<Permissions>::get([] { return std::make_shared<Permissions>(); });
}

Permissions::AuthorizationStatus Permissions::cameraAuthorizationStatus() const {
  return AuthorizationStatus::authorized;
}

// The callback runs before this returns, on the caller's thread, so the caller must not hold a
// lock that the callback takes.
void Permissions::requestCameraAccess(const std::function<void(bool granted)>& callback) { callback(true); }

Permissions::AuthorizationStatus Permissions::locationAuthorizationStatus() const {
  return AuthorizationStatus::authorized;
}

Permissions::AuthorizationStatus Permissions::microphoneAuthorizationStatus() const {
  return AuthorizationStatus::authorized;
}

void Permissions::requestLocationWhenInUse() {}
