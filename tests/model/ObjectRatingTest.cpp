/*
 * Tests how an object is rated against a filter, from single criteria to the search text, the
 * location, the activators, the parents and related objects. Most tests run a table of cases: each
 * builds a fresh object and filter, asks for the score or a single check, and compares the result
 * under the case's name. The rating looks up groups, parents and related objects in the shared
 * local and server worlds, so the fixture resets these before and after each test and fills in the
 * groups. A test that needs further objects stores them in one of the two worlds before it runs
 * its cases.
 */
#include <gtest/gtest.h>

#include <functional>

#include "model/FilterData.h"
#include "model/ObjectData.h"
#include "model/TestObjectData.h"
#include "model/UserGroupData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"

namespace object_rating_test {

namespace {

using Type = FilterData::FilterType;
using ObjectSetup = std::function<void(TestObjectData&)>;
using FilterSetup = std::function<void(FilterData&)>;

const QDateTime noon = QDateTime(QDate(2021, 6, 1), QTime(12, 0), Qt::UTC);
// The area is latitude, longitude and radius in metres. At this latitude 0.001 degrees of
// longitude is about 74 m, so the nearby place below lies well inside the 500 m.
const LocationArea munich{48.137, 11.575, 500};
const QString inMunich = "lat:48.137,lon:11.576,rad:20.0";
const QString inBerlin = "lat:52.520,lon:13.405,rad:20.0";

// Tags are set on the finished activator one by one, so a test can give just those that matter to
// it.
std::shared_ptr<ActivatorData> activator(const QString& id, const TaggableData::Tags& tags) {
  auto made = ActivatorData::create(id);
  for (const auto& [key, value] : tags) made->setTagValue(key, value);
  return made;
}

// The server world knows the default group, group "G1", whose flag "kids" is obligatory by default, and "G2".
class ObjectRatingTest : public ::testing::Test {
 protected:
  // The worlds and settings are shared by the whole process, so each test starts from new ones and
  // does not depend on what ran before.
  void SetUp() override {
    SharedInstance<WorldServerData>::reset();
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<SettingsManager>::reset();
    auto group = UserGroupServerData::initWithGroupId("G1");
    group->contentFlagList = {{"kids", "For kids", FilterData::FilterState::obligatory}};
    // The defaults are derived from the flag list, so they have to be rebuilt after the list is
    // assigned; otherwise "kids" would not count as obligatory.
    group->rebuildContentFlagDefaults();
    WorldServerData::shared()->groups()->insert(group);
    WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId("G2"));
    // Objects without a group id are rated by this group. An unknown group fails the content
    // flags, so without this entry the cases that name no group could not pass.
    WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId(UserGroupData::noGroupId));
  }
  // Resets once more, so that groups and objects stored here do not reach other tests in the same
  // process.
  void TearDown() override {
    SharedInstance<WorldServerData>::reset();
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<SettingsManager>::reset();
  }

  // The tags are set before the object enters the world. The world is passed in because several
  // tests depend on which of the two holds an object.
  static std::shared_ptr<TestObjectData> stored(const std::shared_ptr<WorldData>& world, const QString& objectId,
                                                const TaggableData::Tags& tags) {
    auto object = TestObjectData::create(objectId);
    for (const auto& [key, value] : tags) object->setOwnTag(key, value);
    world->addObject(object);
    return object;
  }
};

