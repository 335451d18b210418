/*
 * Exercises locally held activators from creation and cloning through consistency checks and
 * publishing to dropping or reverting their values. A local activator may have a master, the
 * server's version of the same activator; reads fall through to it, while edits stay in the local
 * one as own values. Tests usually build both sides by decoding JSON, link them with setMaster and
 * compare what is stored with what is shown. Address lookups go through the shared
 * LocationServices, which the fixture replaces with a scripted fake, and most tests run the main
 * queue before they look at the outcome. The publishing tests also need a local object linked to a
 * server object, because messages are addressed through the object.
 */
#include "model/ActivatorLocalData.h"

#include "core/FileStore.h"
#include "core/RecordingObserver.h"
#include "model/ActivatorServerData.h"
#include "model/CodableTextMessage.h"
#include "model/HeldGeocoder.h"
#include "model/LocationServices.h"
#include "model/ObjectLocalData.h"
#include "model/TestObjectData.h"
#include "model/UserServerData.h"
#include "model/WorldLocalData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace activator_local_data_test {

namespace {

using Type = ActivatorData::ActivatorType;
using Tags = TaggableData::Tags;

const QString typeKey = ActivatorData::activatorTypeKey;
// Spelled out as a literal, so the tests on initialisers fail if the model starts to write this
// tag under another key.
const QString coordsKey = QStringLiteral("ObjectCoords");

// Answers every request with the configured place name, or with an error when there is none.
class FakeGeocoder : public Geocoder {
 public:
  // Shared between the test and the geocoders made from it, so a test can change the name or read
  // the count while LocationServices holds the geocoder.
  struct Script {
    std::optional<QString> name;
    int requests = 0;
  };

  explicit FakeGeocoder(std::shared_ptr<Script> script) : _script(std::move(script)) {}

  // Calls the completion before it returns, so a wait for the visible address arises outside this
  // class.
  void reverseGeocodeLocation(double /*latitude*/, double /*longitude*/, Completion completion) override {
    // Counted before the answer and for failures too, which lets a test tell a cached address from
    // a repeated lookup.
    ++_script->requests;
    if (_script->name)
      completion({Place{_script->name, std::nullopt}}, std::nullopt);
    else
      completion({}, QStringLiteral("no service"));
  }

 private:
  std::shared_ptr<Script> _script;
};

// Only the latitude varies, so two results with different latitudes differ in nothing else.
std::shared_ptr<AcquisitionInfo> acquisitionInfo(double latitude) {
  auto info = AcquisitionInfo::create();
  info->deviceLocation = ApproxLocation::create();
  info->deviceLocation->latitude = latitude;
  info->deviceLocation->longitude = 11.5;
  info->opticalAxis = Vector3d{0, 1, 0};
  info->objectFovSize = 0.5;
  info->distanceToObject = ApproxNumber(20, 18, 22);
  return info;
}

// Separate calls with the defaults give equal values in different objects. Tests use this to tell
// an activator's own acquisition from its master's by comparing pointers.
std::shared_ptr<ActivatorData::AcquisitionData> acquisition(double latitude = 48.1, float focusRadius = 100.0F) {
  return ActivatorData::AcquisitionData::create(*acquisitionInfo(latitude), QPointF(320, 240), focusRadius);
}

// The focus point (320, 240) that sightActivator passes lies outside these 64 by 48 pixels, so it
// is not a position within this picture.
QImage picture() {
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkCyan);
  return image;
}

// Dereferences the result unchecked, so pass only ids for which sightImageURL yields a path.
QString sightFile(const QString& activatorId) { return *ActivatorData::sightImageURL(activatorId); }

QJsonObject encoded(const TaggableData& item, const CodingContext& context) {
  QJsonObject json;
  item.encode(json, context);
  return json;
}

// Text that does not parse gives an empty object, so a malformed message shows up when its keys
// are compared and not here.
QJsonObject jsonObject(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

// A plain activator whose file form carries the given tags and acquisition: the way server activators arrive.
template <class Activator>
std::shared_ptr<Activator> decodedActivator(const QString& activatorId, const Tags& tags,
                                            const std::shared_ptr<ActivatorData::AcquisitionData>& acquisitionData,
                                            std::optional<double> creationTime = 1000.0) {
  QJsonObject tagObject;
  // A tag without a value becomes JSON null. That is a removal, which differs from a tag that was
  // never set.
  for (const auto& [key, value] : tags) tagObject.insert(key, value ? QJsonValue(*value) : QJsonValue());
  // A missing creation time is also written as null, so its key is present either way, while a
  // missing acquisition leaves out its key altogether.
  QJsonObject json{{"activatorId", activatorId},
                   {"creationTime", creationTime ? QJsonValue(*creationTime) : QJsonValue()},
                   {"tags", tagObject}};
  if (acquisitionData) {
    QJsonObject acquisitionJson;
    acquisitionData->encode(acquisitionJson);
    json.insert("acquisitionData", acquisitionJson);
  }
  auto activator = Activator::create(activatorId);
  activator->decode(json, CodingContext::file());
  return activator;
}

// Makes the master for a local activator. When the local side is decoded separately, pass the same
// id to both, since they stand for one activator; initLocalCopy takes over the id by itself.
std::shared_ptr<ActivatorServerData> serverActivator(const Tags& tags,
                                                     const std::shared_ptr<ActivatorData::AcquisitionData>& data,
                                                     const QString& activatorId = QStringLiteral("SRV-A")) {
  return decodedActivator<ActivatorServerData>(activatorId, tags, data);
}

class ActivatorLocalDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda holds its own reference to the script, so geocoding in the test and the geocoder
    // made here keep sharing one script.
    SharedInstance<LocationServices>::replace(
        LocationServices::create([script = geocoding] { return std::make_shared<FakeGeocoder>(script); }));
  }

  void TearDown() override {
    // Queued work runs while this test's LocationServices is still in place, so leftovers do not
    // spill into the next test.
    drainMainQueue();
    SharedInstance<LocationServices>::reset();
    // The settings are shared by all tests. Developer mode left on would make initLocalCopy add a
    // type tag to untyped copies.
    SettingsManager::shared()->setDeveloperMode(false);
    // Removing a path that does not exist merely returns false, so a test may register a picture
    // that was never written.
    for (const auto& path : filesToRemove) QFile::remove(path);
  }

  // The picture of a new sight activator, removed again after the test.
  std::shared_ptr<ActivatorLocalData> sightActivator(const QString& activatorId) {
    filesToRemove.push_back(sightFile(activatorId));
    return ActivatorLocalData::initSightActivator(activatorId, *acquisitionInfo(48.1), picture(), 320, 240, 100);
  }

  // Starts without a name, so lookups fail until a test sets one.
  std::shared_ptr<FakeGeocoder::Script> geocoding = std::make_shared<FakeGeocoder::Script>();
  std::vector<QString> filesToRemove;
};

