/*
 * Checks how the physical objects manager turns positions, compass readings, read codes and
 * picture sightings into accuracy classes, visible items and acceptance factors. Tests feed the
 * manager directly or through the device position and camera managers, then read its maps and the
 * recording delegates. Quality fades with the fixture's clock, so tests move clockTime and call
 * updateVisibleObjects to let items age. Changes to objects, groups and filters reach the
 * acceptance factor only with the next snapshot, so the main queue has to be drained between such
 * a change and the check of its effect.
 */
#include "sensing/DetectedObjectData.h"
#include "sensing/LocationAndCompassAccuracyDelegate.h"
#include "sensing/PhysicalObjectsFixture.h"
#include "sensing/VisibleObjectData.h"
#include "sensing/VisibleObjectsDelegate.h"

#include <QFile>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

namespace detections_test {

namespace {

using AccuracyClass = PhysicalObjectsManager::AccuracyClass;
using ObjectType = VisibleObjectData::ObjectType;

// Keeps every delivery in order, so a test can count updates as well as look at their content.
class RecordingVisibleObjectsDelegate : public VisibleObjectsDelegate {
 public:
  // Copies the map, so a later update in the manager does not alter a delivery already recorded.
  void visibleObjectsChanged(const PhysicalObjectsManager::VisibleObjects& visibleObjects) override {
    deliveries.push_back(visibleObjects);
  }
  std::vector<PhysicalObjectsManager::VisibleObjects> deliveries;
};

// Counts the notifications only; the classes themselves are read from the manager.
class CountingAccuracyDelegate : public LocationAndCompassAccuracyDelegate {
 public:
  void accuracyChanged() override { ++changes; }
  int changes = 0;
};

// A square code of half side `half` pixels around the frame point, as the code reader reports it.
MachineReadableCode squareCode(const QString& text, MachineReadableCode::Type type, QPointF center, double half) {
  MachineReadableCode code;
  code.type = type;
  code.text = text;
  // The corners run around the square from the smallest x and y. Opposite corners lie 2 * half *
  // sqrt(2) apart, which is the size the visible item is expected to report.
  code.corners = {center + QPointF(-half, -half), center + QPointF(half, -half), center + QPointF(half, half),
                  center + QPointF(-half, half)};
  return code;
}

// Fills in the object id alone; the other fields keep their defaults.
MainPreviewManager::SelectedObjectInfo spotInfo(const QString& objectId) {
  MainPreviewManager::SelectedObjectInfo info;
  info.objectId = objectId;
  return info;
}

// Adds a recording delegate for visible objects to the fixture, and short ways to make a
// recognisable object and to report codes.
class DetectionsTest : public PhysicalObjectsFixture {
 protected:
  // The base class has to run first, because the manager used in the next step comes from it.
  void SetUp() override {
    PhysicalObjectsFixture::SetUp();
    manager->setVisibleObjectsDelegate(visibleDelegate);
  }

  // An object made from the camera, so that its picture model is in the sight map.
  std::shared_ptr<ObjectLocalData> objectFromCamera() {
    // Signing in comes before the object is created. The result is checked with EXPECT, since the
    // ASSERT macros cannot be used in a function that returns a value; a null object is therefore
    // still returned to the caller.
    signIn();
    auto object = manager->createObjectFromImage(TestPictures::picture(7), poseAtOrigin());
    EXPECT_TRUE(object);
    return object;
  }

  // Takes the first activator id, which is enough for an object made from a single picture. The
  // object must have at least one activator, as the iterator is dereferenced unchecked.
  static QString modelIdOf(const ObjectLocalData& object) { return *object.activatorIds().begin(); }

  // Reports codes given in pixels of a 1080 by 1920 portrait frame. They are normalised first and
  // come back in the same pixels, so a code centred on (540, 960) is expected at (540, 960) again.
  void reportCodes(const std::vector<MachineReadableCode>& codes) {
    manager->updateDetectedCodes(PhysicalObjectsManager::normalisedLandscapeCodes(codes, {1080, 1920}));
  }