TEST_F(ObjectRatingTest, EachCriterionAdmitsOrRejectsTheObject) {
  // A case names only what differs from a plain rating: sub-items are included and no group mode
  // is given unless it says so.
  struct Case {
    const char* name;
    ObjectSetup object;
    FilterSetup filter;
    bool fits;
    bool withSubitems = true;
    std::optional<FilterData::GroupDefaultMode> groupMode = std::nullopt;
  };
  using enum FilterData::GroupDefaultMode;
  // Being generic, this one lambda serves as an empty setup for objects and for filters alike.
  const auto none = [](auto&) {};
  // The pointers are kept as they are and turned into a string only when the setup runs, so they
  // must outlive the table, as string literals do.
  const auto tag = [](const char* key, const char* value) {
    return [key, value](TestObjectData& object) { object.setOwnTag(key, QString(value)); };
  };
  const auto classes = [](QSet<QString> set) { return [set](FilterData& f) { f.setObjectClasses(set); }; };
  const auto roles = [](QSet<QString> set) { return [set](FilterData& f) { f.setActivationRoles(set); }; };
  const auto created = [](std::optional<QDateTime> time) {
    return [time](TestObjectData& object) { object.setCreationTime(time); };
  };
  const auto withActivator = [](std::shared_ptr<ActivatorData> added) {
    return [added](TestObjectData& object) { object.addActivator(added); };
  };
  const auto foreignCode = [](FilterData& f) { f.setForeignCode(QString("4006381333931")); };

  // Some values sit on a boundary. The creation limits are inclusive, so noon itself passes while
  // one second before or after fails. A beacon id of 10 with a count of 3 covers 10, 11 and 12, so
  // 12 matches; without a count it covers 10 alone. A missing or empty class counts as undefined,
  // but unknown text does not and matches only itself.
  const std::vector<Case> cases{
      {"no criteria", none, none, true},
      {"undefined class admits an object without class", none, classes({"undefined"}), true},
      {"the row without a class admits an object without class", none, classes({"", "painting"}), true},
      {"the row without a class admits one the author added plainly", tag("ObjectClass", "undefined"), classes({""}),
       true},
      {"an empty class is no class", tag("ObjectClass", ""), classes({"undefined"}), true},
      {"other classes leave an object without class out", none, classes({"painting", "museum"}), false},
      {"the row without a class leaves a painting out", tag("ObjectClass", "painting"), classes({""}), false},
      {"unknown class text is not undefined", tag("ObjectClass", "nonsense"), classes({"undefined"}), false},
      {"unknown class text is not without class", tag("ObjectClass", "nonsense"), classes({""}), false},
      {"unknown class text matches verbatim", tag("ObjectClass", "nonsense"), classes({"nonsense"}), true},
      {"class outside the set", tag("ObjectClass", "painting"), classes({"museum"}), false},
      {"empty role admits an object without role", none, roles({""}), true},
      {"role outside the set", none, roles({"exclusive"}), false},
      {"role inside the set", tag("ActivationRole", "exclusive"), roles({"exclusive", "background"}), true},
      {"unknown group fails content flags", tag("UserGroupId", "G-UNKNOWN"), none, false},
      {"obligatory flag missing", tag("UserGroupId", "G1"), none, false},
      {"obligatory flag present",
       [](TestObjectData& o) {
         // The flag is obligatory in G1 only, so the case needs the group as well as the flag; the
         // case before shows the same group failing without it.
         o.setOwnTag("UserGroupId", "G1");
         o.setOwnTag("ContentFlag_kids", "true");
       },
       none, true},
      {"own id among the wanted parents", none, [](FilterData& f) { f.setParentObjectIds(QSet<QString>{"OBJ-1"}); },
       true},
      {"not among the wanted parents", none, [](FilterData& f) { f.setParentObjectIds(QSet<QString>{"OTHER"}); },
       false},
      {"creation at the lower limit", created(noon), [](FilterData& f) { f.setMinCreationTime(noon); }, true},
      {"creation before the lower limit", created(noon.addSecs(-1)), [](FilterData& f) { f.setMinCreationTime(noon); },
       false},
      {"creation after the upper limit", created(noon.addSecs(1)), [](FilterData& f) { f.setMaxCreationTime(noon); },
       false},
      {"no creation time under a time criterion", created(std::nullopt),
       [](FilterData& f) { f.setMaxCreationTime(noon); }, false},
      {"own area inside", tag("ObjectCoords", "lat:48.137,lon:11.576,rad:20.0"),
       [](FilterData& f) { f.setLocationArea(munich); }, true},
      {"far object placed by its code activator",
       [&](TestObjectData& o) {
         // The object's own place is far off, yet one activator inside the area is enough to place
         // it there.
         o.setOwnTag("ObjectCoords", inBerlin);
         o.addActivator(activator("A1", {{"ActivatorType", "code"}, {"ObjectCoords", inMunich}}));
       },
       [](FilterData& f) { f.setLocationArea(munich); }, true},
      {"far object, far activator",
       [&](TestObjectData& o) {
         // Having an activator with a place is not enough; that place has to lie in the area too.
         o.setOwnTag("ObjectCoords", inBerlin);
         o.addActivator(activator("A1", {{"ObjectCoords", inBerlin}}));
       },
       [](FilterData& f) { f.setLocationArea(munich); }, false},
      {"no place at all", none, [](FilterData& f) { f.setLocationArea(munich); }, false},
      {"wanted creator", tag("CreatorId", "U1"), [](FilterData& f) { f.setCreatorIds(QSet<QString>{"U1"}); }, true},
      {"other creator", tag("CreatorId", "U2"), [](FilterData& f) { f.setCreatorIds(QSet<QString>{"U1"}); }, false},
      {"no creator", none, [](FilterData& f) { f.setCreatorIds(QSet<QString>{"U1"}); }, false},
      {"group switched off", tag("UserGroupId", "G2"), [](FilterData& f) { f.setGroupEnabled("G2", false); }, false,
       true, enabled},
      {"group switched on", tag("UserGroupId", "G2"), [](FilterData& f) { f.setGroupEnabled("G2", true); }, true, true,
       disabled},
      {"group off by default", none, none, false, true, disabled},
      {"group not switched on without default", none, [](FilterData& f) { f.setGroupEnabled("G2", true); }, false},
      {"disabled object under enabled-only", tag("IsEnabled", "false"), [](FilterData& f) { f.setEnabledOnly(true); },
       false},
      {"foreign code without activators", none, foreignCode, false},
      {"foreign code of an own activator",
       withActivator(activator("A1", {{"ActivatorType", "code"}, {"ForeignCode", "4006381333931"}})), foreignCode,
       true},
      {"foreign code of no activator", withActivator(activator("A1", {{"ForeignCode", "123"}})), foreignCode, false},
      {"foreign code without sub-items asks no activator", none, foreignCode, true, false},
      {"spot of an own activator", withActivator(activator("A1", {{"ActivationObjectId", "SPOT"}})),
       [](FilterData& f) { f.setActivationObjectIds(QSet<QString>{"SPOT"}); }, true},
      {"beacon of an own activator", withActivator(activator("A1", {{"BeaconId", "10"}, {"BeaconsCount", "3"}})),
       [](FilterData& f) { f.setBeaconIds(QSet<int>{12}); }, true},
      {"beacon out of range", withActivator(activator("A1", {{"BeaconId", "10"}})),
       [](FilterData& f) { f.setBeaconIds(QSet<int>{12}); }, false},
  };
  for (const auto& c : cases) {
    auto object = TestObjectData::create();
    // The group mode is fixed when the filter is made, so it has to be in place before the case's
    // setup switches single groups on or off.
    auto filter = FilterData::create(c.groupMode);
    c.object(*object);
    c.filter(*filter);
    const FilterConformity conformity = object->filterScore(*filter, c.withSubitems);
    // A missing score means that no criterion had anything to rate, and such an object passes.
    // Only a score that is present and not above zero rejects.
    const bool fits = !conformity.score || *conformity.score > 0;
    EXPECT_EQ(fits, c.fits) << c.name;
    if (!c.fits) {
      // A rejection must return this exact value, not merely a low score, because a failed
      // criterion ends the rating whatever the others gave.
      EXPECT_EQ(conformity, FilterConformity::noMatch) << c.name;
    }
  }
}

