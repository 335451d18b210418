#pragma once

#include <functional>
#include <memory>

// Answers about the user's consent to camera, location and microphone use. A desktop asks no one, so
// everything is authorised; tests replace the shared instance to answer otherwise.
class Permissions {
 public:
  enum class AuthorizationStatus { notDetermined, denied, authorized };

  static std::shared_ptr<Permissions> shared();
  virtual ~Permissions() = default;

  virtual AuthorizationStatus cameraAuthorizationStatus() const;
  virtual void requestCameraAccess(const std::function<void(bool granted)>& callback);
  virtual AuthorizationStatus locationAuthorizationStatus() const;
  virtual void requestLocationWhenInUse();
  virtual AuthorizationStatus microphoneAuthorizationStatus() const;
};
