#include "platform/app/SharedInstance.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "playback/PreviewFixture.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/PhysicalObjectsManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/components/BottomSheetViewController.h"
#include "ui/objects/ObjectsNearByViewController.h"
#include "ui/preview/ChainAudio.h"
#include "ui/preview/HomeWindow.h"

#include <QFile>
#include <QToolButton>

#include <gtest/gtest.h>

namespace home_near_by_test {

namespace {

// One ranging result of the spot beacon with that minor number, near and strong.
QString beaconLine(double time, int minor) {
  return QStringLiteral(R"({"t": %1, "beacons": [{"major": 18247, "minor": %2, "rssi": -50, "proximity": 2, )"
                        R"("accuracy": 1.5}]})")
      .arg(time)
      .arg(minor);
}

// The home as the application shows it, over the real sensing: a sensor script replayed into the device position
// manager and the physical-objects manager, which turn the beacons of two halls into the objects near by.
class HomeNearByTest : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    SharedInstance<AudioDataManager>::replace(audio);
    SettingsManager::shared()->setCurrentLanguageId("en");
    addServerObject("HALL-A", {{"Description", "Hall of clocks"}},
                    {{"BEACON-A", {{"ActivatorType", "location"}, {"BeaconId", "100"}}}});
    addServerObject("HALL-B", {{"Description", "Hall of maps"}},
                    {{"BEACON-B", {{"ActivatorType", "location"}, {"BeaconId", "200"}}}});
    // The visitor walks between the halls: every 20 s into the first, 10 s later into the second, each heard for
    // two rangings.
    QFile script(home.filePath("walk.jsonl"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    for (const int start : {0, 20}) {
      for (const auto& [offset, minor] : {std::pair(0, 100), std::pair(10, 200)}) {
        for (const int second : {0, 1}) script.write((beaconLine(start + offset + second, minor) + "\n").toUtf8());
      }
    }
    script.close();
    sensors = ReplayDeviceSensors::create(script.fileName());
    SharedInstance<DevicePositionManager>::replace(
        DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid));
    SharedInstance<PhysicalObjectsManager>::replace(PhysicalObjectsManager::create());
    shown.open();
  }
  void TearDown() override {
    shown.close();
    SharedInstance<PhysicalObjectsManager>::reset();
    SharedInstance<DevicePositionManager>::reset();
    SharedInstance<AudioDataManager>::reset();
  }

  void walkTo(double time) {
    sensors->deliverUntil(time);
    drainMainQueue();
  }
  QSet<QString> offered() const {
    QSet<QString> ids;
    for (const auto& tile : shown.home->slideUpView()->tiles()) ids.insert(tile.objectId);
    return ids;
  }
  QToolButton* homeButton(const QString& text) const {
    for (auto* button : shown.home->view()->findChildren<QToolButton*>())
      if (button->text() == text) return button;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }

  const Animations::Disabled noAnimations;
  TemporaryHome home;
  std::shared_ptr<ChainAudio> audio = std::make_shared<ChainAudio>();
  std::shared_ptr<ReplayDeviceSensors> sensors;
  HomeWindow shown;
};

}  // namespace

// While another screen covers the home, the beacons' reports go nowhere; back on the home, the sheet offers the
// exhibit of the hall the visitor now stands in, not the one they left, however the home was covered.
TEST_F(HomeNearByTest, BackOnTheHomeTheSheetOffersTheExhibitWhereTheVisitorNowStands) {
  struct Cover {
    const char* name;
    std::function<void()> cover;
    std::function<void()> uncover;
  };
  const std::vector<Cover> covers{
      {"the History, left through the camera screen below it",
       [&] { ASSERT_NE(shown.pressHistory(), nullptr); },
       [&] { shown.leaveHistory(); }},
      {"the settings, left by their back button",
       [&] { homeButton("Settings")->click(); },
       [&] { shown.navigation->navigationBar()->backButton()->click(); }},
  };
  double time = 1;
  for (const auto& c : covers) {
    SCOPED_TRACE(c.name);
    walkTo(time);
    ASSERT_TRUE(waitUntil([&] { return offered() == QSet<QString>{"HALL-A"}; }));
    c.cover();
    drainMainQueue();
    ASSERT_FALSE(shown.home->isVisible());
    walkTo(time + 10);
    c.uncover();
    drainMainQueue();
    ASSERT_TRUE(shown.home->isVisible());
    EXPECT_TRUE(waitUntil([&] { return offered() == QSet<QString>{"HALL-B"}; })) << "the hall of now is offered";
    EXPECT_NE(shown.home->dragSheet()->selectedState()->height(DragSheetState::screenHeight()), 0)
        << "the sheet is open for it";
    time += 20;
  }
}

}  // namespace home_near_by_test