TEST_F(ActivatorLocalDataTest, InitialisersGiveEachKindItsIdentifyingTags) {
  // The maker is a function and not a ready activator, so creation happens inside the loop, after
  // the reference time is taken.
  struct Case {
    const char* name;
    std::function<std::shared_ptr<ActivatorLocalData>()> make;
    Tags tags;
  };
  // Numbers are written with six decimals: 48.1, 11.5 and radius 5 give this text. When the last
  // argument of an initialiser is true, this tag is left out and only the type remains.
  const QString coords = QStringLiteral("lat:48.100000,lon:11.500000,rad:5.000000");
  // The beacon id -9000000000 lies below the 32-bit range, so its row fails if the id is narrowed
  // or loses its sign on the way to the tag.
  const std::vector<Case> cases{
      {"location",
       [] { return ActivatorLocalData::initLocationActivator(48.1, 11.5, 5, false); },
       {{typeKey, "location"}, {coordsKey, coords}}},
      {"location without place",
       [] { return ActivatorLocalData::initLocationActivator(48.1, 11.5, 5, true); },
       {{typeKey, "location"}}},
      {"direction",
       [] { return ActivatorLocalData::initDirectionActivator(48.1, 11.5, 5, false); },
       {{typeKey, "direction"}, {coordsKey, coords}}},
      {"drive-through",
       [] { return ActivatorLocalData::initDriveThruActivator(48.1, 11.5, 5, false); },
       {{typeKey, "driveThru"}, {coordsKey, coords}}},
      {"beacon",
       [] { return ActivatorLocalData::initBeaconActivator(4711); },
       {{typeKey, "location"}, {ActivatorData::beaconIdKey, "4711"}}},
      {"negative beacon",
       [] { return ActivatorLocalData::initBeaconActivator(-9000000000); },
       {{typeKey, "location"}, {ActivatorData::beaconIdKey, "-9000000000"}}},
      {"code",
       [] { return ActivatorLocalData::initCodeActivator("4006381333931"); },
       {{typeKey, "code"}, {ActivatorData::foreignCodeKey, "4006381333931"}}},
  };
  const QRegularExpression upperCaseUuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
  QSet<QString> ids;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = QDateTime::currentDateTimeUtc();
    const auto activator = c.make();

    EXPECT_EQ(activator->tags(), c.tags);
    EXPECT_TRUE(upperCaseUuid.match(activator->activatorId()).hasMatch()) << activator->activatorId().toStdString();
    ids.insert(activator->activatorId());
    ASSERT_TRUE(activator->ownCreationTime());
    // Leaves a millisecond of room for a stored time that comes out slightly earlier through
    // rounding.
    EXPECT_GE(*activator->ownCreationTime(), before.addMSecs(-1));
    EXPECT_FALSE(activator->acquisitionData());
    EXPECT_FALSE(activator->master());
    EXPECT_FALSE(activator->parent());
  }
  // A set drops duplicates, so the sizes agree only if no two cases share an id.
  EXPECT_EQ(ids.size(), static_cast<qsizetype>(cases.size()));
}

