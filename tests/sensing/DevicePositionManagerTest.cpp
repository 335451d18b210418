/*
 * Checks how the device position manager turns sensor readings into a camera pose, a map of nearby
 * beacons and a proximity state, and whom it tells. The helpers write readings as JSON lines into
 * a temporary script, which a replay source plays up to a chosen time, so most tests need no real
 * waiting. Locations, beacons and proximity can be checked as soon as deliverUntil returns, while
 * attitudes pass through two queues and have to be waited for. The last tests cover the shared
 * instance and the threads on which a manager is made and ended.
 */
#include "core/AlertQueue.h"
#include "model/ApproxLocation.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/SharedInstance.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "sensing/CameraManager.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionDelegate.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/DeviceProximityDelegate.h"
#include "support/QtWarningCapture.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

namespace device_position_manager_test {

namespace {

using Proximity = BeaconInfo::Proximity;
using BeaconMap = DevicePositionManager::BeaconMap;

// The test of the configured id can tell it from the built-in default only while the two differ.
const QUuid beaconUuid(QStringLiteral("0F4C2A1E-6B3D-4E8A-9C5B-7D2E1F3A4B6C"));
// The manager keeps beacons of this major number only and tells them apart by their minor number.
constexpr int spotMajor = DevicePositionManager::activationBeconMajorNumber;

// Held upright in portrait with the back camera facing north: device x east, y up, z south, as rows in the
// attitude frame (x north, y west, z up).
const RotationMatrix facingNorth{0, -1, 0, 0, 0, 1, -1, 0, 0};
// Lying flat, screen up, top edge to the north: the back camera looks down.
const RotationMatrix lyingFlat{1, 0, 0, 0, 1, 0, 0, 0, 1};

// Makes one reading: an object with its time and a single value. The compact form has no line
// breaks, which matters because the script holds one reading per line.
QString line(double time, const QString& key, const QJsonValue& value) {
  return QString::fromUtf8(
      QJsonDocument(QJsonObject{{QStringLiteral("t"), time}, {key, value}}).toJson(QJsonDocument::Compact));
}

// Altitude and accuracies are fixed; the location test expects exactly 200, 5 and 3 back.
QString locationLine(double time, double latitude, double longitude) {
  return line(time, QStringLiteral("location"),
              QJsonObject{{QStringLiteral("latitude"), latitude},
                          {QStringLiteral("longitude"), longitude},
                          {QStringLiteral("altitude"), 200},
                          {QStringLiteral("horizontalAccuracy"), 5},
                          {QStringLiteral("verticalAccuracy"), 3}});
}

// The accuracy is in degrees here, while the pose holds it in radians. A negative value stands for
// an invalid heading.
QString headingLine(double time, double accuracy) {
  return line(time, QStringLiteral("heading"),
              QJsonObject{{QStringLiteral("trueHeading"), 0}, {QStringLiteral("headingAccuracy"), accuracy}});
}

// Writes the matrix row by row as nine plain numbers.
QString attitudeLine(double time, const RotationMatrix& m) {
  return line(time, QStringLiteral("attitude"),
              QJsonArray{m.m11, m.m12, m.m13, m.m21, m.m22, m.m23, m.m31, m.m32, m.m33});
}

// A beacon as it is written into the script, before the manager filters and merges it.
struct Beacon {
  int major;
  int minor;
  int rssi;
  Proximity proximity;
  double accuracy;
};

// An empty list still gives a line. It stands for a ranging result that found nothing, which
// differs from having no result at all.
QString beaconsLine(double time, const std::vector<Beacon>& beacons) {
  QJsonArray array;
  for (const auto& b : beacons) {
    array.append(QJsonObject{{QStringLiteral("major"), b.major},
                             {QStringLiteral("minor"), b.minor},
                             {QStringLiteral("rssi"), b.rssi},
                             {QStringLiteral("proximity"), static_cast<int>(b.proximity)},
                             {QStringLiteral("accuracy"), b.accuracy}});
  }
  return line(time, QStringLiteral("beacons"), array);
}

QString proximityLine(double time, bool isNear) { return line(time, QStringLiteral("proximity"), isNear); }

// The expected map entry for a scripted beacon. The distance comes with a range from a quarter to
// four times its value, so 2.0 means 0.5 to 8.
BeaconInfo info(int rssi, Proximity proximity, double accuracy) {
  return {rssi, proximity, ApproxNumber(accuracy, 0.25 * accuracy, 4 * accuracy)};
}

// The tolerance only absorbs rounding from the trigonometry; even a single pixel step, about
// 0.0006, is far larger.
void expectNear(const Vector3d& actual, const Vector3d& expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-12);
  EXPECT_NEAR(actual.y, expected.y, 1e-12);
  EXPECT_NEAR(actual.z, expected.z, 1e-12);
}

// Records the calls of the manager. Locations are kept as pointers, so that a test can check that
// the pose and the delegate got the same object.
class RecordingPositionDelegate : public DevicePositionDelegate {
 public:
  void headingChanged() override { ++headingChanges; }
  void locationChanged(const std::shared_ptr<ApproxLocation>& location) override { locations.push_back(location); }
  void beaconsChanged(const BeaconMap& beacons) override { beaconReports.push_back(beacons); }

