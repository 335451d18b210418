#include "core/PermissionRequests.h"

#include "platform/app/Permissions.h"
#include "platform/app/SharedInstance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class ScriptedPermissions : public Permissions {
 public:
  AuthorizationStatus camera = AuthorizationStatus::notDetermined;
  AuthorizationStatus location = AuthorizationStatus::notDetermined;
  bool grantCamera = false;
  int cameraRequests = 0;
  int locationRequests = 0;

  AuthorizationStatus cameraAuthorizationStatus() const override { return camera; }
  void requestCameraAccess(const std::function<void(bool)>& callback) override {
    ++cameraRequests;
    callback(grantCamera);
  }
  AuthorizationStatus locationAuthorizationStatus() const override { return location; }
  void requestLocationWhenInUse() override { ++locationRequests; }
};

class Shown : public AlertQueue::Alert {
 public:
  explicit Shown(int& count) : _count(count) {}
  bool present() override {
    ++_count;
    return true;
  }

 private:
  int& _count;
};

}  // namespace

TEST(PermissionRequestsTest, ARefusedCameraQueuesTheCameraAlertAndLocationIsAskedWhenUndecided) {
  struct Case {
    const char* name;
    Permissions::AuthorizationStatus camera;
    bool grant;
    Permissions::AuthorizationStatus location;
    int cameraRequests;
    int alertsShown;
    int locationRequests;
  };
  using Status = Permissions::AuthorizationStatus;
  const std::vector<Case> cases{
      {"all granted before", Status::authorized, false, Status::authorized, 0, 0, 0},
      {"camera refused now", Status::notDetermined, false, Status::notDetermined, 1, 1, 1},
      {"camera granted now", Status::notDetermined, true, Status::denied, 1, 0, 0},
      {"camera refused before", Status::denied, false, Status::authorized, 1, 1, 0},
  };
  for (const auto& c : cases) {
    auto permissions = std::make_shared<ScriptedPermissions>();
    permissions->camera = c.camera;
    permissions->grantCamera = c.grant;
    permissions->location = c.location;
    SharedInstance<Permissions>::replace(permissions);
    int shown = 0;
    requestCameraAndLocationPermission([&shown] { return std::make_shared<Shown>(shown); });
    drainMainQueue();
    EXPECT_EQ(permissions->cameraRequests, c.cameraRequests) << c.name;
    EXPECT_EQ(shown, c.alertsShown) << c.name;
    EXPECT_EQ(permissions->locationRequests, c.locationRequests) << c.name;
    if (AlertQueue::sequenced().currentId()) sequencedAlertDidDisappear();
    drainMainQueue();
  }
}