TEST_F(ActivatorLocalDataTest, SightActivatorStoresItsPictureAndACopyOfTheAcquisition) {
  const auto info = acquisitionInfo(48.1);
  filesToRemove.push_back(sightFile("SIGHT-1"));
  const auto activator = ActivatorLocalData::initSightActivator("SIGHT-1", *info, picture(), 12.5, 7.25, 30.0F);

  EXPECT_EQ(activator->activatorId(), "SIGHT-1");
  EXPECT_EQ(activator->tags(), (Tags{{typeKey, "sight"}}));
  EXPECT_TRUE(activator->ownCreationTime());
  const auto data = activator->acquisitionData();
  ASSERT_TRUE(data);
  EXPECT_TRUE(data->isNearlyEqual(*info));
  EXPECT_EQ(data->focusCenter, QPointF(12.5, 7.25));
  EXPECT_EQ(data->focusRadius, 30.0F);
  ASSERT_TRUE(data->deviceLocation);
  // The values match but the object is a different one, so a later change to the caller's location
  // does not reach the activator.
  EXPECT_NE(data->deviceLocation, info->deviceLocation);

  // A file that is absent or cannot be decoded gives a null image of size 0 by 0, so the size
  // check covers writing as well as reading.
  const QImage stored(sightFile("SIGHT-1"), "JPEG");
  EXPECT_EQ(stored.size(), QSize(64, 48));

  // Nothing to convert, nothing written; an unsafe id touches no file either.
  ActivatorLocalData::initSightActivator("SIGHT-2", *info, QImage(), 0, 0, 1);
  EXPECT_FALSE(QFile::exists(sightFile("SIGHT-2")));
  // The activator is still created and keeps the id as given; only the picture is skipped.
  EXPECT_EQ(ActivatorLocalData::initSightActivator("../SIGHT-3", *info, picture(), 0, 0, 1)->activatorId(),
            "../SIGHT-3");
}

TEST_F(ActivatorLocalDataTest, EffectiveTypeFallsBackOnTheAcquisitionOwnOrInherited) {
  struct Case {
    const char* name;
    std::optional<QString> type;
    std::shared_ptr<ActivatorData::AcquisitionData> own;
    std::shared_ptr<ActivatorData::AcquisitionData> master;
    Type expected;
  };
  // A known type tag wins. Without one, an acquisition, own or inherited, means sight, and code is
  // the last resort. An unknown word such as teleport counts like a missing tag, so that row ends
  // at sight.
  const std::vector<Case> cases{
      {"nothing", std::nullopt, nullptr, nullptr, Type::code},
      {"own acquisition", std::nullopt, acquisition(), nullptr, Type::sight},
      {"master's acquisition", std::nullopt, nullptr, acquisition(), Type::sight},
      {"unknown type", QStringLiteral("teleport"), acquisition(), nullptr, Type::sight},
      {"typed", QStringLiteral("direction"), acquisition(), nullptr, Type::direction},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Tags tags;
    if (c.type) tags[typeKey] = c.type;
    auto activator = decodedActivator<ActivatorLocalData>("A1", tags, c.own);
    const auto master = serverActivator({}, c.master, "A1");
    // Linked just for the row that needs it, so the other rows also cover an activator without a
    // master.
    if (c.master) activator->setMaster(master);
    EXPECT_EQ(activator->activatorType(), c.expected);
  }
}

TEST_F(ActivatorLocalDataTest, LocalCopyReadsEverythingThroughItsMaster) {
  const auto master = serverActivator({{typeKey, "sight"}, {TaggableData::descriptionKey, "Gate"}}, acquisition());
  const auto copy = ActivatorLocalData::initLocalCopy(master);

  EXPECT_EQ(copy->activatorId(), "SRV-A");
  EXPECT_EQ(copy->master(), master);
  EXPECT_TRUE(copy->tags().empty());
  // ownCreationTime is what the copy stores itself and creationTime is what it shows, so the first
  // is empty while the second comes from the master.
  EXPECT_FALSE(copy->ownCreationTime());
  EXPECT_EQ(copy->creationTime(), master->creationTime());
  EXPECT_EQ(copy->tagValue(TaggableData::descriptionKey), "Gate");
  // Compares pointers: the copy hands out the master's acquisition object itself, not an equal
  // one.
  EXPECT_EQ(copy->acquisitionData(), master->acquisitionData());
  EXPECT_EQ(copy->location(), master->location());
  EXPECT_FALSE(copy->hasChangesToCommit(ChangeScope::all, false));
}

TEST_F(ActivatorLocalDataTest, DeveloperModeGivesAnUntypedCopyATypeToPublish) {
  // ownType is the type tag the copy should receive as its own value, or nothing if it should stay
  // without one.
  struct Case {
    const char* name;
    Tags masterTags;
    std::shared_ptr<ActivatorData::AcquisitionData> masterAcquisition;
    std::optional<QString> ownType;
  };
  // The type follows from what the master holds: an acquisition gives sight, a foreign code gives
  // code, and anything else gives location. A master that already has a type leaves the copy
  // without own tags, even if it has an acquisition as well.
  const std::vector<Case> cases{
      {"trained picture", {}, acquisition(), "sight"},
      {"code", {{ActivatorData::foreignCodeKey, "X-1"}}, nullptr, "code"},
      {"anything else", {{ActivatorData::beaconIdKey, "5"}}, nullptr, "location"},
      {"typed already", {{typeKey, "direction"}}, acquisition(), std::nullopt},
  };
  // Developer mode is in force only for a user who holds the right.
  SettingsManager::shared()->setDeveloperMode(true);
  SettingsManager::shared()->userData()->setGeneralRights(UserData::RightData({"developer"}));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto master = serverActivator(c.masterTags, c.masterAcquisition);
    const auto copy = ActivatorLocalData::initLocalCopy(master);
    const auto own = copy->tags().find(typeKey);
    // A missing tag and a tag stored without a value both end as nullopt here. The next check
    // tells them apart, because a stored removal counts as a change.
    EXPECT_EQ(own != copy->tags().end() ? own->second : std::nullopt, c.ownType);
    EXPECT_EQ(copy->hasChangesToCommit(ChangeScope::own, false), c.ownType.has_value());
  }
}

