/*
 * Feeds location sensors from a recorded NMEA log and checks the fix they report, then checks that
 * sensors without a usable source stay silent. Reports go to a recording delegate, and the tests
 * wait for a condition or drain the main queue before they look at it.
 */
#include "platform/RecordingSensorsDelegate.h"
#include "platform/location/PositioningDeviceSensors.h"
#include "support/TestSupport.h"

#include <QGeoPositionInfoSource>

#include <gtest/gtest.h>

namespace positioning_device_sensors_test {

namespace {

TEST(PositioningDeviceSensorsTest, ReplaysAnNmeaLog) {
  const auto sensors =
      PositioningDeviceSensors::createFromNmeaFile(fixturePath(QStringLiteral("location/walk.nmea")));
  const auto delegate = std::make_shared<RecordingSensorsDelegate>();
  sensors->setDelegate(delegate);
  sensors->startUpdatingLocation();
  // Set after the updates have started, whereas the next test sets it before, so both orders are
  // exercised.
  sensors->setDesiredAccuracy(DeviceSensors::DesiredAccuracy::nearestTenMeters);

  ASSERT_TRUE(waitUntil([&] { return !delegate->locations.empty(); }));
  const LocationFix& fix = delegate->locations.front();
  // A millionth of a degree of latitude is about 11 cm on the ground.
  EXPECT_NEAR(fix.latitude, 48.2, 1e-6);
  EXPECT_NEAR(fix.longitude, 16.37, 1e-6);
  EXPECT_NEAR(fix.altitude, 180, 1e-6);
  // This shows only that an accuracy was filled in, not which one.
  EXPECT_FALSE(std::isnan(fix.horizontalAccuracy));
  EXPECT_FALSE(std::isnan(fix.verticalAccuracy));
}

TEST(PositioningDeviceSensorsTest, WithoutASourceNothingIsReported) {
  struct Case {
    const char* name;
    // A factory instead of finished sensors, so that they are created inside the loop, after the
    // log capture has begun, and a line logged during creation is counted.
    std::function<std::shared_ptr<PositioningDeviceSensors>()> make;
    int logLines;
  };
  const std::vector<Case> cases = {
      {"no source", [] { return PositioningDeviceSensors::create(nullptr); }, 0},
      {"unreadable NMEA file",
       [] {
         return PositioningDeviceSensors::createFromNmeaFile(
             fixturePath(QStringLiteral("location/missing.nmea")));
       },
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    const auto sensors = c.make();
    const auto delegate = std::make_shared<RecordingSensorsDelegate>();
    sensors->setDelegate(delegate);
    sensors->setDesiredAccuracy(DeviceSensors::DesiredAccuracy::nearestTenMeters);
    sensors->startUpdatingLocation();
    sensors->startUpdatingHeading();
    sensors->setProximityMonitoringEnabled(true);
    // Lets queued work run first, so a report still under way would be seen by the checks below.
    drainMainQueue();
    EXPECT_TRUE(delegate->locations.empty());
    EXPECT_FALSE(sensors->heading());
    EXPECT_FALSE(sensors->isDeviceMotionAvailable());
    EXPECT_FALSE(sensors->proximityState());
    EXPECT_EQ(log.lines().size(), c.logLines);
  }
}

}  // namespace

}  // namespace positioning_device_sensors_test
