/*
 * Checks what ObjectListSelection makes of a filter: the "select" criteria sent to the server, and
 * the obligatory ids, which are the held objects the answer must name if they still exist. The
 * local filter often passes more than the server would list, and an object wrongly held obligatory
 * would be pruned by an answer that could not contain it. Most tests therefore fill
 * WorldServerData with objects on both sides of such a difference, build the selection with
 * forFilter(), and compare its ids and payload. The groups, languages and objects are shared
 * state, so they must be set up before forFilter() is called and are reset after each test.
 */
#include "server/ObjectListSelection.h"

#include "core/FileSystemManager.h"
#include "model/ActivatorData.h"
#include "model/FilterData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "server/PictureAcquisitionJson.h"
#include "server/ServerObjectJson.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QJsonDocument>

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

namespace object_list_selection_test {

namespace {

using GroupDefaultMode = FilterData::GroupDefaultMode;

// A filter that sets no criterion at all: languages count as set unless every language is enabled by default.
std::shared_ptr<FilterData> blankFilter(std::optional<GroupDefaultMode> mode = std::nullopt) {
  return FilterData::create(mode, FilterData::LanguageDefaultMode::enabled);
}

// Ids come out of sets in no fixed order, so both sides are compared sorted. An element that is
// not text turns into an empty string, so a number in place of a text is noticed. The order is
// that of texts: "12" stands before "7".
QStringList sorted(const QJsonValue& value) {
  QStringList texts;
  for (const QJsonValue element : value.toArray()) texts.append(element.toString());
  texts.sort();
  return texts;
}

// Where the lists of places below stand, with a radius of 100 m.
constexpr double centreLatitude = 48.2;
constexpr double centreLongitude = 11.6;

// An area as "ObjectCoords" gives it, so many metres north and east of the centre.
QString placeAt(double metresNorth, double metresEast, double radius) {
  // Circles of longitude shrink with the cosine of the latitude. A degree of latitude is about
  // 111.2 km, and at 48.2 degrees the cosine is about 0.667, which leaves about 74.1 km for a
  // degree of longitude. So 100 m are about 0.0009 degrees north but 0.00135 degrees east.
  const double metresPerLongitudeDegree =
      std::cos(centreLatitude * std::numbers::pi / 180) / ObjectListSelection::latitudeDegreesPerMetre;
  return LocationArea{centreLatitude + metresNorth * ObjectListSelection::latitudeDegreesPerMetre,
                      centreLongitude + metresEast / metresPerLongitudeDegree, radius}
      .tagText();
}

// Activators as the server sends them, without their ids.
QJsonObject activatorTagged(const QJsonObject& tags) { return {{"tags", tags}, {"acquisitionData", QJsonValue()}}; }

QJsonObject activatorAt(double metresNorth, double metresEast, double radius) {
  return activatorTagged({{"ObjectCoords", placeAt(metresNorth, metresEast, radius)}});
}

// Placed only by where its picture was taken: at the centre.
QJsonObject activatorOfAPictureTakenAtTheCentre() {
  // There is no "ObjectCoords" tag, so the place is known from the acquisition data alone.
  return {{"tags", QJsonObject()}, {"acquisitionData", pictureAcquisitionJson(centreLatitude, centreLongitude)}};
}

// An object of one of the tables below, held under its name.
struct HeldObject {
  // Serves as the object's id too, so it must be unique within its table.
  const char* name;
  QJsonObject tags;
  std::vector<QJsonObject> activators;
  // The expected result, not a property of the object: whether the selection must name it.
  bool obligatory;
};

// Each test starts without objects, groups or settings of an earlier one, because the shared
// instances are dropped after each test.
class ObjectListSelectionTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
    SharedInstance<FileSystemManager>::reset();
  }

  static void addServerObject(const QString& objectId, const QJsonObject& tags = {}) {
    auto object = ObjectServerData::create();
    object->decode(serverObjectJson(objectId, tags), CodingContext::serverMessage());
    WorldServerData::shared()->addObject(object);
  }