TEST_F(ActivatorLocalDataTest, CloneKeepsWhatTheSourceShowsIncludingTheUsersOwnEdits) {
  const auto master = serverActivator(
      {{typeKey, "sight"}, {TaggableData::descriptionKey, "Old gate"}, {TaggableData::commentKey, "from the server"}},
      acquisition(), "CLONED");
  // Registered before the write, so the file is removed even if the ASSERT ends the test.
  filesToRemove.push_back(sightFile("CLONED"));
  // Puts a picture where initClone can find it under the source's id; the last check compares the
  // bytes of both files.
  ASSERT_TRUE(FileStore::writeAtomically(sightFile("CLONED"), FileStore::jpegData(picture())));
  const auto source = ActivatorLocalData::initLocalCopy(master);
  // Makes three kinds of edit over the master's tags: a changed value, an added one and a removal.
  // The removal is stored as an empty value that hides the master's comment.
  source->setTagValue(TaggableData::descriptionKey, "New gate");
  source->setTagValue(ActivatorData::beaconsCountKey, "3");
  source->setTagValue(TaggableData::commentKey, std::nullopt);

  const auto clone = ActivatorLocalData::initClone(*source);
  // The clone gets a new id, so its picture path is known only after it has been made.
  filesToRemove.push_back(sightFile(clone->activatorId()));

  EXPECT_NE(clone->activatorId(), source->activatorId());
  EXPECT_FALSE(clone->master());
  // Own edits are laid over the master's tags: New gate replaces Old gate, the count 3 is added,
  // and the removed comment is gone altogether instead of staying as an empty value. The clone has
  // no master, so there is nothing left for an empty value to hide.
  const Tags expected{
      {typeKey, "sight"}, {TaggableData::descriptionKey, "New gate"}, {ActivatorData::beaconsCountKey, "3"}};
  EXPECT_EQ(clone->tags(), expected);
  // The source has no creation time of its own, so the clone stores the one the source shows from
  // its master.
  EXPECT_EQ(clone->ownCreationTime(), master->creationTime());
  const auto data = clone->acquisitionData();
  ASSERT_TRUE(data);
  // The content is equal but the objects are separate, down to the device location, so a change to
  // the clone's acquisition does not reach the master's.
  EXPECT_NE(data, master->acquisitionData());
  EXPECT_EQ(*data, *master->acquisitionData());
  EXPECT_NE(data->deviceLocation, master->acquisitionData()->deviceLocation);
  EXPECT_EQ(FileStore::read(sightFile(clone->activatorId())), FileStore::read(sightFile("CLONED")));
}

TEST_F(ActivatorLocalDataTest, CloneOfASourceWithoutPictureOrDefaultsHasNeither) {
  const auto source = ActivatorLocalData::initCodeActivator("X-1");
  // A count of 1 is the default and leaves no tag. The checks below show it for both sides: the
  // clone lacks the key, and its tags equal the source's. A count of 3, as in the test above, is
  // stored.
  source->setTagValue(ActivatorData::beaconsCountKey, "1");

  const auto clone = ActivatorLocalData::initClone(*source);

  EXPECT_EQ(clone->tags(), source->tags());
  EXPECT_FALSE(clone->tags().contains(ActivatorData::beaconsCountKey));
  EXPECT_FALSE(clone->acquisitionData());
  EXPECT_FALSE(QFile::exists(sightFile(clone->activatorId())));
}