  // Held by the fixture as well as handed to the manager, so the deliveries stay readable
  // throughout the test.
  std::shared_ptr<RecordingVisibleObjectsDelegate> visibleDelegate =
      std::make_shared<RecordingVisibleObjectsDelegate>();
};

// The accuracy is in radians and each limit belongs to the coarser class: 0.2499 is still precise
// and 0.25 already active, 0.7999 is active and 0.8 poor. A negative accuracy means there is no
// usable heading and gives none, while 0 is the best possible value.
TEST(AccuracyClassTest, CompassClassFollowsTheHeadingAccuracy) {
  const std::vector<std::pair<double, AccuracyClass>> cases{
      {-1, AccuracyClass::none},     {0, AccuracyClass::precise},     {0.2499, AccuracyClass::precise},
      {0.25, AccuracyClass::active}, {0.7999, AccuracyClass::active}, {0.8, AccuracyClass::poor},
      {3, AccuracyClass::poor}};
  for (const auto& [heading, expected] : cases) {
    SCOPED_TRACE(heading);
    EXPECT_EQ(PhysicalObjectsManager::accuracyClassOfHeading(heading), expected);
  }
}

// The worse of the two accuracies decides. Precise needs less than 25 horizontally and less than
// 10 vertically, so (25, 5) and (24, 10) both drop to active. The pair (150, 150) is poor because
// of its vertical value, since 199 horizontally is still active when the vertical value is 99.
TEST(AccuracyClassTest, LocationClassFollowsBothAccuracies) {
  struct Case {
    double horizontal;
    double vertical;
    AccuracyClass expected;
  };
  const std::vector<Case> cases{
      {24, 9, AccuracyClass::precise},
      {25, 5, AccuracyClass::active},
      {24, 10, AccuracyClass::active},
      {150, 150, AccuracyClass::poor},
      {199, 99, AccuracyClass::active},
      {200, 5, AccuracyClass::poor},
      // Unknown accuracies are never precise: an invalid fix is poor, a fix without altitude at most active.
      {-1, 5, AccuracyClass::poor},
      {-1, -1, AccuracyClass::poor},
      {10, -1, AccuracyClass::active},
      {250, -1, AccuracyClass::poor}};
  for (const auto& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.horizontal).arg(c.vertical).toStdString());
    auto location = ApproxLocation::create();
    location->horizontalAccuracy = c.horizontal;
    location->verticalAccuracy = c.vertical;
    EXPECT_EQ(PhysicalObjectsManager::accuracyClassOfLocation(*location), c.expected);
  }
}

// Location differs from the compass here: the delegate hears of each fix, not of each change of
// class. Two equal fixes give two calls, and the third fix, which turns the class from precise to
// poor, gives the third.
TEST_F(DetectionsTest, EveryFixIsClassedAndReportedEvenWhenTheClassStays) {
  const auto accuracy = std::make_shared<CountingAccuracyDelegate>();
  manager->setAccuracyDelegate(accuracy);
  manager->setNearObjectsDelegate(std::make_shared<RecordingNearObjectsDelegate>());
  EXPECT_EQ(manager->locationAccuracyClass(), AccuracyClass::none);

  // The second argument settles the class in this test: 5 gives precise and 300 gives poor.
  moveDevice(0, 5);
  moveDevice(0, 5);
  EXPECT_EQ(manager->locationAccuracyClass(), AccuracyClass::precise);
  EXPECT_EQ(accuracy->changes, 2);
  moveDevice(0, 300);
  EXPECT_EQ(manager->locationAccuracyClass(), AccuracyClass::poor);
  EXPECT_EQ(accuracy->changes, 3);
}