  static void addServerObjects(const std::vector<HeldObject>& objects) {
    for (const auto& held : objects) {
      QJsonObject activators;
      // Taken by value, since the id and the empty fields are added to it while the table stays as
      // it is.
      for (QJsonObject activator : held.activators) {
        // The number of activators added so far makes the ids distinct: the object "far away"
        // would get "far away-0", then "far away-1".
        const QString activatorId = QStringLiteral("%1-%2").arg(held.name).arg(activators.size());
        activator.insert("activatorId", activatorId);
        // The activators of the tables leave these fields out; null says that there is no value,
        // while the key is still present as in a server message.
        activator.insert("creationTime", QJsonValue());
        activator.insert("rank", QJsonValue());
        activators.insert(activatorId, activator);
      }
      QJsonObject json = serverObjectJson(held.name, held.tags);
      // Replaces the activators that serverObjectJson() may already have put there.
      json.insert("activators", activators);
      auto object = ObjectServerData::create();
      object->decode(json, CodingContext::serverMessage());
      WorldServerData::shared()->addObject(object);
    }
  }

  // Reads just the name and the expectation of each entry, so a table given here may leave out
  // tags and activators. The objects must already be in the world. Only the first selection is
  // looked at, which is enough as long as the filter's box does not cross the date line.
  static void expectObligatory(const std::shared_ptr<FilterData>& filter, const std::vector<HeldObject>& objects) {
    const auto selection = ObjectListSelection::forFilter(filter, std::nullopt).front();
    for (const auto& held : objects) {
      SCOPED_TRACE(held.name);
      EXPECT_EQ(selection.obligatoryIds().contains(held.name), held.obligatory);
    }
  }

  static void addGroup(const QString& groupId, bool isPublic) {
    auto group = UserGroupServerData::initWithGroupId(groupId);
    group->setTagValue(UserGroupData::accessibilityKey, isPublic ? "public" : "private");
    WorldServerData::shared()->groups()->insert(group);
  }

  // Gives the criteria of the first selection; a "select" that is missing reads as an empty
  // object.
  static QJsonObject select(const std::shared_ptr<FilterData>& filter, std::optional<int> limit = std::nullopt) {
    return ObjectListSelection::forFilter(filter, limit).front().payload().value("select").toObject();
  }

  TemporaryHome _home;
};

// Without a filter the limit of 5 is not sent either, and S1, though held, is not obligatory: an
// answer to this request can prune nothing.
TEST_F(ObjectListSelectionTest, WithoutFilterOnlyAnEmptyObligatoryListIsSent) {
  addServerObject("S1");
  const auto selection = ObjectListSelection::forFilter(nullptr, 5).front();
  EXPECT_EQ(selection.payload(), (QJsonObject{{"obligatoryIds", QJsonArray{}}}));
  EXPECT_TRUE(selection.obligatoryIds().isEmpty());
}

TEST_F(ObjectListSelectionTest, AFilterWithoutCriteriaSendsAnEmptySelectionAndTheHeldObjects) {
  addGroup("", true);
  addServerObject("S1");
  addServerObject("S2");
  const auto selection = ObjectListSelection::forFilter(blankFilter(), std::nullopt).front();
  const QJsonObject payload = selection.payload();
  // An empty "select" restricts nothing, so both held objects could be listed and both are
  // obligatory.
  EXPECT_EQ(payload.value("select"), QJsonObject());
  EXPECT_EQ(sorted(payload.value("obligatoryIds")), (QStringList{"S1", "S2"}));
}

TEST_F(ObjectListSelectionTest, TheObligatoryIdsAreTheHeldObjectsThatMatch) {
  addGroup("", true);
  addServerObject("MATCH", {{"ForeignCode", "X"}});
  addServerObject("DISABLED", {{"IsEnabled", "false"}});
  auto filter = blankFilter();
  // The criterion works on both sides: it is sent as "enabledOnly", and it keeps the object tagged
  // as not enabled from being obligatory.
  filter->setEnabledOnly(true);
  const auto selection = ObjectListSelection::forFilter(filter, std::nullopt).front();
  EXPECT_TRUE(selection.obligatoryIds().contains("MATCH"));
  EXPECT_FALSE(selection.obligatoryIds().contains("DISABLED"));
  EXPECT_EQ(selection.payload().value("select").toObject().value("enabledOnly"), true);
}