TEST_F(ActivatorLocalDataTest, ConsistencyReportsAcquisitionThatIsMissingOrOutOfPlace) {
  struct Case {
    const char* name;
    QString type;
    bool ownAcquisition;
    bool masterAcquisition;
    ChangeScope scope;
    ConsistencyState expected;
    QStringList messages;
  };
  // These are keys, not the final texts. issueMessage builds the text for a given activator, so
  // the expected messages can be put together only inside the loop.
  const QString notSet = "consistAcquisitionNotSetFormat";
  const QString notReset = "consistAcquisitionNotResetFormat";
  // A sight needs an acquisition, its own or the master's, and lacking one is an error. On a
  // location or code activator an acquisition is out of place and gives a warning. The missing one
  // is reported for the scopes all and own but not for children, while the one out of place is
  // reported for children too. The value 3 names no scope, and nothing is reported for it.
  const std::vector<Case> cases{
      {"sight without acquisition", "sight", false, false, ChangeScope::all, ConsistencyState::error, {notSet}},
      {"sight without acquisition, own", "sight", false, false, ChangeScope::own, ConsistencyState::error, {notSet}},
      {"sight without acquisition, children", "sight", false, false, ChangeScope::children, ConsistencyState::ok, {}},
      {"sight with the master's acquisition", "sight", false, true, ChangeScope::all, ConsistencyState::ok, {}},
      {"sight with own acquisition", "sight", true, false, ChangeScope::all, ConsistencyState::ok, {}},
      {"location with acquisition", "location", true, false, ChangeScope::all, ConsistencyState::warning, {notReset}},
      {"code with the master's acquisition, children",
       "code",
       false,
       true,
       ChangeScope::children,
       ConsistencyState::warning,
       {notReset}},
      {"direction without acquisition", "direction", false, false, ChangeScope::all, ConsistencyState::ok, {}},
      {"scope out of range", "sight", false, false, static_cast<ChangeScope>(3), ConsistencyState::ok, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The master supplies the creator and the decoded activator has a default creation time. This
    // keeps the common checks quiet, so only messages about the acquisition remain.
    const auto master = serverActivator({{TaggableData::creatorIdKey, "U-1"}},
                                        c.masterAcquisition ? acquisition() : nullptr, "CHECKED");
    auto activator = decodedActivator<ActivatorLocalData>("CHECKED", {{typeKey, c.type}},
                                                          c.ownAcquisition ? acquisition() : nullptr);
    activator->setMaster(master);
    QStringList messages;
    const auto state = activator->checkConsistency(
        c.scope, [&](const ConsistencyCheckProtocol::Issue& issue) { messages.append(issue.message); });

    EXPECT_EQ(state, c.expected);
    QStringList expected;
    for (const auto& key : c.messages) expected.append(ConsistencyCheckProtocol::issueMessage(key, *activator));
    EXPECT_EQ(messages, expected);
    // The callback is optional, and the state must not depend on it.
    EXPECT_EQ(activator->checkConsistency(c.scope, nullptr), c.expected);
  }
}

TEST_F(ActivatorLocalDataTest, CommonCheckOfCreationTimeAndCreatorComesFirst) {
  // Creation time, creator and acquisition are all missing and there is no master to supply them,
  // so the order of the three messages becomes visible.
  auto activator = decodedActivator<ActivatorLocalData>("BARE", {{typeKey, "sight"}}, nullptr, std::nullopt);
  QStringList messages;
  const auto state = activator->checkConsistency(
      ChangeScope::own, [&](const ConsistencyCheckProtocol::Issue& issue) { messages.append(issue.message); });

  EXPECT_EQ(state, ConsistencyState::error);
  // Lists compare element by element, so this checks the sequence and not just which messages
  // appear.
  QStringList expected;
  for (const auto* key :
       {"consistCreationTimeNotSetFormat", "consistCreatorNotSetFormat", "consistAcquisitionNotSetFormat"})
    expected.append(ConsistencyCheckProtocol::issueMessage(key, *activator));
  EXPECT_EQ(messages, expected);
}

TEST_F(ActivatorLocalDataTest, RepairRemovesOnlyTheOwnAcquisitionAndIsSaved) {
  const auto master = serverActivator({{TaggableData::creatorIdKey, "U-1"}}, acquisition(), "LOC");
  // The own latitude of 50.0 differs from the master's 48.1, so the two acquisitions cannot be
  // mistaken for each other.
  auto activator = decodedActivator<ActivatorLocalData>("LOC", {{typeKey, "location"}}, acquisition(50.0));
  activator->setMaster(master);
  const auto observer = std::make_shared<RecordingObserver>();
  // Work queued while the activator was set up runs before the observer is added, so it does not
  // count among the calls recorded below.
  drainMainQueue();
  activator->addObserver("test", observer);
  std::vector<ConsistencyCheckProtocol::Issue> issues;
  activator->checkConsistency(ChangeScope::all, [&](const auto& issue) { issues.push_back(issue); });
  ASSERT_EQ(issues.size(), 1U);
  ASSERT_TRUE(issues[0].repair);

  issues[0].repair();
  drainMainQueue();

  // Once the own acquisition is gone, reading falls through to the master's.
  EXPECT_EQ(activator->acquisitionData(), master->acquisitionData());
  EXPECT_FALSE(observer->calls().empty());
  // The master's acquisition is out of reach of the repair, so the issue stays.
  EXPECT_EQ(activator->checkConsistency(ChangeScope::all, nullptr), ConsistencyState::warning);
}

// Sets up a local object and, as its master, a server object with the same id. Activators under
// test go into the local object, their server counterparts into the server object.
class ActivatorPublishingTest : public ActivatorLocalDataTest {
 protected:
  void SetUp() override {
    ActivatorLocalDataTest::SetUp();
    object->setMaster(serverObject);
    WorldLocalData::shared()->addObject(object);
    drainMainQueue();
  }

  void TearDown() override {
    // WorldLocalData is shared between tests, so the object is taken out first, before the base
    // class runs the queue and resets LocationServices.
    WorldLocalData::shared()->removeObject(object->objectId());
    ActivatorLocalDataTest::TearDown();
  }

  // Stands in for a link that accepts what it is given, and returns the messages in the order they
  // were sent. The paths are appended to a member across calls, so paths[0] belongs to the first
  // commit unless the test clears the list.
  std::vector<std::shared_ptr<CodableTextMessage>> commit(ActivatorLocalData& activator, ChangeScope scope,
                                                          bool* answer = nullptr) {
    std::vector<std::shared_ptr<CodableTextMessage>> sent;
    const bool result = activator.commitChanges(scope, false, [&](const QStringList& path, const auto& message) {
      paths.push_back(path);
      // A message of another type is stored as a null pointer, so it still counts in the size of
      // the result.
      sent.push_back(std::dynamic_pointer_cast<CodableTextMessage>(message));
      return true;
    });
    if (answer) *answer = result;
    return sent;
  }

  std::shared_ptr<TestObjectData> object = TestObjectData::create("OBJ-P");
  std::shared_ptr<TestObjectData> serverObject = TestObjectData::create("OBJ-P");
  std::vector<QStringList> paths;
};

TEST_F(ActivatorPublishingTest, NewActivatorIsPublishedWholeWithItsPicture) {
  const auto activator = sightActivator("PUB-1");
  activator->setAddressText("Somewhere");
  object->addActivator(activator);
  ASSERT_TRUE(activator->hasChangesToCommit(ChangeScope::own, false));

  bool answer = false;
  const auto sent = commit(*activator, ChangeScope::all, &answer);

  EXPECT_TRUE(answer);
  ASSERT_EQ(sent.size(), 1U);
  // An addition is addressed to the object and names the activator in its parameters. Changed tags
  // of an existing activator go one step further down, to the activator itself.
  EXPECT_EQ(paths[0], QStringList{"object:OBJ-P"});
  EXPECT_EQ(sent[0]->command, "addNew");
  EXPECT_EQ(sent[0]->commandParams, "activator:PUB-1");
  const QJsonObject json = jsonObject(sent[0]->messageText());
  // The picture travels as base64 text and must decode to exactly the bytes of the stored file, so
  // it is not compressed a second time on the way.
  EXPECT_EQ(QByteArray::fromBase64(json.value("recogImage").toString().toLatin1()),
            FileStore::read(sightFile("PUB-1")));
  // The cached address set above belongs to the file form and stays out of messages.
  EXPECT_FALSE(json.contains("address"));
  EXPECT_EQ(json.value("tags").toObject(), (QJsonObject{{typeKey, "sight"}}));
}

TEST_F(ActivatorPublishingTest, SightActivatorWithoutReadablePictureIsNotPublished) {
  const auto activator = sightActivator("PUB-2");
  object->addActivator(activator);
  // Removed only after the activator was made, so the activator is complete and just the reading
  // of its picture at commit time fails.
  ASSERT_TRUE(QFile::remove(sightFile("PUB-2")));
  LogCapture log;

  // Starts with the opposite of the expected answer, so a value that was never written cannot
  // pass.
  bool answer = true;
  EXPECT_TRUE(commit(*activator, ChangeScope::all, &answer).empty());

  EXPECT_FALSE(answer);
  EXPECT_TRUE(log.contains("Picture of activator PUB-2 cannot be read"));
  // Activators of other kinds have no picture to miss.
  const auto code = ActivatorLocalData::initCodeActivator("X-1");
  object->addActivator(code);
  const auto sent = commit(*code, ChangeScope::own, &answer);
  EXPECT_TRUE(answer);
  ASSERT_EQ(sent.size(), 1U);
  // An absent key would give an undefined value, for which isNull is false. The key must therefore
  // be present and hold JSON null.
  EXPECT_TRUE(jsonObject(sent[0]->messageText()).value("recogImage").isNull());
}

TEST_F(ActivatorPublishingTest, CopyPublishesOnlyItsOwnTags) {
  // hasChanges is expected from both hasChangesToCommit and commitChanges. setTags is the body of
  // the message, or nothing if no message may be sent.
  struct Case {
    const char* name;
    Tags ownTags;
    bool ownAcquisition;
    ChangeScope scope;
    bool hasChanges;
    std::optional<QJsonObject> setTags;
  };
  // Only own tags count as a change here. A removed tag is sent as null under its key, the
  // children scope leaves the activator's own tags out, and a new acquisition alone sends nothing.
  const std::vector<Case> cases{
      {"edited",
       {{TaggableData::descriptionKey, "Gate"}},
       false,
       ChangeScope::all,
       true,
       QJsonObject{{"Description", "Gate"}}},
      {"tag removed",
       {{TaggableData::commentKey, std::nullopt}},
       false,
       ChangeScope::own,
       true,
       QJsonObject{{"Comment", QJsonValue::Null}}},
      {"edited, children only",
       {{TaggableData::descriptionKey, "Gate"}},
       false,
       ChangeScope::children,
       false,
       std::nullopt},
      {"only a new acquisition", {}, true, ChangeScope::all, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto master = serverActivator({{TaggableData::commentKey, "old"}}, acquisition(), "COPY");
    // Each row puts a fresh pair under the id COPY into the same two objects, and the paths are
    // cleared below so that paths[0] belongs to the current row.
    serverObject->addActivator(master);
    const auto copy = decodedActivator<ActivatorLocalData>("COPY", c.ownTags,
                                                           c.ownAcquisition ? acquisition(10) : nullptr, std::nullopt);
    copy->setMaster(master);
    object->addActivator(copy);
    paths.clear();

    EXPECT_EQ(copy->hasChangesToCommit(c.scope, false), c.hasChanges);
    // With the second argument true no row reports a change, not even those with edited tags.
    EXPECT_FALSE(copy->hasChangesToCommit(c.scope, true));
    bool answer = !c.hasChanges;
    const auto sent = commit(*copy, c.scope, &answer);
    EXPECT_EQ(answer, c.hasChanges);
    ASSERT_EQ(sent.size(), c.setTags ? 1U : 0U);
    if (!c.setTags) continue;
    EXPECT_EQ(sent[0]->command, "setTags");
    EXPECT_EQ(paths[0], (QStringList{"object:OBJ-P", "activator:COPY"}));
    EXPECT_EQ(jsonObject(sent[0]->messageText()), *c.setTags);
  }
}

TEST_F(ActivatorPublishingTest, AcceptedAdditionLinksTheServerActivatorAndDropsWhatItHolds) {
  const auto activator = ActivatorLocalData::initCodeActivator("X-1");
  activator->setTagValue(TaggableData::descriptionKey, "Gate");
  object->addActivator(activator);
  const auto sent = commit(*activator, ChangeScope::all);
  ASSERT_EQ(sent.size(), 1U);
  // The server's version has the type and the code but not the description. The two equal tags are
  // therefore dropped locally, and Gate remains as a change still to be published.
  const auto accepted =
      serverActivator({{typeKey, "code"}, {ActivatorData::foreignCodeKey, "X-1"}}, nullptr, activator->activatorId());
  // Must happen before the response handler runs, because the handler finds the activator to link
  // through the server object.
  serverObject->addActivator(accepted);

  // Delivers the server's acceptance by hand; linking and dropping follow from this call.
  sent[0]->responseHandler(ServerCommitState::commited);

  EXPECT_EQ(activator->master(), accepted);
  EXPECT_EQ(activator->tags(), (Tags{{TaggableData::descriptionKey, "Gate"}}));
  EXPECT_TRUE(activator->hasChangesToCommit(ChangeScope::all, false));
}

TEST_F(ActivatorLocalDataTest, DropSyncedValuesKeepsOnlyWhatDiffersFromTheMaster) {
  struct Case {
    const char* name;
    std::shared_ptr<ActivatorData::AcquisitionData> own;
    std::shared_ptr<ActivatorData::AcquisitionData> master;
    ChangeScope scope;
    bool acquisitionKept;
    Tags tagsLeft;
  };
  // The master built below has the same description but no comment, so the description is dropped
  // and the comment stays.
  const Tags edited{{TaggableData::descriptionKey, "Gate"}, {TaggableData::commentKey, "mine"}};
  const Tags differing{{TaggableData::commentKey, "mine"}};
  // An own acquisition is dropped when it nearly equals the master's: 48.10000001 against 48.1 is
  // close enough, while latitude 49 or a focus radius of 50 instead of 100 is a difference. For
  // children the acquisition is still compared and dropped, but the tags stay as they are. If the
  // master has no acquisition, there is nothing to match and the own one is kept.
  const std::vector<Case> cases{
      {"same acquisition", acquisition(), acquisition(), ChangeScope::all, false, differing},
      {"within the tolerance", acquisition(48.10000001), acquisition(), ChangeScope::own, false, differing},
      {"tags left alone for children", acquisition(), acquisition(), ChangeScope::children, false, edited},
      {"other place", acquisition(49.0), acquisition(), ChangeScope::all, true, differing},
      {"reframed picture", acquisition(48.1, 50.0F), acquisition(), ChangeScope::all, true, differing},
      {"master has none", acquisition(), nullptr, ChangeScope::all, true, differing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto master = serverActivator({{TaggableData::descriptionKey, "Gate"}}, c.master, "SYNC");
    auto activator = decodedActivator<ActivatorLocalData>("SYNC", edited, c.own, std::nullopt);
    activator->setMaster(master);

    activator->performChanges(false, false, [&] { activator->dropSyncedValues(c.scope, master); });

    EXPECT_EQ(activator->tags(), c.tagsLeft);
    const auto shown = activator->acquisitionData();
    // A dropped acquisition does not read as null, because the master's shows in its place. Only a
    // non-null pointer other than the master's means that the own one was kept.
    EXPECT_EQ(shown && shown != master->acquisitionData(), c.acquisitionKept);
  }
}

TEST_F(ActivatorLocalDataTest, AddressShowsCoordinatesUntilTheGeocoderAnswers) {
  auto activator = decodedActivator<ActivatorLocalData>("ADDR", {{coordsKey, "lat:1.0,lon:2.0,rad:3.0"}}, nullptr);
  // Coordinates are shown with three decimals, and the radius of 3.0 does not appear.
  EXPECT_EQ(activator->addressText(), "(1.000, 2.000)");

  // No name is scripted yet, so this lookup fails. It is counted, leaves the coordinates on show
  // and does not prevent the next attempt.
  activator->resolveAddress();
  drainMainQueue();
  EXPECT_EQ(geocoding->requests, 1);
  EXPECT_EQ(activator->addressText(), "(1.000, 2.000)");

  geocoding->name = "Marienplatz";
  const auto observer = std::make_shared<RecordingObserver>();
  // Added only after the failed lookup, so the recorded calls belong to the one that finds a name.
  activator->addObserver("test", observer);
  activator->resolveAddress();
  drainMainQueue();
  EXPECT_EQ(activator->addressText(), "Marienplatz");
  EXPECT_FALSE(observer->calls().empty());

  // A cached address is not asked for again; new coordinates drop it and ask.
  activator->resolveAddress();
  EXPECT_EQ(geocoding->requests, 2);
  geocoding->name = "Odeonsplatz";
  activator->setTagValue(coordsKey, "lat:1.5,lon:2.0,rad:3.0");
  // The answer takes effect only when the main queue runs, so the new coordinates show in the
  // meantime and not the old name.
  EXPECT_EQ(activator->addressText(), "(1.500, 2.000)");
  drainMainQueue();
  EXPECT_EQ(activator->addressText(), "Odeonsplatz");
  EXPECT_EQ(geocoding->requests, 3);
}

// The answer for the place the activator was moved away from comes last: it names nothing.
TEST_F(ActivatorLocalDataTest, ALatePlaceNameNamesOnlyThePlaceItWasAskedFor) {
  // Holds each request until the test answers it, which allows answers to arrive out of order.
  const auto held = std::make_shared<HeldGeocoder>();
  SharedInstance<LocationServices>::replace(LocationServices::create([held] { return held; }));
  auto activator = decodedActivator<ActivatorLocalData>("MOVED", {{coordsKey, "lat:1.0,lon:2.0,rad:3.0"}}, nullptr);
  activator->resolveAddress();
  activator->setTagValue(coordsKey, "lat:1.5,lon:2.0,rad:3.0");
  // The first request comes from resolveAddress for latitude 1.0, the second from the tag change
  // for 1.5, so index 0 is the place that was left.
  ASSERT_EQ(held->requests.size(), 2u);
  // The current place is answered first, so the later answer for the old place would overwrite the
  // right name if it were accepted.
  held->answer(1, {"Odeonsplatz", std::nullopt});
  held->answer(0, {"Marienplatz", std::nullopt});
  EXPECT_EQ(activator->addressText(), "Odeonsplatz");
  held->requests.clear();
}

TEST_F(ActivatorLocalDataTest, AddressWithoutLocationIsAbsentAndNeverAskedFor) {
  const auto activator = ActivatorLocalData::initCodeActivator("X-1");
  // A code activator has neither coordinates nor an acquisition, so there is no place to look up.
  activator->resolveAddress();
  drainMainQueue();
  EXPECT_FALSE(activator->addressText());
  EXPECT_EQ(geocoding->requests, 0);
}

TEST_F(ActivatorLocalDataTest, FileKeepsTheAddressAndMessagesCarryThePicture) {
  const auto activator = sightActivator("CODED");
  activator->setAddressText("Marienplatz");

  const QJsonObject file = encoded(*activator, CodingContext::file());
  const QJsonObject message = encoded(*activator, CodingContext::serverMessage());

  EXPECT_EQ(file.value("address"), "Marienplatz");
  EXPECT_FALSE(file.contains("recogImage"));
  EXPECT_TRUE(message.value("recogImage").isString());
  EXPECT_FALSE(message.contains("address"));

  const auto restored = ActivatorLocalData::create();
  restored->decode(file, CodingContext::file());
  EXPECT_EQ(restored->addressText(), "Marienplatz");
  EXPECT_EQ(*restored, *activator);
  // Without a cached address the place of the trained picture shows.
  restored->decode(message, CodingContext::file());
  // The message carries no coordinates tag and no address. Decoding it must also clear the
  // Marienplatz left from the decode before, after which 48.1 and 11.5 come from the acquisition.
  EXPECT_EQ(restored->addressText(), "(48.100, 11.500)");
}

TEST_F(ActivatorLocalDataTest, RevertReturnsACopyToItsMaster) {
  const auto master = serverActivator({{coordsKey, "lat:1.0,lon:2.0,rad:3.0"}}, nullptr, "REV");
  auto copy = decodedActivator<ActivatorLocalData>(
      "REV", {{coordsKey, "lat:5.0,lon:6.0,rad:3.0"}, {TaggableData::descriptionKey, "Gate"}}, acquisition(),
      std::nullopt);
  copy->setMaster(master);
  copy->setAddressText("Far away");

  // For children, the two own tags of an activator with a master stay untouched.
  copy->revertChanges(ChangeScope::children);
  EXPECT_EQ(copy->tags().size(), 2U);

  copy->revertChanges(ChangeScope::all);
  EXPECT_TRUE(copy->tags().empty());
  // Reverting also drops the cached Far away. The master's coordinates show instead, and the
  // single request counted below is the lookup for them.
  EXPECT_EQ(copy->addressText(), "(1.000, 2.000)");
  // The master has no acquisition, so this one is the copy's own: reverting takes back the tags
  // but leaves the acquisition.
  EXPECT_TRUE(copy->acquisitionData());
  EXPECT_EQ(geocoding->requests, 1);
}

TEST_F(ActivatorLocalDataTest, RevertTakesANewActivatorOutOfItsObject) {
  const auto made = ActivatorLocalData::initCodeActivator("X-1");
  // The object is filled through its file form. Decoding creates a second activator inside it,
  // while the one made here stays outside any object.
  QJsonObject activators{{made->activatorId(), encoded(*made, CodingContext::file())}};
  const auto object = ObjectLocalData::create();
  QJsonObject objectJson = encoded(*object, CodingContext::file());
  objectJson.insert("activators", activators);
  object->decode(objectJson, CodingContext::file());
  const auto activator = std::dynamic_pointer_cast<ActivatorLocalData>(object->activators().at(made->activatorId()));
  ASSERT_TRUE(activator);

  // Without a master there is nothing to go back to, so the activator is removed from its object,
  // even for the children scope.
  activator->revertChanges(ChangeScope::children);

  EXPECT_FALSE(object->activators().contains(made->activatorId()));
  // Without an object there is nothing to be taken out of.
  made->revertChanges(ChangeScope::all);
  // The type and the code are both still there.
  EXPECT_EQ(made->tags().size(), 2U);
}

}  // namespace

}  // namespace activator_local_data_test
