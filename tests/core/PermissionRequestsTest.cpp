/*
 * Runs requestCameraAndLocationPermission against scripted answers and counts what it asks for and
 * what it reports back. Each case installs its own ScriptedPermissions as the shared Permissions
 * instance before making the request, then drains the main queue and compares the counts.
 */
#include "core/PermissionRequests.h"

#include "platform/app/Permissions.h"
#include "platform/app/SharedInstance.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace permission_requests_test {

namespace {

// Answers from its public fields. The camera callback runs at once, inside the request, while a
// location request is only counted and leaves the status as it was.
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

}  // namespace

TEST(PermissionRequestsTest, TheCameraAnswerIsHandedOnAndLocationIsAskedWhenUndecided) {
  struct Case {
    const char* name;
    Permissions::AuthorizationStatus camera;
    bool grant;
    Permissions::AuthorizationStatus location;
    // The camera is asked for unless it is authorized, so an earlier denial still gives 1.
    // Location is asked for only when notDetermined, so a denial there gives 0.
    int cameraRequests;
    int refusals;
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
    // Matters only where the camera is asked for: "all granted before" has false here and still
    // expects no refusal.
    permissions->grantCamera = c.grant;
    permissions->location = c.location;
    SharedInstance<Permissions>::replace(permissions);
    int refusals = 0;
    requestCameraAndLocationPermission([&refusals](bool granted) { refusals += granted ? 0 : 1; });
    drainMainQueue();
    EXPECT_EQ(permissions->cameraRequests, c.cameraRequests) << c.name;
    EXPECT_EQ(refusals, c.refusals) << c.name;
    EXPECT_EQ(permissions->locationRequests, c.locationRequests) << c.name;
  }
}

}  // namespace permission_requests_test
