/*
 * Replays scripts of timed sensor readings, one JSON object per line, and checks what reaches the
 * delegate, the motion handler and the state getters. The fixture writes the script to a temporary
 * directory and connects a recording delegate; a test then starts the services it needs and moves
 * the clock with deliverUntil, or leaves that to play. Readings go only to services that run when
 * the clock passes them, so the order of starting and delivering decides the outcome.
 */
#include "platform/RecordingSensorsDelegate.h"
#include "platform/app/MainQueue.h"
#include "platform/app/OperationQueue.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace replay_device_sensors_test {

namespace {

const char* const locationAt1 = R"({"t": 1, "location": {"latitude": 48.2, "longitude": 16.37}})";

class ReplayDeviceSensorsTest : public ::testing::Test {
 protected:
  // Writes the lines as the script and opens it with the delegate already set, so a test only has
  // to start services. The file is closed before the sensors are created, which puts the whole
  // script on disk by then.
  std::shared_ptr<ReplayDeviceSensors> replay(const QStringList& lines) {
    const QString path = dir.filePath(QStringLiteral("sensors.jsonl"));
    QFile file(path);
    // An ASSERT would not compile here, because it returns without a value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(lines.join(QLatin1Char('\n')).toUtf8());
    file.close();
    auto sensors = ReplayDeviceSensors::create(path);
    sensors->setDelegate(delegate);
    return sensors;
  }

  QTemporaryDir dir;
  std::shared_ptr<RecordingSensorsDelegate> delegate = std::make_shared<RecordingSensorsDelegate>();
};

TEST_F(ReplayDeviceSensorsTest, UnreadableLinesAreLoggedAndSkipped) {
  // A rejected line with a part of the message that should be logged for it.
  struct Case {
    QString line;
    QString reason;
  };
  const std::vector<Case> cases = {
      {"not json", ""},
      {"[1, 2]", "not an object"},
      {R"({"location": {"latitude": 1, "longitude": 2}})", "\"t\" is not a number"},
      {R"({"t": -1, "proximity": true})", "\"t\" is negative"},
      {R"({"t": 1, "temperature": 20})", "no reading"},
      {R"({"t": 1, "location": {"latitude": "48", "longitude": 16}})", "\"latitude\" is not a number"},
      {R"({"t": 1, "location": {"latitude": 91, "longitude": 16}})", "no place on earth"},
      {R"({"t": 1, "location": [48, 16]})", "\"location\" is not an object"},
      {R"({"t": 1, "heading": {"headingAccuracy": 5}})", "\"trueHeading\" is not a number"},
      {R"({"t": 1, "attitude": [1, 0, 0, 0, 1, 0, 0, 0]})", "\"attitude\" is not an array of 9 numbers"},
      {R"({"t": 1, "attitude": [1, 0, 0, 0, 1, 0, 0, 0, "1"]})", "\"attitude\" is not an array of 9 numbers"},
      {R"({"t": 1, "beacons": {"minor": 1}})", "\"beacons\" is not an array"},
      {R"({"t": 1, "beacons": [{"major": 70000, "minor": 1, "rssi": -50, "proximity": 1, "accuracy": 1}]})",
       "\"major\" is not a whole number from 0 to 65535"},
      {R"({"t": 1, "beacons": [{"major": 1, "minor": 1.5, "rssi": -50, "proximity": 1, "accuracy": 1}]})",
       "\"minor\" is not a whole number"},
      {R"({"t": 1, "beacons": [{"major": 1, "minor": 1, "rssi": -50, "proximity": 4, "accuracy": 1}]})",
       "\"proximity\" is not a whole number from 0 to 3"},
      {R"({"t": 1, "beacons": [{"major": 1, "minor": 1, "rssi": -50, "proximity": 1}]})",
       "\"accuracy\" is not a number"},
      {R"({"t": 1, "proximity": "yes"})", "\"proximity\" is not true or false"},
  };
  QStringList lines{locationAt1, ""};
  for (const auto& c : cases) lines << c.line;
  // A good line after all the bad ones shows that reading goes on to the end; with the first it
  // makes the two readings counted below.
  lines << R"({"t": 2, "proximity": true})";

  LogCapture log;
  const auto sensors = replay(lines);
  EXPECT_EQ(sensors->readingCount(), 2u);
  // The loop below takes one logged line per case by index, so it must not start when the numbers
  // differ.
  ASSERT_EQ(log.lines().size(), static_cast<qsizetype>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].line.toStdString());
    const QString logged = log.lines()[static_cast<qsizetype>(i)];
    EXPECT_TRUE(logged.startsWith(QStringLiteral("Sensor script sensors.jsonl line %1 skipped: ").arg(i + 3)))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(cases[i].reason)) << logged.toStdString();
  }
}