// "parentIds" asks for the objects whose parent is named; the parent itself and deeper descendants match the
// local filter but are not asked for, and an answer that does not list them must not prune them.
TEST_F(ObjectListSelectionTest, AListOfSubObjectsHoldsOnlyTheDirectChildrenObligatory) {
  addGroup("", true);
  addServerObject("PARENT");
  addServerObject("CHILD", {{"ParentObjectId", "PARENT"}});
  addServerObject("GRANDCHILD", {{"ParentObjectId", "CHILD"}});
  addServerObject("OTHER");
  auto filter = blankFilter();
  filter->setParentObjectIds(QSet<QString>{"PARENT"});
  const auto selection = ObjectListSelection::forFilter(filter, std::nullopt).front();
  // GRANDCHILD names CHILD as its parent, and CHILD is not among the ids asked for; OTHER names no
  // parent at all.
  EXPECT_EQ(selection.obligatoryIds(), QSet<QString>{"CHILD"});
  EXPECT_EQ(selection.payload().value("select").toObject().value("parentIds"), QJsonArray{"PARENT"});
}

// The box reaches as far north and south as the radius, and further in degrees of longitude the
// nearer it lies to a pole. Its corners hold places outside the circle, and the limit goes out
// doubled, 20 for a limit of 10.
TEST_F(ObjectListSelectionTest, ALocationAreaBecomesABoxAndDoublesTheLimit) {
  struct Case {
    double latitude;
    double longitude;
    double radius;
    // Tells the lower edge; the upper one has a field of its own, because it is cut off at the
    // pole.
    double latitudeHalfWidth;
    double minLong;
    double maxLong;
    double maxLat;
  };
  // The degrees of latitude for 1000 m.
  constexpr double halfWidth = 0.008993216059187306;
  // At the equator both half widths are equal. At 60 degrees the cosine is 0.5, so the box is
  // twice as wide in longitude: 10 ± 0.018 degrees.
  const std::vector<Case> cases{
      {0, 0, 1000, halfWidth, -halfWidth, halfWidth, halfWidth},
      {60, 10, 1000, halfWidth, 10 - 2 * halfWidth, 10 + 2 * halfWidth, 60 + halfWidth},
      // At the pole every longitude is inside, and the latitude stops at 90.
      {90, 10, 1000, halfWidth, -180, 180, 90},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.latitude);
    auto filter = blankFilter();
    filter->setLocationArea(LocationArea{c.latitude, c.longitude, c.radius});
    const QJsonObject chosen = select(filter, 10);
    const QJsonObject box = chosen.value("locationBox").toObject();
    EXPECT_NEAR(box.value("minLat").toDouble(), c.latitude - c.latitudeHalfWidth, 1e-12);
    EXPECT_NEAR(box.value("maxLat").toDouble(), c.maxLat, 1e-12);
    EXPECT_NEAR(box.value("minLong").toDouble(), c.minLong, 1e-12);
    EXPECT_NEAR(box.value("maxLong").toDouble(), c.maxLong, 1e-12);
    EXPECT_EQ(chosen.value("limit"), 20);
  }
  // Without an area there is no box, and the limit is sent as given.
  EXPECT_EQ(select(blankFilter(), 10).value("limit"), 10);
}

// The server compares longitudes as plain numbers: a box across ±180 is asked as its two sides, each holding
// obligatory what lies on its side.
TEST_F(ObjectListSelectionTest, ABoxAcrossTheDateLineIsAskedAsItsTwoSides) {
  addGroup("", true);
  // Both lie about 5.6 m from the date line, on either side of it, and within the 30 m around the
  // centre, which is about 11 m west of the line.
  const std::vector<HeldObject> objects{{"east", {{"ObjectCoords", "lat:0.0,lon:179.99995,rad:5"}}, {}, true},
                                        {"west", {{"ObjectCoords", "lat:0.0,lon:-179.99995,rad:5"}}, {}, true}};
  addServerObjects(objects);
  auto filter = blankFilter();
  filter->setLocationArea(LocationArea{0, 179.9999, 30});
  const auto selections = ObjectListSelection::forFilter(filter, 10);
  // Must end the test on failure, because the loop below reads two selections.
  ASSERT_EQ(selections.size(), 2U);
  const double halfWidth = 30 * ObjectListSelection::latitudeDegreesPerMetre;
  // The radius is about 0.00027 degrees, so the box would end at 180.00017. The part beyond 180
  // starts again at -180 and ends 360 lower, at -179.99983.
  const std::vector<std::pair<double, double>> sides{{179.9999 - halfWidth, 180}, {-180, 179.9999 + halfWidth - 360}};
  for (std::size_t side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    const QJsonObject chosen = selections[side].payload().value("select").toObject();
    const QJsonObject box = chosen.value("locationBox").toObject();
    EXPECT_NEAR(box.value("minLong").toDouble(), sides[side].first, 1e-9);
    EXPECT_NEAR(box.value("maxLong").toDouble(), sides[side].second, 1e-9);
    EXPECT_NEAR(box.value("maxLat").toDouble(), halfWidth, 1e-12);
    // Each side gets the whole doubled limit; it is not divided between them.
    EXPECT_EQ(chosen.value("limit"), 20);
    // Were both objects obligatory on both sides, each answer would prune the object of the other
    // side.
    EXPECT_EQ(selections[side].obligatoryIds(), QSet<QString>{side == 0 ? "east" : "west"});
  }
}