// Replays a script with a precise heading, a turn of the device and then a poor heading, and
// expects calls for the first and the last only.
TEST_F(DetectionsTest, TheCompassClassIsReportedOnlyWhenItChanges) {
  QFile script(home.filePath("compass.jsonl"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // The attitude differs from one time to the next, because an attitude that leads to an equal
  // pose is dropped and the step would then wait for an update that does not come.
  script.write(R"({"t": 0, "heading": {"trueHeading": 0, "headingAccuracy": 10}}
{"t": 0, "attitude": [1, 0, 0, 0, 1, 0, 0, 0, 1]}
{"t": 1, "attitude": [0, 1, 0, -1, 0, 0, 0, 0, 1]}
{"t": 2, "heading": {"trueHeading": 0, "headingAccuracy": 50}}
{"t": 2, "attitude": [1, 0, 0, 0, 1, 0, 0, 0, 1]}
)");
  script.close();
  const auto compass = ReplayDeviceSensors::create(script.fileName());
  // The scripted position manager takes the place of the fixture's one, both in the member and as
  // the shared instance, before the delegates below are set.
  positions = DevicePositionManager::create(compass, DevicePositionManager::defaultSpotBeaconUuid);
  SharedInstance<DevicePositionManager>::replace(positions);
  const auto accuracy = std::make_shared<CountingAccuracyDelegate>();
  manager->setAccuracyDelegate(accuracy);
  manager->setNearObjectsDelegate(std::make_shared<RecordingNearObjectsDelegate>());

  // 10 degrees is precise, 50 degrees poor; the turn in between keeps the class.
  const std::vector<std::tuple<double, AccuracyClass, int>> steps{
      {0, AccuracyClass::precise, 1}, {1, AccuracyClass::precise, 1}, {2, AccuracyClass::poor, 2}};
  for (const auto& [time, expected, changes] : steps) {
    SCOPED_TRACE(time);
    // The count is taken before the readings are delivered. Attitudes arrive through other queues,
    // so the loop waits for a new delivery before it looks at the class.
    const int deliveries = static_cast<int>(visibleDelegate->deliveries.size());
    compass->deliverUntil(time);
    ASSERT_TRUE(waitUntil([&] { return static_cast<int>(visibleDelegate->deliveries.size()) > deliveries; }));
    EXPECT_EQ(manager->compassAccuracyClass(), expected);
    EXPECT_EQ(accuracy->changes, changes);
  }
}

// The text of a code is its key in the map, and its size is the diagonal: a half side of 100 gives
// 200 * sqrt(2), about 282.8, not the side of 200.
TEST_F(DetectionsTest, CodeItemsTakeTheirTypeAndTheWholeLengthOfTheCode) {
  reportCodes({squareCode("4006381333931", MachineReadableCode::Type::ean13, {540, 960}, 100),
               squareCode("https://example.org/x", MachineReadableCode::Type::qr, {300, 500}, 50)});

  // This copy of the map keeps the items alive for the references taken from it below.
  const auto visible = manager->visibleObjects();
  ASSERT_EQ(visible.size(), 2u);
  const auto& barcode = *visible.at("4006381333931");
  EXPECT_EQ(barcode.type, ObjectType::barcode);
  EXPECT_NEAR(barcode.position.x(), 540, 1e-6);
  EXPECT_NEAR(barcode.position.y(), 960, 1e-6);
  EXPECT_NEAR(barcode.size, 2 * 100 * std::sqrt(2.0), 1e-6);
  // A code is not tied to a recognised picture, so there is no activator. Its quality is exactly
  // 1.0 because the clock has not moved since the report.
  EXPECT_FALSE(barcode.activatorId);
  EXPECT_EQ(barcode.quality(), 1.0);
  const auto& qrCode = *visible.at("https://example.org/x");
  EXPECT_EQ(qrCode.type, ObjectType::qrCode);
  EXPECT_NEAR(qrCode.position.x(), 300, 1e-6);
  EXPECT_NEAR(qrCode.position.y(), 500, 1e-6);
  EXPECT_NEAR(qrCode.size, 2 * 50 * std::sqrt(2.0), 1e-6);
}

// The codes go in at the camera manager, without the normalising that reportCodes does, so this
// covers the connection between the two managers.
TEST_F(DetectionsTest, CodesFromTheCaptureSessionArriveThroughItsHook) {
  CameraManager::shared()->captureOutput(
      std::vector<MachineReadableCode>{squareCode("QR-1", MachineReadableCode::Type::qr, {540, 960}, 100)});
  // The codes are looked up only after the main queue has run.
  drainMainQueue();
  EXPECT_EQ(manager->metadataObjects().count("QR-1"), 1u);
}

// A code starts at quality 1.0, is multiplied by 0.36 per second and disappears below 0.1, that is
// after ln(0.1) / ln(0.36), about 2.25 s. After 2200 ms the quality is about 0.106, after 2300 ms
// about 0.095. The code then leaves the stored codes as well as the visible items.
TEST_F(DetectionsTest, ACodeFadesOutAboutTwoAndAQuarterSecondsAfterItsReport) {
  const QDateTime reported = clockTime;
  reportCodes({squareCode("QR-1", MachineReadableCode::Type::qr, {540, 960}, 100)});
  const std::vector<std::pair<int, bool>> cases{{1000, true}, {2200, true}, {2300, false}};
  for (const auto& [milliseconds, visible] : cases) {
    SCOPED_TRACE(milliseconds);
    // Counted from the report and not from the previous case, so the milliseconds in the table are
    // ages.
    clockTime = reported.addMSecs(milliseconds);
    manager->updateVisibleObjects();
    EXPECT_EQ(manager->visibleObjects().count("QR-1"), visible ? 1u : 0u);
    EXPECT_EQ(manager->metadataObjects().count("QR-1"), visible ? 1u : 0u);
  }
}

// Code A is missing from the second report and goes at once, without fading. When a text occurs
// twice in a report the later entry wins, so B ends as a QR code at (300, 300), and a code with
// empty text is left out.
TEST_F(DetectionsTest, EachReportReplacesTheCodesOfThePreviousOne) {
  reportCodes({squareCode("A", MachineReadableCode::Type::qr, {540, 960}, 100),
               squareCode("B", MachineReadableCode::Type::qr, {100, 100}, 10)});
  reportCodes({squareCode("B", MachineReadableCode::Type::ean13, {200, 200}, 10),
               squareCode("B", MachineReadableCode::Type::qr, {300, 300}, 10),
               squareCode("", MachineReadableCode::Type::qr, {300, 300}, 10)});
  const auto codes = manager->metadataObjects();
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_FALSE(codes.at("B").isBarcode);
  EXPECT_NEAR(manager->visibleObjects().at("B")->position.x(), 300, 1e-6);
}

// A new sighting is compared with what is left of the old one, while the stored quality is the
// unfaded value. After one second 0.3 loses against 0.324 and 0.9 stays stored; 0.33 wins and
// replaces it, although it is lower than 0.9.
TEST_F(DetectionsTest, AWeakerSightingReplacesAnOlderOneOnlyWhenItBeatsItsFadedQuality) {
  const auto object = objectFromCamera();
  const QString modelId = modelIdOf(*object);
  // Without a frame pose the sightings would be dropped.
  manager->setLastFrameViewInfo(CameraViewInfo::create());
  // 0.9 faded for one second is 0.324.
  const std::vector<std::pair<double, double>> cases{{0.3, 0.9}, {0.33, 0.33}, {0.95, 0.95}};
  for (const auto& [second, kept] : cases) {
    SCOPED_TRACE(second);
    const QDateTime start = clockTime;
    manager->recordModelDetection(modelId, 0.9, {540, 960}, 100, 0);
    clockTime = start.addSecs(1);
    manager->recordModelDetection(modelId, second, {540, 960}, 100, 0);
    EXPECT_DOUBLE_EQ(manager->detectedObjects().at(object->objectId())->recogQuality, kept);
    // Nine more seconds bring even 0.95 far below 0.1, so the next case starts without an old
    // sighting.
    clockTime = start.addSecs(10);
    manager->updateVisibleObjects();
    ASSERT_TRUE(manager->detectedObjects().empty());
  }
}

// The item is found under the object's id, while the sighting was recorded under the model id,
// which the item keeps as its activator id.
TEST_F(DetectionsTest, APictureItemShowsWhereAndHowLargeTheRecogniserFoundIt) {
  const auto object = objectFromCamera();
  const QString modelId = modelIdOf(*object);
  manager->setLastFrameViewInfo(CameraViewInfo::create());
  manager->recordModelDetection(modelId, 0.5, {500, 900}, 80, 0);
  manager->updateVisibleObjects();

  const auto item = manager->visibleObjects().at(object->objectId());
  EXPECT_EQ(item->type, ObjectType::physicalObject);
  EXPECT_EQ(item->activatorId, modelId);
  EXPECT_NEAR(item->position.x(), 500, 1e-6);
  EXPECT_NEAR(item->position.y(), 900, 1e-6);
  EXPECT_NEAR(item->size, 80, 1e-6);
  EXPECT_NEAR(item->angle, 0, 1e-9);
  EXPECT_DOUBLE_EQ(item->quality(), 0.5);

  // 0.5 fades below 0.1 after ln(0.2) / ln(0.36), about 1.58 s.
  clockTime = clockTime.addMSecs(1500);
  // After 1500 ms the quality is about 0.108 and the item stays; 200 ms later it is about 0.088
  // and the item goes.
  manager->updateVisibleObjects();
  EXPECT_EQ(manager->visibleObjects().size(), 1u);
  clockTime = clockTime.addMSecs(200);
  manager->updateVisibleObjects();
  EXPECT_TRUE(manager->visibleObjects().empty());
}

// Each call lacks exactly one requirement: first the model is known but there is no pose, then
// there is a pose but the model is unknown.
TEST_F(DetectionsTest, SightingsOfUnknownModelsOrWithoutAFramePoseAreDropped) {
  const auto object = objectFromCamera();
  manager->setLastFrameViewInfo(nullptr);
  manager->recordModelDetection(modelIdOf(*object), 0.9, {540, 960}, 100, 0);
  manager->setLastFrameViewInfo(CameraViewInfo::create());
  manager->recordModelDetection("UNKNOWN", 0.9, {540, 960}, 100, 0);
  EXPECT_TRUE(manager->detectedObjects().empty());
}

// The second update runs with an unmoved clock and gives equal content. The delegate is called
// again, but the map keeps the same item pointer, so a holder can compare pointers to see that
// nothing changed.
TEST_F(DetectionsTest, EqualUpdatesStillReachTheDelegateButKeepTheStoredItems) {
  reportCodes({squareCode("QR-1", MachineReadableCode::Type::qr, {540, 960}, 100)});
  const auto first = manager->visibleObjects().at("QR-1");
  manager->updateVisibleObjects();

  ASSERT_EQ(visibleDelegate->deliveries.size(), 2u);
  EXPECT_EQ(visibleDelegate->deliveries[0].size(), 1u);
  EXPECT_EQ(visibleDelegate->deliveries[1].size(), 1u);
  EXPECT_EQ(manager->visibleObjects().at("QR-1"), first);
}

// Runs through the combinations of spot tag, exclusive spot and device location. An exclusive spot
// overrides the rest: its own tag gives 0.9 even out of reach and without having been entered, and
// no tag or another tag gives 0. Otherwise an entered spot gives 0.75 anywhere, and 0.8 when the
// place is within reach too.
TEST_F(DetectionsTest, AcceptanceFollowsTheSpotRules) {
  const auto object = objectFromCamera();
  const QString modelId = modelIdOf(*object);
  const auto activator = object->findActivator(modelId);
  manager->enterActiveSpot("SPOT-IN");
  const auto located = poseAtOrigin();
  const auto farAway = [] {
    // Pose and location are both copied before the latitude is changed, so the fixture's pose at
    // the origin keeps its place.
    auto pose = CameraViewInfo::create(*poseAtOrigin());
    auto location = ApproxLocation::create(*pose->location);
    location->latitude = latitudeNorth(5000);
    pose->location = location;
    return pose;
  }();
  const auto unlocated = CameraViewInfo::create();
  const auto preview = MainPreviewManager::shared();

  struct Case {
    const char* name;
    std::optional<QString> spotTag;
    std::optional<QString> exclusiveSpot;
    std::shared_ptr<const CameraViewInfo> pose;
    double expected;
  };
  // Within reach and with an unknown compass the place alone gives 0.8; a device that knows no place searches by
  // sight alone, as if within reach.
  const std::vector<Case> cases{{"no spot, out of reach", std::nullopt, std::nullopt, farAway, 0.0},
                                {"no spot, within reach", std::nullopt, std::nullopt, located, 0.8},
                                {"no spot, no device location", std::nullopt, std::nullopt, unlocated, 0.8},
                                {"entered spot", "SPOT-IN", std::nullopt, farAway, 0.75},
                                {"entered spot, within reach", "SPOT-IN", std::nullopt, located, 0.8},
                                {"spot not entered", "SPOT-OUT", std::nullopt, located, 0.0},
                                {"exclusive spot, no tag", std::nullopt, "SPOT-X", located, 0.0},
                                {"exclusive spot, its tag", "SPOT-X", "SPOT-X", farAway, 0.9},
                                {"exclusive spot, other tag", "SPOT-IN", "SPOT-X", located, 0.0},
                                {"no frame pose", std::nullopt, std::nullopt, nullptr, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The tag is written in every case, also when it is empty, so the one from the case before
    // does not remain. It counts only after the drain, whereas the exclusive spot and the frame
    // pose are set after it and take effect directly.
    activator->setTagValue(ActivatorData::activationObjectIdKey, c.spotTag);
    drainMainQueue();
    preview->setExclusiveSpotInfo(c.exclusiveSpot ? std::optional(spotInfo(*c.exclusiveSpot)) : std::nullopt);
    manager->setLastFrameViewInfo(c.pose);
    EXPECT_DOUBLE_EQ(manager->getAcceptanceFactor(modelId), c.expected);
  }
}

// The device stands at the object, where the factor would otherwise be 0.8, so the zeros come from
// the unknown id, the empty id and the disabled object.
TEST_F(DetectionsTest, UnknownModelsAndDisabledObjectsAreNeverAccepted) {
  const auto object = objectFromCamera();
  manager->setLastFrameViewInfo(poseAtOrigin());
  EXPECT_EQ(manager->getAcceptanceFactor("UNKNOWN"), 0.0);
  EXPECT_EQ(manager->getAcceptanceFactor(""), 0.0);
  object->setTagValue(TaggableData::isEnabledKey, TaggableData::falseValue);
  drainMainQueue();
  EXPECT_EQ(manager->getAcceptanceFactor(modelIdOf(*object)), 0.0);
}

// A change that the recogniser's callbacks must not see before the main thread has taken the next snapshot.
struct LiveChange {
  // Becomes part of the test's name, so it must be unique and consist of letters and digits.
  const char* name;
  // Receives the live object and the id of its picture model; changes to settings or groups ignore
  // both.
  std::function<void(ObjectLocalData& object, const QString& modelId)> apply;
};

// GoogleTest finds this function by argument lookup, so it has to stay in the namespace of
// LiveChange. Failures then show the name instead of raw bytes.
void PrintTo(const LiveChange& change, std::ostream* out) { *out << change.name; }

// Runs the same snapshot check once for each kind of change.
class RecognitionSnapshotTest : public DetectionsTest, public ::testing::WithParamInterface<LiveChange> {
 protected:
  // One of the changes switches off a group in the shared playing filter. Dropping the settings
  // manager keeps that from reaching the next test.
  void TearDown() override {
    DetectionsTest::TearDown();
    SharedInstance<SettingsManager>::reset();
  }
};

TEST_P(RecognitionSnapshotTest, TheCaptureQueueSeesAChangeOnlyWithTheNextSnapshot) {
  const auto object = objectFromCamera();
  const QString modelId = modelIdOf(*object);
  // With the pose at the origin the factor starts at 0.8, so a later 0 can only come from the
  // change.
  manager->setLastFrameViewInfo(poseAtOrigin());
  drainMainQueue();
  ASSERT_DOUBLE_EQ(manager->getAcceptanceFactor(modelId), 0.8);
  const auto taken = manager->recognitionSnapshot();

  GetParam().apply(*object, modelId);

  // The change is already made on the live data, but the factor still comes from the old snapshot.
  // The drain lets the main thread take the next one.
  EXPECT_DOUBLE_EQ(manager->getAcceptanceFactor(modelId), 0.8);
  drainMainQueue();
  EXPECT_EQ(manager->getAcceptanceFactor(modelId), 0.0);
  // A snapshot is replaced, never changed, so a search that holds one reads it to the end.
  EXPECT_NE(manager->recognitionSnapshot(), taken);
  // The snapshot taken before the change still describes the object as enabled, in play and
  // without a spot.
  ASSERT_EQ(taken->sights.count(modelId), 1u);
  const auto& sight = taken->sights.at(modelId);
  EXPECT_TRUE(sight.isObjectEnabled);
  EXPECT_TRUE(sight.passesPlayingFilter);
  EXPECT_FALSE(sight.spotId);
}

// Each change has to bring the factor from 0.8 down to 0 by itself, as the test expects exactly
// these values. A new entry needs only a name and a function.
INSTANTIATE_TEST_SUITE_P(
    Changes, RecognitionSnapshotTest,
    ::testing::Values(
        LiveChange{"PlayingFilterLeavesOutTheGroup",
                   [](ObjectLocalData&, const QString&) {
                     SettingsManager::shared()->playingFilter()->setGroupEnabled(PhysicalObjectsFixture::groupId,
                                                                                 false);
                   }},
        LiveChange{"GroupArrivesAgainNoLongerPublic",
                   [](ObjectLocalData&, const QString&) {
                     // The group comes in again made from its id alone, and the change is
                     // announced after the insert.
                     const auto groups = WorldServerData::shared()->groups();
                     groups->insert(UserGroupServerData::initWithGroupId(PhysicalObjectsFixture::groupId));
                     groups->markChanged(false, true);
                   }},
        LiveChange{"ObjectDisabled",
                   [](ObjectLocalData& object, const QString&) {
                     object.setTagValue(TaggableData::isEnabledKey, TaggableData::falseValue);
                   }},
        LiveChange{"PictureMovedToASpotNotEntered",
                   [](ObjectLocalData& object, const QString& modelId) {
                     // This spot has not been entered, which gives 0 even though the device is
                     // within reach.
                     object.findActivator(modelId)->setTagValue(ActivatorData::activationObjectIdKey,
                                                                QStringLiteral("SPOT-OUT"));
                   }}),
    [](const ::testing::TestParamInfo<LiveChange>& change) { return std::string(change.param.name); });

}  // namespace

}  // namespace detections_test