TEST_F(ObjectRatingTest, ThePassingRatingCountsTheCommonCriteriaAndTheBestMediaEntry) {
  auto object = TestObjectData::create();
  object->setOwnTag("Description", "Old Tower");
  auto filter = FilterData::create();
  // The text is in upper case on purpose. The match itself expects lower case, so this passes only
  // if the text is lowered on its way from the filter to the match.
  filter->setSearchText(QString("TOWER"));
  filter->setEnabledOnly(true);
  // The 2 counts the criteria that were rated, here the search text and the enabled-only switch.
  // An object without an enabled tag counts as enabled.
  EXPECT_EQ(object->filterScore(*filter, false), (FilterConformity{1.0, 2}));
  EXPECT_EQ(object->filterScore(*filter, true), (FilterConformity{1.0, 2})) << "no entry scores above no match";

  // One failing criterion is enough: the enabled-only switch still passes, but the result is no
  // match.
  filter->setSearchText(QString("bridge"));
  EXPECT_EQ(object->filterScore(*filter, true), FilterConformity::noMatch);
}

TEST_F(ObjectRatingTest, SearchLooksAtTheOverviewTextOnly) {
  struct Case {
    std::optional<QString> description;
    std::optional<QString> comment;
    QString text;
    bool matches;
  };
  // The comment is searched only when there is no description, so "bridge" is not found behind
  // "Old Tower". The match is a plain substring test: "d t" matches across the space in "old
  // tower", an empty text matches even an object without texts, and "ß" is not treated as "ss".
  const std::vector<Case> cases{
      {"Old Tower", "ignored", "tower", true},       {"Old Tower", std::nullopt, "d t", true},
      {"Old Tower", std::nullopt, "Tower", false},  // callers lower-case the search text
      {"Old Tower", "bridge note", "bridge", false}, {std::nullopt, "Bridge note", "bridge", true},
      {std::nullopt, std::nullopt, "", true},        {"Straße", std::nullopt, "strasse", false},
  };
  for (const auto& c : cases) {
    auto object = TestObjectData::create();
    // An absent value leaves the tag unset, which is what makes the search turn to the comment.
    object->setOwnTag("Description", c.description);
    object->setOwnTag("Comment", c.comment);
    EXPECT_EQ(object->matchesSearchText(c.text), c.matches) << c.text.toStdString();
  }
}

