#include "ui/camera/NewCameraViewController.h"

#include "platform/ui/VideoPreviewView.h"
#include "platform/ui/LongPressDetector.h"
#include "sensing/LocationAndCompassAccuracyDelegate.h"
#include "sensing/PhysicalObjectsFixture.h"
#include "sensing/VisibleObjectData.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/camera/CameraPreviewLayers.h"
#include "ui/camera/ScriptedCameraFixture.h"

#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace new_camera_view_controller_test {

namespace {

// The scan screen over the real sensing chain.
class NewCameraViewControllerTest : public ScriptedCameraFixture {
 protected:
  void SetUp() override {
    ScriptedCameraFixture::SetUp();
    for (const auto& id : {UserGroupData::noGroupId, groupId}) {
      const auto group = UserGroupServerData::initWithGroupId(id);
      group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
      WorldServerData::shared()->groups()->insert(group);
    }
  }

  void startChain() { ScriptedCameraFixture::startChain(uprightAtOrigin()); }

  void show() {
    window.setRootViewController(screen);
    window.show();
  }

  static std::optional<QString> focusedId() {
    const auto& info = MainPreviewManager::shared()->focusedObjectInfo();
    return info ? std::optional(info->objectId) : std::nullopt;
  }

  std::shared_ptr<NewCameraViewController> screen = NewCameraViewController::create();
};

TEST_F(NewCameraViewControllerTest, ATrainedPictureInTheAimIsCircledAndFocused) {
  const auto pictureMat = TestPictures::pictureMatrix(3);
  TestPictures::Placement placement;
  placement.center = {360, 640};
  placement.scale = 0.9;
  addFrame(TestPictures::frame(21, &pictureMat, placement));
  addFrame(TestPictures::frame(22, &pictureMat, placement));
  startChain();
  addServerObject("PICTURED", {}, {{"S1", {{"ActivatorType", "sight"}}, acquisitionAtOrigin()}});
  ASSERT_TRUE(TestPictures::picture(3).save(*ActivatorData::sightImageURL("S1")));
  ASSERT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains("S1"); }));

  const LogCapture log;
  show();
  EXPECT_TRUE(camera->isCameraActive());
  ASSERT_TRUE(waitUntil([&] { return focusedId() == "PICTURED"; }, std::chrono::seconds(20)));
  EXPECT_EQ(MainPreviewManager::shared()->focusedObjectInfo()->activatorId, "S1");
  EXPECT_TRUE(log.contains("Start pointing at PICTURED"));

  // The focused picture is circled in white around where it lies in the picture on screen.
  auto* view = screen->previewView();
  ASSERT_TRUE(waitUntil([&] { return !view->shapeLayers()[CameraPreviewLayers::recognized].path.isEmpty(); }));
  const auto circle = view->shapeLayers()[CameraPreviewLayers::recognized].path.boundingRect();
  const auto truth = TestPictures::truthOf(placement);
  const auto centre = view->previewGeometry().pointForFramePoint(truth.position);
  EXPECT_NEAR(circle.center().x(), centre.x(), 2);
  EXPECT_NEAR(circle.center().y(), centre.y(), 2);
  EXPECT_TRUE(view->shapeLayers()[CameraPreviewLayers::objects].path.isEmpty());

  // After a resize the circle follows the picture without waiting for the next sighting.
  for (const QSize& size : Screenshots::phoneSizes()) {
    window.resize(size);
    ASSERT_TRUE(waitUntil([&] {
      const auto moved = view->shapeLayers()[CameraPreviewLayers::recognized].path.boundingRect().center();
      const auto expected = view->previewGeometry().pointForFramePoint(truth.position);
      return std::abs(moved.x() - expected.x()) < 2 && std::abs(moved.y() - expected.y()) < 2;
    })) << size.width();
    Screenshots::save(window, "NewCamera", "pointed");
  }

  window.close();
  EXPECT_FALSE(camera->isCameraActive());
}

TEST_F(NewCameraViewControllerTest, AQrCodeInTheAimOpensItsObject) {
  QImage code(fixturePath(QStringLiteral("codes/qr-object-id.png")));
  code = code.scaled(code.size() * 2);
  QImage frame = TestPictures::frame(11).convertToFormat(QImage::Format_RGB32);
  QPainter(&frame).drawImage(QPoint(360, 640) - QPoint(code.width() / 2, code.height() / 2), code);
  addFrame(frame);
  startChain();
  addServerObject("CODED", {}, {{"C1", {{"ActivatorType", "code"}, {"ForeignCode", "OBJ-TEST-0001"}}}});
  manager->refreshActivators();

  const LogCapture log;
  show();
  ASSERT_TRUE(waitUntil([&] { return focusedId() == "CODED"; }, std::chrono::seconds(20)));
  EXPECT_EQ(MainPreviewManager::shared()->focusedObjectInfo()->activatorId, "C1");
  EXPECT_TRUE(log.contains("Start pointing at OBJ-TEST-0001"));
}

TEST_F(NewCameraViewControllerTest, TheCreateButtonShowsOnlyWhereAnObjectCanBePlaced) {
  addFrame(TestPictures::frame(11));
  startChain();
  show();
  // Nobody signed in may create.
  EXPECT_FALSE(screen->createButton()->isVisible());
  using AccuracyClass = PhysicalObjectsManager::AccuracyClass;
  ASSERT_TRUE(waitUntil([&] { return manager->locationAccuracyClass() == AccuracyClass::precise; }));
  signIn();
  manager->accuracyDelegate()->accuracyChanged();
  drainMainQueue();
  EXPECT_TRUE(screen->createButton()->isVisible());
  window.close();
  EXPECT_FALSE(screen->createButton()->isVisible());
}

TEST_F(NewCameraViewControllerTest, ALongPressOnTheCreateButtonMakesAnObjectOfTheNextFrameAndFocusesIt) {
  const auto pictureMat = TestPictures::pictureMatrix(9);
  TestPictures::Placement placement;
  placement.scale = 1.5;
  placement.narrowing = 0;
  addFrame(TestPictures::frame(31, &pictureMat, placement));
  startChain();
  signIn();
  ASSERT_TRUE(waitUntil([&] { return positions->lastCameraView()->headingAccuracy >= 0; }));
  show();
  manager->accuracyDelegate()->accuracyChanged();
  drainMainQueue();
  ASSERT_TRUE(screen->createButton()->isVisible());

  auto* press = screen->createButton()->findChild<LongPressDetector*>();
  ASSERT_NE(press, nullptr);
  // The press is held long enough at once.
  press->timer().setInterval(0);
  QTest::mousePress(screen->createButton(), Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return focusedId().has_value(); }, std::chrono::seconds(20)));
  const auto object = WorldLocalData::shared()->findObject(*focusedId());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->activatorIds().size(), 1u);
  QTest::mouseRelease(screen->createButton(), Qt::LeftButton);
}

}  // namespace

}  // namespace new_camera_view_controller_test