TEST_F(ObjectListSelectionTest, OwnCriteriaAreSentAsTheServerReadsThem) {
  auto filter = blankFilter();
  filter->setForeignCode("4006381333931");
  // An empty set is a criterion and is sent as an empty array, unlike one that was not set, which
  // is left out as "enabledOnly" is below.
  filter->setCreatorIds(QSet<QString>{});
  filter->setBeaconIds(QSet<int>{7, 12});
  filter->setParentObjectIds(QSet<QString>{"P1"});
  filter->setActivationObjectIds(QSet<QString>{"A1", "A2"});
  const QJsonObject chosen = select(filter);
  EXPECT_EQ(chosen.value("foreignCode"), "4006381333931");
  EXPECT_EQ(chosen.value("creators"), QJsonArray());
  // The beacon ids are numbers in the filter but are sent as texts.
  EXPECT_EQ(sorted(chosen.value("beaconIds")), (QStringList{"12", "7"}));
  EXPECT_EQ(sorted(chosen.value("parentIds")), (QStringList{"P1"}));
  EXPECT_EQ(sorted(chosen.value("activationObjectIds")), (QStringList{"A1", "A2"}));
  EXPECT_FALSE(chosen.contains("enabledOnly"));
}

// A mode decides what holds for groups without a switch, and thereby which lists are sent:
// "enabled" needs to name just the groups left out, "disabled" just those let in, and "anyPublic"
// names both.
TEST_F(ObjectListSelectionTest, GroupsAreListedByTheDefaultMode) {
  addGroup("", true);
  addGroup("G1", true);
  addGroup("G2", false);
  addGroup("G3", true);
  struct Case {
    const char* name;
    GroupDefaultMode mode;
    // Groups switched on or off one by one, against the default of the mode.
    std::map<QString, bool> switches;
    // No value means that the key must be absent, which is not the same as an empty list.
    std::optional<QStringList> userGroups;
    std::optional<QStringList> excludedGroups;
  };
  // For "anyPublic" the private G2 is excluded without any switch, and the mode's own name is sent
  // among the public groups. Capitals sort before small letters, hence "G3" before "anyPublic".
  const std::vector<Case> cases{
      {"enabled", GroupDefaultMode::enabled, {{"G2", false}}, std::nullopt, QStringList{"G2"}},
      {"disabled", GroupDefaultMode::disabled, {{"", true}}, QStringList{"unassigned"}, std::nullopt},
      {"anyPublic",
       GroupDefaultMode::anyPublic,
       {},
       QStringList{"G1", "G3", "anyPublic", "unassigned"},
       QStringList{"G2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto filter = blankFilter(c.mode);
    for (const auto& [groupId, enabled] : c.switches) filter->setGroupEnabled(groupId, enabled);
    const QJsonObject chosen = select(filter);
    EXPECT_EQ(chosen.contains("userGroups"), c.userGroups.has_value());
    EXPECT_EQ(chosen.contains("excludedGroups"), c.excludedGroups.has_value());
    if (c.userGroups) {
      EXPECT_EQ(sorted(chosen.value("userGroups")), *c.userGroups);
      // The same groups go out under both keys, in the same order, so they are compared without
      // sorting.
      EXPECT_EQ(chosen.value("includedGroups"), chosen.value("userGroups"));
    }
    if (c.excludedGroups) {
      EXPECT_EQ(sorted(chosen.value("excludedGroups")), *c.excludedGroups);
    }
  }
}

TEST_F(ObjectListSelectionTest, ContentFlagsListOnlyGroupsWithExcludedOrObligatoryFlags) {
  auto group = UserGroupServerData::initWithGroupId("G1");
  group->contentFlagList = {{"kids", "Kids", FilterData::FilterState::irrelevant, false, false},
                            {"adult", "Adult", FilterData::FilterState::irrelevant, false, false}};
  // The flags were assigned straight to the field, so the defaults derived from them are rebuilt
  // by a call of their own before the filter is used.
  group->rebuildContentFlagDefaults();
  WorldServerData::shared()->groups()->insert(group);
  // A group without flags must appear in neither result; the exact comparisons below would show
  // it.
  addGroup("G2", true);
  auto filter = blankFilter();
  // An obligatory flag goes to "includedContentType", an excluded one to "excludedContentType",
  // each under the id of its group.
  filter->setFlagState("G1", "kids", FilterData::FilterState::obligatory);
  filter->setFlagState("G1", "adult", FilterData::FilterState::exclude);
  const QJsonObject chosen = select(filter);
  EXPECT_EQ(chosen.value("includedContentType"), (QJsonObject{{"G1", QJsonArray{"kids"}}}));
  EXPECT_EQ(chosen.value("excludedContentType"), (QJsonObject{{"G1", QJsonArray{"adult"}}}));
}

TEST_F(ObjectListSelectionTest, LanguagesFollowTheSettingsOrder) {
  SettingsManager::shared()->setLanguages({{"de", "de"}, {"en", "en"}, {"fr", "fr"}});
  auto filter = FilterData::create(std::nullopt, FilterData::LanguageDefaultMode::enabled);
  filter->setLanguageEnabled("de", false);
  // Compared without sorting, because the order is part of what is tested: "de" is switched off
  // and the others keep their places.
  EXPECT_EQ(select(filter).value("languages"), (QJsonArray{"en", "fr"}));
}

// "languages" leaves out an object whose entries all speak other languages, while the local filter still passes
// it; an answer that does not list it must not prune it.
TEST_F(ObjectListSelectionTest, AnObjectSpeakingOnlyUnselectedLanguagesIsNotObligatory) {
  SettingsManager::shared()->setLanguages({{"de", "de"}, {"en", "en"}});
  addGroup("", true);
  // Each object with the languages of its entries; SILENT has no entries at all.
  const std::vector<std::pair<QString, QStringList>> objects{{"GERMAN", {"de"}},   {"ENGLISH", {"en"}},
                                                             {"BOTH", {"en", "de"}}, {"ANYONE", {"independent"}},
                                                             {"SILENT", {}}};
  for (const auto& [objectId, languages] : objects) {
    QJsonObject entries;
    for (const auto& language : languages) {
      // Built from object and language, so that no two entries share an id.
      const QString mediaId = objectId + "-" + language;
      entries.insert(mediaId, QJsonObject{{"mediaId", mediaId},
                                          {"creationTime", QJsonValue()},
                                          {"tags", QJsonObject{{"MediaType", "speak"}, {"Language", language}}}});
    }
    QJsonObject json = serverObjectJson(objectId);
    json.insert("mediaEntries", entries);
    auto object = ObjectServerData::create();
    object->decode(json, CodingContext::serverMessage());
    WorldServerData::shared()->addObject(object);
  }
  auto filter = FilterData::create(std::nullopt, FilterData::LanguageDefaultMode::enabled);
  filter->setLanguageEnabled("en", false);
  const auto selection = ObjectListSelection::forFilter(filter, std::nullopt).front();
  // With "en" switched off just ENGLISH drops out. BOTH still has its German entry, ANYONE has one
  // bound to no language, and SILENT has none that could speak a wrong one.
  EXPECT_EQ(selection.obligatoryIds(), (QSet<QString>{"GERMAN", "BOTH", "ANYONE", "SILENT"}));
  EXPECT_EQ(selection.payload().value("select").toObject().value("languages"), QJsonArray{"de"});
}

// The server lists an object for a box by one point, its own or else an activator's, while the local filter passes
// any object whose area or activators' areas overlap the circle. Only what the box could bring is obligatory: an
// answer does not list the rest, and would prune it at every list.
TEST_F(ObjectListSelectionTest, AListOfAPlaceHoldsObligatoryOnlyWhatItsBoxHolds) {
  addGroup("", true);
  // Well inside the box, so that in the cases below it is the other point that decides.
  const QJsonObject nearby = activatorAt(20, 0, 5);
  // The box reaches 100 m each way. A point 108 m north with an area of 15 m overlaps the circle
  // from 93 m on, yet lies outside the box. The corner at 95 m north and east is about 134 m away,
  // but inside the box. An own point outside is not made up for by an activator inside, and with
  // activators on both sides it is not certain which point the server takes, so neither object is
  // obligatory.
  const std::vector<HeldObject> objects{
      {"own point inside", {{"ObjectCoords", placeAt(60, 0, 10)}}, {}, true},
      {"own point in a corner of the box, beyond the circle", {{"ObjectCoords", placeAt(95, 95, 40)}}, {}, true},
      {"own point just outside, its area overlapping", {{"ObjectCoords", placeAt(108, 0, 15)}}, {}, false},
      {"own point just outside, an activator's inside", {{"ObjectCoords", placeAt(108, 0, 15)}}, {nearby}, false},
      {"an activator's point inside", {}, {nearby}, true},
      {"an activator's point just outside, its area overlapping", {}, {activatorAt(0, -110, 20)}, false},
      {"one activator's point inside, another's just outside", {}, {nearby, activatorAt(-110, 0, 20)}, false},
      {"placed only by where its picture was taken", {}, {activatorOfAPictureTakenAtTheCentre()}, false},
      {"far away", {{"ObjectCoords", placeAt(500, 0, 10)}}, {}, false},
  };
  addServerObjects(objects);
  auto filter = blankFilter();
  filter->setLocationArea(LocationArea{centreLatitude, centreLongitude, 100});
  expectObligatory(filter, objects);
}

// The lists of a run share the places they read: an object or activator that moves between two lists is read anew.
TEST_F(ObjectListSelectionTest, AListOfAPlaceReadsAnObjectThatMovedSinceTheLastListAnew) {
  addGroup("", true);
  // The first leaves the box by its own point, the second enters it by its activator's, so both
  // ways of placing an object are read twice.
  const std::vector<HeldObject> objects{{"moves out", {{"ObjectCoords", placeAt(60, 0, 10)}}, {}, true},
                                        {"its activator moves in", {}, {activatorAt(500, 0, 5)}, false}};
  addServerObjects(objects);
  auto filter = blankFilter();
  filter->setLocationArea(LocationArea{centreLatitude, centreLongitude, 100});
  // This first list is needed: it reads the places, and without it the second one could not show
  // whether an old place is used again.
  expectObligatory(filter, objects);
  const auto world = WorldServerData::shared();
  world->findObject("moves out")->setTagValue("ObjectCoords", placeAt(500, 0, 10));
  const auto& activators = world->findObject("its activator moves in")->activators();
  ASSERT_EQ(activators.size(), 1U);
  // The object has one activator, as checked above, so the first is the one to move, from 500 m to
  // 20 m north.
  activators.begin()->second->setTagValue("ObjectCoords", placeAt(20, 0, 5));
  // The objects are not added again; this table gives just the names and the new expectations.
  expectObligatory(filter, {{"moves out", {}, {}, false}, {"its activator moves in", {}, {}, true}});
}

// The local filter passes an activator for every beacon of its range, while the server matches the range's first
// beacon alone, as the text it is sent.
TEST_F(ObjectListSelectionTest, AListOfBeaconsHoldsObligatoryOnlyObjectsWhoseFirstBeaconItSends) {
  addGroup("", true);
  // One activator whose first beacon is sent is enough, whatever the others have. The range of 3
  // from 40 covers 40 to 42 and so passes the local filter for 41, but the server compares its
  // "40" with "41". In the same way "041" is the number 41 locally and a different text for the
  // server.
  const std::vector<HeldObject> objects{
      {"first beacon sent", {}, {activatorTagged({{"BeaconId", "41"}})}, true},
      {"first beacon sent, among others",
       {},
       {activatorTagged({{"BeaconId", "12"}}), activatorTagged({{"BeaconId", "41"}})},
       true},
      {"beacon sent inside a range that begins below it",
       {},
       {activatorTagged({{"BeaconId", "40"}, {"BeaconsCount", "3"}})},
       false},
      {"first beacon sent, written otherwise", {}, {activatorTagged({{"BeaconId", "041"}})}, false},
      {"another beacon", {}, {activatorTagged({{"BeaconId", "12"}})}, false},
  };
  addServerObjects(objects);
  auto filter = blankFilter();
  filter->setBeaconIds(QSet<int>{41});
  expectObligatory(filter, objects);
}

}  // namespace

}  // namespace object_list_selection_test
