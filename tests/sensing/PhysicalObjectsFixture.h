/*
 * Sets up a world in which tests drive a physical objects manager by hand. SetUp registers the
 * camera, the device positions and the manager as shared instances; tests then add server objects,
 * move the device or range beacons, and read the effects from the manager or from the counting
 * classes. Device input goes straight into the position manager's callbacks, and time passes when
 * a test changes it. Signing in is a separate step, so tests can also run without a user.
 */
#pragma once

#include "model/ActivatorData.h"
#include "model/AcquisitionInfo.h"
#include "model/ApproxLocation.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "playback/MainPreviewManager.h"
#include "sensing/CameraManager.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/NearObjectsDelegate.h"
#include "sensing/PhysicalObjectsManager.h"
#include "sensing/TestPictures.h"
#include "server/DownloadsManager.h"
#include "server/GeodesicDistance.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

// A manager that counts its rebuilds.
class CountingPhysicalObjectsManager : public PhysicalObjectsManager {
 public:
  static std::shared_ptr<CountingPhysicalObjectsManager> create() {
    auto manager = std::shared_ptr<CountingPhysicalObjectsManager>(new CountingPhysicalObjectsManager());
    // Called on the finished object: a virtual call made while the base constructor runs would not
    // reach the override below and would go uncounted.
    manager->connectSources();
    return manager;
  }
  void refreshActivators() override {
    // Counted before the rebuild starts, so code that runs during the rebuild already sees the new
    // number.
    ++refreshCount;
    PhysicalObjectsManager::refreshActivators();
  }
  int refreshCount = 0;
};

// Counts the notifications it receives. Nothing resets the counters, so a test that needs the
// effect of one step compares the values before and after it.
class RecordingNearObjectsDelegate : public NearObjectsDelegate {
 public:
  void nearObjectsChanged() override { ++nearObjectsChanges; }
  void updateControls() override { ++controlUpdates; }
  int nearObjectsChanges = 0;
  int controlUpdates = 0;
};

// A camera without a device (frame 1080 x 1920), device positions driven by the test, both worlds empty but for
// the public user groups "" and "G1", a manager whose clock the test sets, and the user "U1" who may create in "G1".
class PhysicalObjectsFixture : public ::testing::Test {
 public:
  static inline const QString groupId = QStringLiteral("G1");
  static inline const QString userId = QStringLiteral("U1");
  // The places used: the origin of the tests' coordinates.
  static constexpr double originLatitude = 48.2;
  static constexpr double originLongitude = 16.37;

  // An "ObjectCoords" area around the origin.
  static QString areaTag(double radius) {
    // A radius of 25 gives "lat:48.200000,lon:16.370000,rad:25.000000". QString::arg writes the
    // decimal point whatever the default locale, so the commas stay plain separators.
    return QStringLiteral("lat:%1,lon:%2,rad:%3")
        .arg(originLatitude, 0, 'f', 6)
        .arg(originLongitude, 0, 'f', 6)
        .arg(radius, 0, 'f', 6);
  }