TEST_F(ReplayDeviceSensorsTest, ReadingsArriveInTimeOrderUpToTheGivenTime) {
  // The script lists its times as 2, 1 and 1.5, so delivering them in file order would fail the
  // checks below.
  const auto sensors = replay({
      R"({"t": 2, "location": {"latitude": 2, "longitude": 20, "altitude": 300, )"
      R"("horizontalAccuracy": 4, "verticalAccuracy": 6}})",
      R"({"t": 1, "location": {"latitude": 1, "longitude": 10}})",
      R"({"t": 1.5, "beacons": [{"major": 18247, "minor": 3, "rssi": -61, "proximity": 2, "accuracy": 1.25}]})",
  });
  sensors->startUpdatingLocation();
  sensors->startRangingBeacons({QUuid::createUuid(), 18247, QStringLiteral("SpotBeacon")});

  // The limit is inclusive: the beacons at exactly 1.5 arrive with the location at 1, while the
  // location at 2 has to wait.
  sensors->deliverUntil(1.5);
  EXPECT_EQ(sensors->currentTime(), 1.5);
  ASSERT_EQ(delegate->locations.size(), 1u);
  EXPECT_EQ(delegate->locations[0].latitude, 1);
  EXPECT_EQ(delegate->locations[0].altitude, 0) << "a missing altitude is sea level";
  EXPECT_EQ(delegate->locations[0].horizontalAccuracy, -1) << "a missing accuracy is unknown";
  ASSERT_EQ(delegate->rangingResults.size(), 1u);
  ASSERT_EQ(delegate->rangingResults[0].size(), 1u);
  const BeaconReading beacon = delegate->rangingResults[0][0];
  EXPECT_EQ(beacon.major, 18247);
  EXPECT_EQ(beacon.minor, 3);
  EXPECT_EQ(beacon.rssi, -61);
  EXPECT_EQ(beacon.proximity, BeaconReading::Proximity::near);
  EXPECT_EQ(beacon.accuracy, 1.25);
  EXPECT_EQ(delegate->regionIdentifiers, std::vector<QString>{QStringLiteral("SpotBeacon")});

  // Only the reading at 2 is added; those already delivered are not repeated.
  sensors->deliverUntil(2);
  ASSERT_EQ(delegate->locations.size(), 2u);
  EXPECT_EQ(delegate->locations[1].longitude, 20);
  EXPECT_EQ(delegate->locations[1].verticalAccuracy, 6);

  // Asking for an earlier time delivers nothing and leaves the clock at 2.
  sensors->deliverUntil(1);
  EXPECT_EQ(sensors->currentTime(), 2) << "the clock never runs back";
  EXPECT_EQ(delegate->locations.size(), 2u);
}