  int headingChanges = 0;
  std::vector<std::shared_ptr<ApproxLocation>> locations;
  std::vector<BeaconMap> beaconReports;
};

// Keeps the order of the calls, with true for on and false for off.
class RecordingProximityDelegate : public DeviceProximityDelegate {
 public:
  void onProximityOn() override { calls.push_back(true); }
  void onProximityOff() override { calls.push_back(false); }

  std::vector<bool> calls;
};

// Gives each test a scripted camera, and with start() a manager fed from a script. Tests of the
// shared instance write the script themselves and pass its path through the environment.
class DevicePositionManagerTest : public ::testing::Test {
 protected:
  // The pose takes the size of a pixel from the camera, so one has to be in place before readings
  // arrive.
  void SetUp() override { useCamera(ScriptedFrameSource::create()); }
  void TearDown() override { SharedInstance<CameraManager>::reset(); }

  // Replaces the shared camera manager. A null source stands for a device without a camera.
  void useCamera(std::shared_ptr<FrameSource> device) {
    SharedInstance<CameraManager>::replace(CameraManager::create(std::move(device)));
  }

  // Returns the path of the script. The same file is written anew on each call, so tests can start
  // several times with different readings.
  QString writeScript(const QStringList& lines) {
    const QString path = dir.filePath(QStringLiteral("sensors.jsonl"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is closed when the function returns, so the text is on disk before a replay opens
    // it.
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    return path;
  }

  // Replaces sensors and manager with new ones. The delegate is not attached here, because several
  // tests check what happens before or without it.
  void start(const QStringList& lines) {
    sensors = ReplayDeviceSensors::create(writeScript(lines));
    manager = DevicePositionManager::create(sensors, beaconUuid);
  }

  // Device motion travels through the motion queue and then the main queue.
  bool waitForHeadingChanges(int count) {
    // Waits for at least the given number of changes. The drain afterwards lets further changes
    // that are already queued arrive, so a test can then compare the exact count.
    const bool reached = waitUntil([&] { return delegate->headingChanges >= count; });
    drainMainQueue();
    return reached;
  }

  // Declared first and therefore destroyed last, after the sensors and the manager.
  QTemporaryDir dir;
  std::shared_ptr<ReplayDeviceSensors> sensors;
  std::shared_ptr<DevicePositionManager> manager;
  std::shared_ptr<RecordingPositionDelegate> delegate = std::make_shared<RecordingPositionDelegate>();
};

// Checks the settings the manager makes on its own, and that silence from the sensors leads
// neither to a call nor to a changed pose.
TEST_F(DevicePositionManagerTest, ASourceWithoutReadingsLeavesTheDefaults) {
  start({});
  manager->setDelegate(delegate);
  sensors->deliverUntil(10);
  drainMainQueue();

  ASSERT_TRUE(sensors->rangedRegion());
  EXPECT_EQ(sensors->rangedRegion()->proximityUuid, beaconUuid);
  // Written as a number and not through the constant, so a change of the constant shows up here.
  EXPECT_EQ(sensors->rangedRegion()->major, 18247);
  EXPECT_EQ(sensors->rangedRegion()->identifier, QStringLiteral("SpotBeacon"));
  EXPECT_EQ(sensors->desiredAccuracy(), DeviceSensors::DesiredAccuracy::nearestTenMeters);
  EXPECT_EQ(sensors->deviceMotionUpdateInterval(), 1.0);
  EXPECT_TRUE(sensors->isUpdatingHeading());
  EXPECT_FALSE(sensors->isDeviceMotionActive()) << "a script without attitudes has no device motion";

  // Compares the content with a default pose, not the pointers.
  EXPECT_EQ(*manager->lastCameraView(), *CameraViewInfo::create());
  EXPECT_TRUE(manager->activeBeacons().empty());
  EXPECT_FALSE(manager->currentStrongnesSpotBeaconNumber());
  EXPECT_FALSE(manager->isProximityOn());
  EXPECT_EQ(delegate->headingChanges, 0);
  EXPECT_TRUE(delegate->locations.empty());
  EXPECT_TRUE(delegate->beaconReports.empty());
}

// Each requester has one wish, and a new one replaces its old one. Any wish raises the location
// accuracy, and a wish for motion shortens the interval from 1 s to 0.01 s.
TEST_F(DevicePositionManagerTest, AccuracyRequestsApplyTheUnionOfAllWishes) {
  using Accuracy = DeviceSensors::DesiredAccuracy;
  struct Step {
    QString requester;
    bool location;
    bool motion;
    Accuracy accuracy;
    double interval;
  };
  // CameraPreview asks twice and withdraws once, and that is enough: requests are not counted.
  // When PreviewView withdraws before that, nothing changes, because CameraPreview still wants
  // both.
  const std::vector<Step> steps = {
      {"PreviewView", true, false, Accuracy::bestForNavigation, 1.0},
      {"CameraPreview", true, true, Accuracy::bestForNavigation, 0.01},
      {"CameraPreview", true, true, Accuracy::bestForNavigation, 0.01},
      {"PreviewView", false, false, Accuracy::bestForNavigation, 0.01},
      {"CameraPreview", false, false, Accuracy::nearestTenMeters, 1.0},
      {"ActivatorListEditor", true, false, Accuracy::bestForNavigation, 1.0},
      {"ActivatorListEditor", false, false, Accuracy::nearestTenMeters, 1.0},
  };
  start({});
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    manager->setAccuracyRequest(steps[i].requester, steps[i].location, steps[i].motion);
    EXPECT_EQ(sensors->desiredAccuracy(), steps[i].accuracy);
    EXPECT_EQ(sensors->deviceMotionUpdateInterval(), steps[i].interval);
  }
}

// Setting a delegate several times does not add up either: a single null switches heading and
// motion off again.
TEST_F(DevicePositionManagerTest, TheDelegateSwitchesHeadingAndDeviceMotion) {
  start({attitudeLine(1, facingNorth)});
  EXPECT_FALSE(sensors->isUpdatingHeading());
  EXPECT_FALSE(sensors->isDeviceMotionActive());

  manager->setDelegate(delegate);
  manager->setDelegate(std::make_shared<RecordingPositionDelegate>());
  manager->setDelegate(delegate);
  EXPECT_TRUE(sensors->isUpdatingHeading());
  EXPECT_TRUE(sensors->isDeviceMotionActive());

  manager->setDelegate(nullptr);
  EXPECT_FALSE(sensors->isUpdatingHeading());
  EXPECT_FALSE(sensors->isDeviceMotionActive());
  // The attitude is due at time 1, after the delegate has gone, and must leave the default pose
  // alone.
  sensors->deliverUntil(2);
  drainMainQueue();
  EXPECT_EQ(*manager->lastCameraView(), *CameraViewInfo::create()) << "no pose without a delegate";
}

// The pose's axes are x to the east, y to the north and z up. The first attitude therefore gives
// an optical axis of (0, 1, 0), and the last one, with the camera looking down, (0, 0, -1).
TEST_F(DevicePositionManagerTest, PoseFromAttitudeHeadingAndLocation) {
  start({locationLine(0, 48.2, 16.37), headingLine(0, 10), attitudeLine(1, facingNorth), attitudeLine(2, facingNorth),
         attitudeLine(3, lyingFlat)});
  manager->setDelegate(delegate);
  sensors->deliverUntil(1);
  ASSERT_TRUE(waitForHeadingChanges(1));

  const auto pose = manager->lastCameraView();
  // The step from one pixel to the next at distance 1, for an opening angle of 60 degrees over the
  // 1920 pixels of the long side: 2 * tan(30 degrees) / 1920, about 0.0006. Picture rows count
  // downwards, hence the minus sign on the y axis below.
  const double u = 2 * std::tan(std::numbers::pi / 6) / 1920;
  expectNear(pose->opticalAxis, Vector3d(0, 1, 0));
  expectNear(pose->pixelXAxis, Vector3d(u, 0, 0));
  expectNear(pose->pixelYAxis, Vector3d(0, 0, -u));
  EXPECT_DOUBLE_EQ(pose->headingAccuracy, 10 * std::numbers::pi / 180);
  ASSERT_TRUE(pose->location);
  // The pose holds the very object that the delegate received.
  EXPECT_EQ(pose->location, delegate->locations.at(0));
  EXPECT_FALSE(pose->focusedDistance);
  // The centre pixel looks north; a pixel to the right looks a little to the east.
  expectNear(*pose->rayDirection(540, 960), Vector3d(0, 1, 0));
  EXPECT_GT(pose->rayDirection(640, 960)->x, 0.0);

  // The same attitude gives an equal pose, which is dropped.
  sensors->deliverUntil(3);
  ASSERT_TRUE(waitForHeadingChanges(2));
  EXPECT_EQ(delegate->headingChanges, 2);
  expectNear(manager->lastCameraView()->opticalAxis, Vector3d(0, 0, -1));
  // With the identity matrix the device's x axis lies on the x axis of the attitude frame, which
  // is north, so a step to the right in the picture goes along y.
  expectNear(manager->lastCameraView()->pixelXAxis, Vector3d(0, u, 0));
}

// A missing heading and one with a negative accuracy end alike, with a heading accuracy of -1.
// Without a camera a pixel step of 0.001 is used, and the pose is still delivered.
TEST_F(DevicePositionManagerTest, WithoutCameraOrCompassThePoseHasDefaults) {
  struct Case {
    const char* name;
    QStringList headingLines;
  };
  const std::vector<Case> cases = {
      {"no heading", {}},
      {"invalid heading", {headingLine(0, -1)}},
  };
  useCamera(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new recorder for each case, because the wait below counts from zero.
    delegate = std::make_shared<RecordingPositionDelegate>();
    start(c.headingLines + QStringList{attitudeLine(1, facingNorth)});
    manager->setDelegate(delegate);
    sensors->deliverUntil(1);
    ASSERT_TRUE(waitForHeadingChanges(1));
    const auto pose = manager->lastCameraView();
    EXPECT_EQ(pose->headingAccuracy, -1.0);
    expectNear(pose->pixelXAxis, Vector3d(0.001, 0, 0));
    EXPECT_FALSE(pose->location);
  }
}

// A new location leads to a new pose object instead of a change in the old one, so a pose can be
// kept without copying. The delegate hears of the location but not of a heading change.
TEST_F(DevicePositionManagerTest, ALocationReplacesThePoseAndReachesTheDelegate) {
  start({locationLine(1, 48.2, 16.37)});
  manager->setDelegate(delegate);
  // Taken before the reading, to show afterwards that it has stayed without a location.
  const auto before = manager->lastCameraView();
  sensors->deliverUntil(1);

  const auto after = manager->lastCameraView();
  EXPECT_NE(before, after);
  EXPECT_FALSE(before->location) << "a pose handed out earlier never changes";
  ASSERT_TRUE(after->location);
  EXPECT_DOUBLE_EQ(after->location->latitude, 48.2);
  EXPECT_DOUBLE_EQ(after->location->longitude, 16.37);
  EXPECT_DOUBLE_EQ(after->location->altitude, 200);
  EXPECT_DOUBLE_EQ(after->location->horizontalAccuracy, 5);
  EXPECT_DOUBLE_EQ(after->location->verticalAccuracy, 3);
  ASSERT_EQ(delegate->locations.size(), 1u);
  EXPECT_EQ(delegate->locations[0], after->location);
  EXPECT_EQ(delegate->headingChanges, 0);
}

// The strongest beacon is looked for only among the immediate ones of the latest result. In the
// second case 7 has the best signal with -30 but is merely near, and 5 and 6 are equal at -60, so
// the first of them, 5, is chosen.
TEST_F(DevicePositionManagerTest, RangingKeepsKnownSpotBeaconsAndFindsTheStrongestImmediateOne) {
  struct Case {
    const char* name;
    std::vector<Beacon> beacons;
    // The minor number of the expected beacon, or nothing when none qualifies.
    std::optional<int> strongest;
  };
  const std::vector<Case> cases = {
      {"other major and unknown class left out",
       {{1, 1, -50, Proximity::immediate, 0.1},
        {spotMajor, 2, -40, Proximity::unknown, 0.1},
        {spotMajor, 3, -70, Proximity::near, 1.0}},
       {}},
      {"strongest immediate, first of equals",
       {{spotMajor, 4, -80, Proximity::immediate, 0.2},
        {spotMajor, 5, -60, Proximity::immediate, 0.2},
        {spotMajor, 6, -60, Proximity::immediate, 0.2},
        {spotMajor, 7, -30, Proximity::near, 0.2}},
       5},
      {"no spot beacons clear the strongest", {{1, 1, -50, Proximity::immediate, 0.1}}, {}},
      {"a signal of -100 is not strong", {{spotMajor, 8, -100, Proximity::immediate, 0.1}}, {}},
      {"just above -100", {{spotMajor, 8, -99, Proximity::immediate, 0.1}}, 8},
      {"an empty result clears the strongest", {}, {}},
  };
  QStringList lines;
  // Case i is scripted for time i, so each pass of the loop below delivers exactly one ranging
  // result.
  for (size_t i = 0; i < cases.size(); ++i) lines << beaconsLine(static_cast<double>(i), cases[i].beacons);
  start(lines);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    sensors->deliverUntil(static_cast<double>(i));
    EXPECT_EQ(manager->currentStrongnesSpotBeaconNumber(), cases[i].strongest);
    // Only the first case can be compared alone, since the map also holds results of the last
    // three seconds and the later cases would mix. Beacon 3 remains: 1 has another major number
    // and 2 has an unknown class.
    if (i == 0) {
      EXPECT_EQ(manager->activeBeacons(), (BeaconMap{{3, info(-70, Proximity::near, 1.0)}}));
    }
  }
}

// Follows one beacon through two results, at 0 s and 2 s, and checks at each time the merged
// values and how often the delegate has been told.
TEST_F(DevicePositionManagerTest, BeaconsAreMergedPerNumberOverTheLastThreeSeconds) {
  struct Step {
    double time;
    BeaconMap active;
    // The total of reports so far; it stays the same when the merged map did not change.
    size_t reports;
  };
  const std::vector<Step> steps = {
      {0, {{5, info(-60, Proximity::near, 2.0)}}, 1},
      // The stronger signal, the farther class and the smaller distances.
      {2, {{5, info(-60, Proximity::far, 1.0)}}, 2},
      // The first result is exactly 3 s old and still counts: nothing changed, nobody is told.
      {3, {{5, info(-60, Proximity::far, 1.0)}}, 2},
      // Only the second counts: the same numbers, but the signal changed.
      {4, {{5, info(-70, Proximity::far, 1.0)}}, 3},
      {5.5, {}, 4},
  };
  // The locations carry no beacons. Their arrival makes the manager look at the age of the results
  // again, at 3, 4 and 5.5 s. At 5.5 s the second result is 3.5 s old and the map becomes empty.
  start({beaconsLine(0, {{spotMajor, 5, -60, Proximity::near, 2.0}}),
         beaconsLine(2, {{spotMajor, 5, -70, Proximity::far, 1.0}}), locationLine(3, 48.2, 16.37),
         locationLine(4, 48.2, 16.37), locationLine(5.5, 48.2, 16.37)});
  manager->setDelegate(delegate);
  for (const auto& step : steps) {
    SCOPED_TRACE(step.time);
    sensors->deliverUntil(step.time);
    EXPECT_EQ(manager->activeBeacons(), step.active);
    // Has to stop the test on a mismatch, because back() must not be called on an empty list.
    ASSERT_EQ(delegate->beaconReports.size(), step.reports);
    EXPECT_EQ(delegate->beaconReports.back(), step.active);
  }
}

// When no reading arrives, nothing but the timer can remove an old beacon.
TEST_F(DevicePositionManagerTest, TheBeaconTimerAgesOutBeaconsWithoutNewReadings) {
  start({beaconsLine(0, {{spotMajor, 5, -60, Proximity::near, 2.0}})});
  manager->setDelegate(delegate);
  manager->setDelegate(delegate);
  // The result is now 3.5 s old and past the limit of 3 s, but no later reading has made the
  // manager look, so the beacon is still there.
  sensors->deliverUntil(3.5);
  ASSERT_EQ(manager->activeBeacons().size(), 1u);

  // The wait runs the event loop, in which the timer fires. The delegate gets a second report,
  // with the empty map.
  ASSERT_TRUE(waitUntil([&] { return manager->activeBeacons().empty(); }));
  ASSERT_EQ(delegate->beaconReports.size(), 2u);
  EXPECT_TRUE(delegate->beaconReports[1].empty());
}

// The delegate is set twice and removed once. A second timer started by the repeated call would
// survive and empty the map.
TEST_F(DevicePositionManagerTest, WithoutADelegateNoTimerRuns) {
  start({beaconsLine(0, {{spotMajor, 5, -60, Proximity::near, 2.0}})});
  manager->setDelegate(delegate);
  manager->setDelegate(delegate);
  manager->setDelegate(nullptr);
  // The beacon is 5 s old by now, so a running timer would drop it at its next turn. The result is
  // still stored without a delegate, but nobody is told.
  sensors->deliverUntil(5);
  // Longer than one timer period.
  EXPECT_FALSE(waitUntil([&] { return manager->activeBeacons().empty(); }, std::chrono::milliseconds(1500)));
  EXPECT_TRUE(delegate->beaconReports.empty());
}

// Monitoring is switched on and off together with the delegate, and a state is passed on only when
// it differs from the last one.
TEST_F(DevicePositionManagerTest, TheProximityDelegateHearsOnlyChanges) {
  start({proximityLine(1, true), proximityLine(2, false), proximityLine(3, true), proximityLine(4, false)});
  const auto listener = std::make_shared<RecordingProximityDelegate>();
  manager->setProximityDelegate(listener);
  EXPECT_TRUE(sensors->isProximityMonitoringEnabled());

  sensors->deliverUntil(1);
  // Neither a repeated notification with the same state nor setting the same listener again leads
  // to another call.
  manager->proximityStateChanged();
  manager->setProximityDelegate(listener);
  EXPECT_EQ(listener->calls, std::vector<bool>{true});

  sensors->deliverUntil(3);
  EXPECT_EQ(listener->calls, (std::vector<bool>{true, false, true}));

  manager->setProximityDelegate(nullptr);
  EXPECT_FALSE(sensors->isProximityMonitoringEnabled());
  // The sensor goes off at time 4, but monitoring has ended, so neither the listener nor the
  // stored state follows.
  sensors->deliverUntil(4);
  EXPECT_EQ(listener->calls, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(manager->isProximityOn()) << "the last state seen is kept";
}

// Being undecided or allowed raises no alert. Denied and restricted share one alert id, so the
// second refusal adds nothing to the queue.
TEST_F(DevicePositionManagerTest, RefusedLocationAccessQueuesOneAlert) {
  using Status = DeviceSensors::AuthorizationStatus;
  start({});
  for (const Status status : {Status::notDetermined, Status::authorized}) manager->didChangeAuthorizationStatus(status);
  EXPECT_FALSE(AlertQueue::sequenced().isPending(QStringLiteral("AllowLocation")));

  manager->didChangeAuthorizationStatus(Status::denied);
  manager->didChangeAuthorizationStatus(Status::restricted);
  EXPECT_TRUE(AlertQueue::sequenced().isPending(QStringLiteral("AllowLocation")));
  // The alert may still be waiting or already be the current one, so both places are counted.
  EXPECT_EQ(AlertQueue::sequenced().count() + (AlertQueue::sequenced().currentId() ? 1u : 0u), 1u);
}

// The configured text may be in upper case and without braces. A missing value falls back to the
// default silently, whereas text that is not a UUID falls back with a log entry.
TEST_F(DevicePositionManagerTest, TheSpotBeaconUuidComesFromTheDefaults) {
  struct Case {
    const char* name;
    std::optional<QString> configured;
    QUuid ranged;
    bool logged;
  };
  const std::vector<Case> cases = {
      {"configured", beaconUuid.toString(QUuid::WithoutBraces).toUpper(), beaconUuid, false},
      {"not configured", {}, DevicePositionManager::defaultSpotBeaconUuid, false},
      {"not a UUID", QStringLiteral("spot"), DevicePositionManager::defaultSpotBeaconUuid, true},
  };
  // The shared manager builds its own sensors, and this variable makes it use the empty script.
  qputenv("GUIDE_SENSOR_SCRIPT", writeScript({}).toUtf8());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    if (c.configured)
      DefaultsStore::shared()->setValue(DevicePositionManager::spotBeaconUuidKey, *c.configured);
    else
      DefaultsStore::shared()->removeValue(DevicePositionManager::spotBeaconUuidKey);
    // The id is read when the manager is made, so the old instance has to go before the new
    // setting counts.
    SharedInstance<DevicePositionManager>::reset();
    EXPECT_EQ(DevicePositionManager::shared()->beaconId(), c.ranged);
    EXPECT_EQ(!log.lines().isEmpty(), c.logged) << log.lines().join(QLatin1Char('\n')).toStdString();
  }
  SharedInstance<DevicePositionManager>::reset();
  qunsetenv("GUIDE_SENSOR_SCRIPT");
}

// The first request comes from a second thread, yet the manager must be made on the main thread,
// where its timers can run.
TEST_F(DevicePositionManagerTest, FirstAskedForOnAnotherThreadItIsMadeWhereItsSourcesRun) {
  qputenv("GUIDE_SENSOR_SCRIPT", writeScript({locationLine(0, 48.2, 16.37)}).toUtf8());
  SharedInstance<DevicePositionManager>::reset();
  std::shared_ptr<DevicePositionManager> made;
  std::atomic<bool> returned = false;

  std::thread captureQueue([&] {
    made = DevicePositionManager::shared();
    returned = true;
  });
  // The main thread has to keep its event loop running here. Joining straight away would block it
  // while the other thread waits for the manager to be made there.
  const bool answered = waitUntil([&] { return returned.load(); });
  captureQueue.join();

  // Read only after the join, which makes the pointer written by the other thread visible here.
  ASSERT_TRUE(answered);
  ASSERT_TRUE(made);
  EXPECT_EQ(DevicePositionManager::shared(), made);
  // The replay runs on a timer, and a timer fires only on a thread with an event loop.
  EXPECT_TRUE(waitUntil([&] { return made->lastCameraView()->location != nullptr; }));
  SharedInstance<DevicePositionManager>::reset();
  qunsetenv("GUIDE_SENSOR_SCRIPT");
}

// The capture queue holds the manager while it searches a frame. When the main thread let go of it meanwhile, the
// manager still ends on the main thread, with its beacon timer and the replay's timer: ended on the capture queue,
// they would stay registered with the main thread's loop and fire on the freed manager.
TEST_F(DevicePositionManagerTest, LetGoOfLastOnTheCaptureQueueItEndsOnTheMainThread) {
  // The reading at 600 s keeps the replay from finishing, so its timer is still active when the
  // manager ends.
  start({beaconsLine(0, {{spotMajor, 5, -60, Proximity::near, 2.0}}), locationLine(600, 48.2, 16.37)});
  manager->setDelegate(delegate);
  sensors->play();
  // The test gives up its own reference, so the manager alone keeps the replay alive. The weak
  // pointer then shows when the manager has ended.
  const std::weak_ptr<ReplayDeviceSensors> replay = std::exchange(sensors, nullptr);
  // Qt prints a warning when a timer is stopped from another thread, so the capture has to begin
  // before the thread does.
  const QtWarningCapture warnings;

  // The lambda takes over the last reference and drops it on the second thread. It is mutable
  // because reset() changes the captured pointer.
  std::thread captureQueue([held = std::exchange(manager, nullptr)]() mutable { held.reset(); });
  captureQueue.join();
  // The main loop has not run since the thread dropped its reference, so the replay must still
  // exist. The wait below runs the loop and lets the manager end there.
  EXPECT_FALSE(replay.expired()) << "ended on the capture queue";
  EXPECT_TRUE(waitUntil([&] { return replay.expired(); }));
  EXPECT_EQ(warnings.lines(), QStringList());
}

}  // namespace

}  // namespace device_position_manager_test