 protected:
  // The order matters: camera, positions and groups are in place before the manager is created,
  // because create() connects it to its sources at once.
  void SetUp() override {
    SharedInstance<CameraManager>::replace(CameraManager::create(nullptr));
    sensors = ReplayDeviceSensors::create(home.filePath("no-script.jsonl"));
    positions = DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid);
    SharedInstance<DevicePositionManager>::replace(positions);
    for (const auto& id : {UserGroupData::noGroupId, groupId}) {
      const auto group = UserGroupServerData::initWithGroupId(id);
      group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
      WorldServerData::shared()->groups()->insert(group);
    }
    manager = CountingPhysicalObjectsManager::create();
    // The lambda reads clockTime anew at each call, so a test moves the manager's time by
    // assigning to that field.
    manager->setClock([this] { return clockTime; });
    SharedInstance<PhysicalObjectsManager>::replace(manager);
  }

  // The manager is released before the positions, the reverse of SetUp. The fixture's own pointers
  // keep both objects alive until its members are destroyed.
  void TearDown() override {
    SharedInstance<PhysicalObjectsManager>::reset();
    SharedInstance<DevicePositionManager>::reset();
  }

  static void signIn() {
    const auto user = SettingsManager::shared()->userData();
    user->setUserId(userId);
    // Sets the whole map of rights, so a test that needs a further right has to list "create"
    // again along with it.
    user->setGroupRights({{groupId, UserData::RightData({QStringLiteral("create")})}});
  }

  // Latitude of the point that many metres north of the origin.
  static double latitudeNorth(double metres) {
    // Measures how long a thousandth of a degree is at the origin and scales it linearly, which is
    // accurate enough for short distances. At about 111.2 m per thousandth, 50 m north gives
    // roughly 48.20045; negative metres lead south.
    const double metresPerMilliDegree =
        GeodesicDistance::metres(originLatitude, originLongitude, originLatitude + 0.001, originLongitude);
    return originLatitude + metres / metresPerMilliDegree * 0.001;
  }

  // The device stands that far north of the origin.
  void moveDevice(double metresNorth, double accuracy) {
    // The longitude stays that of the origin, so the distance from it is the absolute value of
    // metresNorth.
    LocationFix fix;
    fix.latitude = latitudeNorth(metresNorth);
    fix.longitude = originLongitude;
    fix.horizontalAccuracy = accuracy;
    fix.verticalAccuracy = 5;
    positions->didUpdateLocations({fix});
  }

  // One ranging result that replaces the earlier ones: the sensors' clock moves past their lifetime first.
  void rangeBeacons(const std::vector<std::pair<int, int>>& numbersAndSignals,
                    BeaconInfo::Proximity proximity = BeaconInfo::Proximity::near) {
    // The time only grows, 10 on the first call and 20 on the second, so each call outdates the
    // one before. An empty list still moves the clock and reports that no beacon is in range.
    beaconTime += 10;
    sensors->deliverUntil(beaconTime);
    std::vector<BeaconReading> readings;
    for (const auto& [number, rssi] : numbersAndSignals) {
      BeaconReading reading;
      reading.major = DevicePositionManager::activationBeconMajorNumber;
      // Numbers have to lie between 0 and 65535; the cast would turn 65536 into 0 and so name a
      // different beacon.
      reading.minor = static_cast<quint16>(number);
      reading.rssi = rssi;
      reading.proximity = proximity;
      reading.accuracy = 2;
      readings.push_back(reading);
    }
    positions->didRangeBeacons(readings, {});
  }

  // An empty acquisitionData means the activator has none: addServerObject then leaves the key out
  // instead of writing an empty object.
  struct ActivatorEntry {
    QString activatorId;
    QJsonObject tags;
    QJsonObject acquisitionData = {};
  };

  static std::shared_ptr<ObjectServerData> addServerObject(const QString& objectId, QJsonObject tags,
                                                           const std::vector<ActivatorEntry>& activators) {
    // The object is built as JSON and decoded as if read from a file, so tests go through the real
    // decoding. Activators are keyed by id, so a repeated id replaces the earlier entry.
    QJsonObject activatorsJson;
    for (const auto& entry : activators) {
      QJsonObject json{{"activatorId", entry.activatorId}, {"creationTime", 1000}, {"rank", QJsonValue()}};
      json["tags"] = entry.tags;
      if (!entry.acquisitionData.isEmpty()) json["acquisitionData"] = entry.acquisitionData;
      activatorsJson[entry.activatorId] = json;
    }
    // Objects belong to "G1" unless the caller names a group, which may also be the empty one. The
    // tags are taken by value so that this addition stays local.
    if (!tags.contains("UserGroupId")) tags["UserGroupId"] = groupId;
    const QJsonObject json{{"objectId", objectId},         {"serverRevision", 1}, {"creationTime", 1000},
                           {"rank", QJsonValue()},         {"tags", tags},        {"activators", activatorsJson},
                           {"mediaEntries", QJsonObject()}};
    auto object = ObjectServerData::create();
    object->decode(json, CodingContext::file());
    WorldServerData::shared()->addObject(object);
    return object;
  }

  // How a picture was taken at the origin.
  static QJsonObject acquisitionAtOrigin() {
    // The result has the form ActivatorEntry expects for its acquisitionData, with the focus that
    // TestPictures uses.
    const auto pose = poseAtOrigin();
    QJsonObject json;
    ActivatorData::AcquisitionData::create(*pose->acquisitionInfo(), TestPictures::pictureCenter,
                                           TestPictures::focusRadius)
        ->encode(json);
    return json;
  }

  // Only the location is filled in; the optical axis and heading accuracy keep the values that
  // create() gives them.
  static std::shared_ptr<const CameraViewInfo> poseAtOrigin() {
    auto pose = CameraViewInfo::create();
    auto location = ApproxLocation::create();
    location->latitude = originLatitude;
    location->longitude = originLongitude;
    location->horizontalAccuracy = 5;
    pose->location = location;
    return pose;
  }

  // Declared first and therefore destroyed last, so the temporary home outlives the sensors and
  // managers below.
  TemporaryHome home;
  std::shared_ptr<ReplayDeviceSensors> sensors;
  std::shared_ptr<DevicePositionManager> positions;
  std::shared_ptr<CountingPhysicalObjectsManager> manager;
  QDateTime clockTime = QDateTime::currentDateTimeUtc();
  double beaconTime = 0;
};