TEST_F(ReplayDeviceSensorsTest, OnlyRunningServicesReport) {
  // The same five kinds of reading come at 1 and again at 2. The first set passes while no service
  // runs, the second while all of them do, so one report of each kind is expected in the end.
  const auto sensors = replay({
      locationAt1,
      R"({"t": 1, "heading": {"trueHeading": 90, "headingAccuracy": 12}})",
      R"({"t": 1, "attitude": [1, 0, 0, 0, 1, 0, 0, 0, 1]})",
      R"({"t": 1, "beacons": []})",
      R"({"t": 1, "proximity": true})",
      R"({"t": 2, "location": {"latitude": 2, "longitude": 20}})",
      R"({"t": 2, "heading": {"trueHeading": 180}})",
      R"({"t": 2, "attitude": [0, 1, 0, -1, 0, 0, 0, 0, 1]})",
      R"({"t": 2, "beacons": []})",
      R"({"t": 2, "proximity": false})",
  });
  // Motion counts as available before it is started, since the script holds attitudes.
  EXPECT_TRUE(sensors->isDeviceMotionAvailable());
  sensors->deliverUntil(1);
  EXPECT_TRUE(delegate->locations.empty());
  EXPECT_TRUE(delegate->rangingResults.empty());
  EXPECT_EQ(delegate->proximityChanges, 0);
  // The script already says true at 1, but the state stays false while monitoring is off.
  EXPECT_FALSE(sensors->proximityState());

  // The motion handler runs on the thread of its queue, so the motions it collects are guarded.
  std::mutex mutex;
  std::vector<DeviceSensors::DeviceMotion> motions;
  std::atomic<bool> onMainThread = false;
  const auto motionQueue = OperationQueue::create();
  sensors->startUpdatingLocation();
  sensors->startRangingBeacons({});
  sensors->startUpdatingHeading();
  sensors->setProximityMonitoringEnabled(true);
  sensors->startDeviceMotionUpdates(motionQueue, true, [&](const DeviceSensors::DeviceMotion& motion) {
    // Once true it stays true, so a single call on the main thread is enough to fail the check.
    onMainThread = onMainThread || MainQueue::isMainThread();
    std::lock_guard lock(mutex);
    motions.push_back(motion);
  });
  // Switching monitoring on reveals the value that passed at 1, without a notification: the one
  // change counted below is the switch to false at 2.
  EXPECT_TRUE(sensors->proximityState()) << "the state read while monitoring";
  // A heading is treated otherwise: the one that passed at 1, before the updates started, is not
  // handed out later.
  EXPECT_FALSE(sensors->heading()) << "no heading arrived while heading updates ran";

  sensors->deliverUntil(2);
  // Motions travel through the queue and have to be waited for; the delegate's reports are
  // complete as soon as deliverUntil returns.
  motionQueue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(delegate->locations.size(), 1u);
  EXPECT_EQ(delegate->rangingResults.size(), 1u);
  EXPECT_EQ(delegate->proximityChanges, 1);
  EXPECT_FALSE(sensors->proximityState());
  ASSERT_TRUE(sensors->heading());
  EXPECT_EQ(sensors->heading()->trueHeading, 180);
  // The second heading gives no accuracy, which reads as -1, as it does for locations.
  EXPECT_EQ(sensors->heading()->headingAccuracy, -1);
  ASSERT_EQ(motions.size(), 1u);
  // The nine numbers fill the matrix row by row: the second, 1, becomes m12 and the fourth, -1,
  // becomes m21.
  EXPECT_EQ(motions[0].attitude.m12, 1);
  EXPECT_EQ(motions[0].attitude.m21, -1);
  EXPECT_TRUE(motions[0].isMagneticNorthReference);
  EXPECT_FALSE(onMainThread);

  sensors->stopUpdatingHeading();
  sensors->stopDeviceMotionUpdates();
  // Stopping also takes back the last heading, so no stale direction can be read.
  EXPECT_FALSE(sensors->heading());
  EXPECT_FALSE(sensors->isDeviceMotionActive());
}

TEST_F(ReplayDeviceSensorsTest, AMissingScriptReplaysNothing) {
  LogCapture log;
  // Created directly and not through replay, which would write the script first.
  const auto sensors = ReplayDeviceSensors::create(dir.filePath(QStringLiteral("missing.jsonl")));
  sensors->setDelegate(delegate);
  sensors->startUpdatingLocation();
  sensors->deliverUntil(100);
  EXPECT_EQ(sensors->readingCount(), 0u);
  EXPECT_FALSE(sensors->isDeviceMotionAvailable());
  EXPECT_TRUE(delegate->locations.empty());
  ASSERT_EQ(log.lines().size(), 1);
  EXPECT_TRUE(log.lines()[0].startsWith(QStringLiteral("Cannot read the sensor script ")))
      << log.lines()[0].toStdString();
}

TEST_F(ReplayDeviceSensorsTest, PlayReplaysOnItsOwn) {
  const auto sensors = replay({R"({"t": 0.5, "location": {"latitude": 48.2, "longitude": 16.37}})"});
  sensors->startUpdatingLocation();
  // No deliverUntil here: the clock has to advance by itself while waitUntil waits.
  sensors->play(50);
  ASSERT_TRUE(waitUntil([&] { return !delegate->locations.empty(); }));
  // The clock may have moved on between the delivery and this check, so only a lower bound holds.
  EXPECT_GE(sensors->currentTime(), 0.5);
}

}  // namespace

}  // namespace replay_device_sensors_test