TEST_F(ObjectRatingTest, OverlapCountsTheOwnAreaAndEveryActivatorPlace) {
  struct Case {
    const char* name;
    std::optional<QString> ownCoords;
    std::vector<std::optional<QString>> activatorCoords;
    bool overlaps;
  };
  // Two areas overlap when their centres are no further apart than the sum of their radii, here
  // 500 + 300 = 800 m. Longitude 11.585 is about 740 m from the centre and overlaps; 11.595 is
  // about 1490 m away and does not.
  const std::vector<Case> cases{
      {"own area inside", inMunich, {}, true},
      {"areas touch across the radii", "lat:48.137,lon:11.585,rad:300.0", {}, true},
      {"too far for both radii", "lat:48.137,lon:11.595,rad:300.0", {}, false},
      {"far own area, near activator", inBerlin, {inBerlin, inMunich}, true},
      {"removed and unplaced activators", std::nullopt, {std::nullopt}, false},
  };
  for (const auto& c : cases) {
    auto object = TestObjectData::create();
    if (c.ownCoords) object->setOwnTag("ObjectCoords", *c.ownCoords);
    int index = 0;
    // A missing coordinate stands for a removed activator. It leaves an id without an activator,
    // which the location check has to pass over.
    for (const auto& coords : c.activatorCoords) {
      // The running number gives each activator an id of its own, so that a later one does not
      // replace an earlier one.
      const QString id = QString::number(index++);
      if (coords)
        object->addActivator(activator(id, {{"ObjectCoords", *coords}}));
      else
        object->addRemovalMarker(id);
    }
    EXPECT_EQ(object->overlapsLocationArea(munich), c.overlaps) << c.name;
  }
}

TEST_F(ObjectRatingTest, FilteredActivatorsIncludeTheMastersIdsThatTheObjectFinds) {
  auto master = TestObjectData::create();
  // M1 has the wanted code, so its absence from both lists below is not due to the filter: the
  // object cannot find it by its id.
  master->addActivator(activator("M1", {{"ForeignCode", "1"}}));
  auto object = TestObjectData::create();
  object->setMaster(master);
  object->addActivator(activator("L1", {{"ForeignCode", "1"}}));
  object->addActivator(activator("L2", {{"ForeignCode", "2"}}));
  // The id of a removed activator has no activator behind it, so L3 must reach neither of the two
  // callbacks.
  object->addRemovalMarker("L3");
  auto filter = FilterData::create();
  filter->setForeignCode(QString("1"));

  QStringList passing;
  QStringList failing;
  object->forEachFilteredActivator(
      *filter, [&](const auto& a) { passing.append(a->activatorId()); },
      [&](const auto& a) { failing.append(a->activatorId()); });
  EXPECT_EQ(passing, QStringList{"L1"}) << "the base object does not find its master's activators";
  EXPECT_EQ(failing, QStringList{"L2"});

  passing.clear();
  // The callback for failing activators is optional; leaving it out must not change which ones
  // pass.
  object->forEachFilteredActivator(*filter, [&](const auto& a) { passing.append(a->activatorId()); });
  EXPECT_EQ(passing, QStringList{"L1"});
}

