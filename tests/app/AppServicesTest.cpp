/*
 * Checks that stopping the camera through the services ends a running capture, and leaves no
 * camera manager behind where none existed; the fixture drops the shared manager after each test.
 */
#include "app/AppServices.h"
#include "platform/app/SharedInstance.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "sensing/CameraManager.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace app_services_test {

namespace {

class AppServicesTest : public ::testing::Test {
 protected:
  void TearDown() override { SharedInstance<CameraManager>::reset(); }

  AppServices services;
};

}  // namespace

TEST_F(AppServicesTest, StoppingTheCameraEndsARunningCapture) {
  const auto device = ScriptedFrameSource::create();
  // The scripted device goes in before shared() is called, so start() runs it and the test can
  // read its state.
  SharedInstance<CameraManager>::replace(CameraManager::create(device));
  CameraManager::shared()->start();
  ASSERT_TRUE(device->isRunning());
  LogCapture log;

  services.stopCamera();

  EXPECT_FALSE(device->isRunning());
  EXPECT_TRUE(log.contains(QStringLiteral("Camera stopped"))) << log.lines().join('\n').toStdString();
}

TEST_F(AppServicesTest, StoppingTheCameraBeforeItWasEverUsedOpensNone) {
  // Clears any manager left earlier, so one found below could only come from stopCamera().
  SharedInstance<CameraManager>::reset();

  services.stopCamera();

  EXPECT_EQ(SharedInstance<CameraManager>::existing(), nullptr);
}

}  // namespace app_services_test