// Local "P" names the server's "GP" as its parent.
TEST_F(ObjectRatingTest, DescendantsOfTheWantedParentsPass) {
  stored(WorldLocalData::shared(), "P", {{"ParentObjectId", "GP"}});
  stored(WorldServerData::shared(), "GP", {});
  struct Case {
    const char* name;
    std::optional<QString> parentId;
    QSet<QString> wanted;
    bool fits;
  };
  // The wanted grandparent is reached in two steps: the object names "P", found in the local
  // world, and that names "GP", found only on the server. The object that names itself as its
  // parent must end in a plain rejection rather than an endless climb.
  const std::vector<Case> cases{
      {"a wanted parent", "P", {"P"}, true},
      {"a wanted grandparent in the other world", "P", {"GP"}, true},
      {"no wanted ancestor", "P", {"OTHER"}, false},
      {"the object as its own parent", "OBJ-1", {"OTHER"}, false},
  };
  for (const auto& c : cases) {
    auto object = TestObjectData::create();
    object->setOwnTag("ParentObjectId", c.parentId);
    auto filter = FilterData::create();
    filter->setParentObjectIds(c.wanted);
    const auto score = object->filterScore(*filter, true).score;
    // Read as in the criteria test: no score at all also counts as passing.
    EXPECT_EQ(!score || *score > 0, c.fits) << c.name;
  }
}

// "R" is held by both worlds with different descriptions; "S" only by the server.
TEST_F(ObjectRatingTest, SearchAlsoLooksAtTheDescriptionsOfRelatedObjects) {
  stored(WorldLocalData::shared(), "R", {{"Description", "Ferry landing"}});
  stored(WorldServerData::shared(), "R", {{"Description", "Roman bridge"}});
  stored(WorldServerData::shared(), "S", {{"Description", "Stone Arch"}});
  const QString related = MediaEntryData::relatedObjectIdKey;
  const QString kind = MediaEntryData::mediaTypeKey;
  struct Case {
    const char* name;
    TaggableData::Tags entryTags;
    QString text;
    bool matches;
  };
  // For "R" the local copy hides the server's, so "ferry" is found and "roman" is not. Only
  // entries of the related-object kind are followed, and not those that belong to a soundtrack. An
  // id that no world holds simply gives no match.
  const std::vector<Case> cases{
      {"a related object's description", {{kind, "relatedObj"}, {related, "S"}}, "arch", true},
      {"the text itself is not lower-cased", {{kind, "relatedObj"}, {related, "S"}}, "Arch", false},
      {"the local copy's description", {{kind, "relatedObj"}, {related, "R"}}, "ferry", true},
      {"not the server copy's", {{kind, "relatedObj"}, {related, "R"}}, "roman", false},
      {"an id that no world holds", {{kind, "relatedObj"}, {related, "MISSING"}}, "arch", false},
      {"an entry of another kind", {{kind, "webLink"}, {related, "S"}}, "arch", false},
      {"a soundtrack child", {{kind, "relatedObj"}, {related, "S"}, {"ParentSoundtrack", "M0"}}, "arch", false},
  };
  for (const auto& c : cases) {
    auto object = TestObjectData::create();
    // None of the texts searched for occurs in this description, so a match can only come from the
    // related object.
    object->setOwnTag("Description", "Old Tower");
    auto entry = MediaEntryData::create("M1");
    for (const auto& [key, value] : c.entryTags) entry->setTagValue(key, value);
    object->mediaContainer()->addMediaEntry(entry);
    EXPECT_EQ(object->matchesSearchText(c.text), c.matches) << c.name;
  }
}

}  // namespace

}  // namespace object_rating_test
