/*
 * Checks how filters are built, copied flat and given a location name. The first tests run the
 * initialisers and the link to a master, which a filter reads through but does not own. The next
 * ones build a source, alone or in a chain, call makeFlattenedCopy and compare the copy's stored
 * and effective values with it. The last ones pass geocoder answers in by hand through
 * applyGeocodedLocationName, so the outcome depends on the area set before. Groups and languages
 * come from shared instances, which SetUp fills and TearDown resets.
 */
#include "model/FilterData.h"

#include "model/UserGroupData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace filter_construction_test {

namespace {

using Type = FilterData::FilterType;
using State = FilterData::FilterState;
using GroupMode = FilterData::GroupDefaultMode;
using LanguageMode = FilterData::LanguageDefaultMode;

class FilterConstructionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The language sets expected below build on these two: with "independent" and an added "fr",
    // the chain test arrives at exactly {independent, de, en, fr}.
    SettingsManager::shared()->setLanguages({{"de", "de"}, {"en", "en"}});
    // The three defaults differ, and the preset "strict" names A alone. The state read for a flag
    // therefore shows which level supplied it: A from the preset, B and C from stored states or
    // these defaults.
    addGroup("open", true, {{"A", State::avoid}, {"B", State::prefer}, {"C", State::irrelevant}});
    (*WorldServerData::shared()->groups())["open"]->contentFlagPresets["strict"].flagIdToValueMap = {
        {"A", State::obligatory}};
    // Without the accessibility tag "public" this group is off under the mode anyPublic, while
    // "open" is on.
    addGroup("closed", false, {});
  }

  void TearDown() override {
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
  }

  // The defaults are rebuilt after the last flag is in the list, and the group is inserted when it
  // is complete. An id that is inserted here is what makes a group known to the filters.
  static void addGroup(const QString& groupId, bool isPublic, const std::vector<std::pair<QString, State>>& flags) {
    auto group = UserGroupServerData::initWithGroupId(groupId);
    if (isPublic) group->setTagValue(UserGroupData::accessibilityKey, QString("public"));
    for (const auto& [flagId, state] : flags) {
      UserGroupData::ContentFlagData flag;
      flag.id = flagId;
      flag.defaultFilter = state;
      group->contentFlagList.push_back(flag);
    }
    group->rebuildContentFlagDefaults();
    WorldServerData::shared()->groups()->insert(group);
  }
};

// Kept by hand: a filter type missing from this list is skipped by every loop over it, and the
// tests still pass.
const std::vector<Type> allTypes{
    Type::enabledOnlyFlag, Type::favouriteOnlyFlag, Type::activationTime,   Type::location,      Type::objectClass,
    Type::activationRole,  Type::targetType,        Type::activationObject, Type::relatedObject, Type::parentObject,
    Type::language,        Type::contentFlags,      Type::accessingTime,    Type::creationTime,  Type::recordingDuration,
    Type::creators,        Type::groups,            Type::search,           Type::foreignCode,   Type::beaconId};

}  // namespace

// Each initialiser gets the same master with conspicuous settings, so a value copied from it
// instead of read through it would show up as set locally.
TEST_F(FilterConstructionTest, InitialisersSetTheirRowAndNothingElse) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<FilterData>(const std::shared_ptr<FilterData>& master)> make;
    bool keepsMaster;
    // Absent means that the filter stores no mode of its own, which differs from storing
    // GroupMode::enabled.
    std::optional<GroupMode> ownGroupMode;
    LanguageMode languageMode;
    std::map<QString, bool> groupIds;
    std::optional<QSet<QString>> activationRoles;
  };
  // The language mode depends on the initialiser: disabled on a master, enabled for groups without
  // one, known for activation roles. An empty role set is expected as a set value and not as
  // absent.
  const std::vector<Case> cases{
      {"on a master", [](const auto& master) { return FilterData::create(master); }, true, std::nullopt,
       LanguageMode::disabled, {}, std::nullopt},
      {"groups on a master", [](const auto& master) { return FilterData::create(QSet<QString>{"x"}, master); }, true,
       GroupMode::disabled, LanguageMode::disabled, {{"x", true}}, std::nullopt},
      {"groups without master", [](const auto&) { return FilterData::create(QSet<QString>{"A", "B"}, nullptr); },
       false, GroupMode::disabled, LanguageMode::enabled, {{"A", true}, {"B", true}}, std::nullopt},
      {"no groups", [](const auto&) { return FilterData::create(QSet<QString>{}, nullptr); }, false,
       GroupMode::disabled, LanguageMode::enabled, {}, std::nullopt},
      {"activation roles",
       [](const auto&) { return FilterData::createWithActivationRoles({"background", "exclusive"}); }, false,
       GroupMode::enabled, LanguageMode::known, {}, QSet<QString>{"background", "exclusive"}},
      {"no activation roles", [](const auto&) { return FilterData::createWithActivationRoles({}); }, false,
       GroupMode::enabled, LanguageMode::known, {}, QSet<QString>{}},
  };
  for (const auto& c : cases) {
    const auto master = FilterData::create(GroupMode::anyPublic, LanguageMode::disabled);
    master->setEnabledOnly(true);
    master->setSearchText(QString("tower"));
    const auto filter = c.make(master);
    // For the makers that ignore the master, masterData is null and the comparison gives false.
    EXPECT_EQ(filter->masterData() == master, c.keepsMaster) << c.name;
    EXPECT_EQ(filter->ownGroupDefaultMode(), c.ownGroupMode) << c.name;
    EXPECT_EQ(filter->languageDefaultMode(), c.languageMode) << c.name;
    EXPECT_EQ(filter->ownGroupIds(), c.groupIds) << c.name;
    EXPECT_EQ(filter->activationRoles(), c.activationRoles) << c.name;
    // Values given at construction are a starting state and not a change, so nothing may be
    // counted or announced.
    EXPECT_EQ(filter->changeCounter(), 0) << c.name;
    EXPECT_TRUE(filter->observers().empty()) << c.name;
    for (const Type kind : allTypes) {
      // Empty input differs by kind: no groups means no entries, so the groups kind is not set
      // locally, whereas an empty set of roles is stored and counts as set.
      const bool own = (kind == Type::groups && !c.groupIds.empty()) ||
                       (kind == Type::activationRole && c.activationRoles.has_value());
      EXPECT_EQ(filter->isFilterTypeSetLocally(kind), own) << c.name << " kind " << static_cast<int>(kind);
    }
  }
}

TEST_F(FilterConstructionTest, GroupFiltersEnableExactlyTheirGroups) {
  const auto none = FilterData::create(QSet<QString>{}, nullptr);
  // The master is a temporary and is gone at the end of this statement, so the loop checks the
  // filter's own mode, disabled, and its single entry for "closed".
  const auto some = FilterData::create(QSet<QString>{"closed"}, FilterData::create(GroupMode::enabled));
  for (const QString groupId : {"open", "closed", "unknown"}) {
    EXPECT_FALSE(none->isGroupEnabled(groupId)) << groupId.toStdString();
    EXPECT_EQ(some->isGroupEnabled(groupId), groupId == "closed") << groupId.toStdString();
  }
  // There is no entry, but the mode disabled by itself makes the groups criterion count as set.
  EXPECT_TRUE(none->isFilterSet(Type::groups));
}

TEST_F(FilterConstructionTest, MasterIsNotKeptAlive) {
  auto master = FilterData::create(GroupMode::disabled);
  master->setEnabledOnly(true);
  const auto filter = FilterData::create(master);
  EXPECT_TRUE(filter->enabledOnly());
  // Drops the sole owner. From here on the filter reads as if it had no master, so enabled-only
  // goes back to false.
  master.reset();
  EXPECT_FALSE(filter->masterData());
  EXPECT_FALSE(filter->enabledOnly());
  EXPECT_EQ(filter->groupDefaultMode(), GroupMode::enabled) << "the master's mode went with it";
}

TEST_F(FilterConstructionTest, FlattenedCopyTakesTheEffectiveFlagsOnly) {
  const auto master = FilterData::create();
  master->setEnabledOnly(true);
  master->setFavouriteOnly(true);
  // The source stores neither flag itself; both values the copy must hold come from the master.
  const auto source = FilterData::create(master);

  const auto copy = source->makeFlattenedCopy();
  EXPECT_FALSE(copy->masterData());
  EXPECT_EQ(copy->ownEnabledOnly(), true);
  EXPECT_EQ(copy->ownFavouriteOnly(), true);
  for (const Type kind : allTypes) {
    if (kind == Type::enabledOnlyFlag || kind == Type::favouriteOnlyFlag) continue;
    EXPECT_FALSE(copy->isFilterTypeSetLocally(kind)) << static_cast<int>(kind);
  }

  // On a filter without master, setEnabledOnly(false) would store nothing. The copy has to store
  // false explicitly, so that its answer does not depend on a master it may be given later.
  const auto plain = FilterData::create()->makeFlattenedCopy();
  EXPECT_EQ(plain->ownEnabledOnly(), false) << "both flags are always stored on a copy";
  EXPECT_EQ(plain->ownFavouriteOnly(), false);
}

TEST_F(FilterConstructionTest, FlattenedCopyKeepsOwnCriteriaButNotLinksNameOrPresetChoice) {
  const LocationArea area{48.1, 11.5, 250};
  const QDateTime early = QDateTime::fromSecsSinceEpoch(1'000'000'000, Qt::UTC);
  const QDateTime late = QDateTime::fromSecsSinceEpoch(1'500'000'000, Qt::UTC);
  // With both modes disabled, switching on "open" and "fr" departs from what the filter would
  // answer by itself, so both leave entries for the copy to take over.
  const auto source = FilterData::create(GroupMode::disabled, LanguageMode::disabled);
  source->setMinActivationTime(early);
  source->setMaxActivationTime(late);
  source->setObjectClasses(QSet<QString>{"painting"});
  source->setActivationRoles(QSet<QString>{"exclusive"});
  source->setMinAccessingTime(early);
  source->setMaxAccessingTime(late);
  source->setMinCreationTime(early);
  source->setMaxCreationTime(late);
  source->setCreatorIds(QSet<QString>{"u1"});
  source->setMinRecordingDuration(1.5);
  source->setMaxRecordingDuration(90);
  source->setSearchText(QString("tower"));
  source->setForeignCode(QString("4006381333931"));
  source->setBeaconIds(QSet<int>{7});
  source->setActivationObjectIds(QSet<QString>{"o1"});
  source->setRelatedObjectIds(QSet<QString>{"o2"});
  source->setParentObjectIds(QSet<QString>{"o3"});
  source->setGroupEnabled("open", true);
  source->setTargetTypeEnabled("web", false);
  source->setLanguageEnabled("fr", true);
  source->setFlagState("open", "C", State::exclude);
  // "strict" covers A alone, so A is obligatory through the preset while C keeps the exclude
  // stored just before.
  source->setFlagPresetId("open", QString("strict"));
  source->setLocationArea(area);
  // Stands in for the geocoder's answer. The area must equal the one just set, or the name would
  // not be taken.
  source->applyGeocodedLocationName(area, QVariantMap{{"City", "Munich"}}, std::nullopt);
  // Without a name on the source, the later check that the copy has none would prove nothing.
  ASSERT_EQ(source->locationName(), "Munich");

  const auto copy = source->makeFlattenedCopy();
  EXPECT_EQ(copy->minActivationTime(), early);
  EXPECT_EQ(copy->maxActivationTime(), late);
  EXPECT_EQ(copy->objectClasses(), QSet<QString>{"painting"});
  EXPECT_EQ(copy->activationRoles(), QSet<QString>{"exclusive"});
  EXPECT_EQ(copy->minAccessingTime(), early);
  EXPECT_EQ(copy->maxAccessingTime(), late);
  EXPECT_EQ(copy->minCreationTime(), early);
  EXPECT_EQ(copy->maxCreationTime(), late);
  EXPECT_EQ(copy->creatorIds(), QSet<QString>{"u1"});
  EXPECT_EQ(copy->minRecordingDuration(), 1.5);
  EXPECT_EQ(copy->maxRecordingDuration(), 90);
  EXPECT_EQ(copy->searchText(), "tower");
  EXPECT_EQ(copy->foreignCode(), "4006381333931");
  EXPECT_EQ(copy->beaconIds(), QSet<int>{7});
  // The override maps are compared as stored and not by effective value, so a lost or an extra
  // entry is noticed.
  EXPECT_EQ(copy->ownGroupIds(), source->ownGroupIds());
  EXPECT_EQ(copy->ownGroupDefaultMode(), GroupMode::disabled);
  EXPECT_EQ(copy->languageDefaultMode(), LanguageMode::disabled);
  EXPECT_EQ(copy->ownTargetTypes(), source->ownTargetTypes());
  EXPECT_EQ(copy->languageEnableMap(), source->languageEnableMap());
  EXPECT_EQ(copy->locationArea(), area);
  EXPECT_FALSE(copy->locationName());
  EXPECT_EQ(copy->changeCounter(), 0) << "taking the area asks for no name";
  // The three sets of object links are the part of the own criteria that the copy leaves out.
  EXPECT_FALSE(copy->activationObjectIds());
  EXPECT_FALSE(copy->relatedObjectIds());
  EXPECT_FALSE(copy->parentObjectIds());
  // The choice of preset is gone but its effect must remain. The group's default for A is avoid,
  // so obligatory can come just from a state written into the copy.
  EXPECT_TRUE(copy->flagPresetIds().empty());
  EXPECT_EQ(copy->flagState("open", "A"), State::obligatory) << "the preset's states stay in force";
  EXPECT_EQ(copy->flagState("open", "C"), State::exclude);
}

// A copy that forgot what the master supplies would admit content of other platforms and private groups that
// the source rejects.
TEST_F(FilterConstructionTest, FlattenedCopyAnswersAsTheSourceDidWithoutItsMasters) {
  // The root gives the base: public groups on, "ios" as the sole target type, "fr" added to the
  // known languages, and two flag states.
  const auto root = FilterData::create(GroupMode::anyPublic, LanguageMode::known);
  root->setEnabledOnly(true);
  root->setTargetTypes({"ios"});
  root->setLanguageEnabled("fr", true);
  root->setFlagState("open", "B", State::exclude);
  root->setFlagState("open", "A", State::prefer);
  // The middle filter contradicts the root on purpose: it turns the public group off and the
  // private one on, hides A's prefer behind a preset and switches "de" off.
  const auto middle = FilterData::create(root);
  middle->setGroupEnabled("closed", true);
  middle->setGroupEnabled("open", false);
  middle->setFlagPresetId("open", QString("strict"));
  middle->setLanguageEnabled("de", false);
  // The source turns "open" and "de" back on and adds "web" and C. A copy made from just one of
  // the three levels would answer differently somewhere.
  const auto source = FilterData::create(middle);
  source->setTargetTypeEnabled("web", true);
  source->setGroupEnabled("open", true);
  source->setLanguageEnabled("de", true);
  source->setFlagState("open", "C", State::avoid);

  const auto copy = source->makeFlattenedCopy();
  EXPECT_FALSE(copy->masterData());
  EXPECT_EQ(copy->enabledOnly(), source->enabledOnly());
  EXPECT_EQ(copy->favouriteOnly(), source->favouriteOnly());
  EXPECT_EQ(copy->targetTypes(), source->targetTypes());
  EXPECT_EQ(copy->targetTypes(), (QSet<QString>{"ios", "web"}));
  EXPECT_EQ(copy->languageIds(), source->languageIds());
  EXPECT_EQ(copy->languageIds(), (QSet<QString>{"independent", "de", "en", "fr"}));
  // Given as a literal and not compared with the source: groupDefaultMode looks one level up, and
  // the middle filter has no mode, so the source does not read anyPublic itself. The copy must
  // store the root's mode to decide the same about groups without entries.
  EXPECT_EQ(copy->groupDefaultMode(), GroupMode::anyPublic);
  for (const QString languageId : {"de", "en", "fr", "it", "independent"})
    EXPECT_EQ(copy->isLanguageEnabled(languageId), source->isLanguageEnabled(languageId)) << languageId.toStdString();
  for (const QString groupId : {"open", "closed", "unknown"})
    EXPECT_EQ(copy->isGroupEnabled(groupId), source->isGroupEnabled(groupId)) << groupId.toStdString();
  // Z and forVImpaired are not in the group's list, so copy and source must also agree on flags
  // the group does not list.
  for (const QString flagId : {"A", "B", "C", "Z", "forVImpaired"})
    EXPECT_EQ(copy->flagState("open", flagId), source->flagState("open", flagId)) << flagId.toStdString();
  // The preset chosen on the middle filter beats the prefer that the root stores for A.
  EXPECT_EQ(copy->flagState("open", "A"), State::obligatory);
  for (const Type kind : allTypes)
    EXPECT_EQ(copy->isFilterSet(kind), source->isFilterSet(kind)) << static_cast<int>(kind);

  // The root is still alive, so a copy that kept a link to the chain would now report "android" as
  // enabled.
  root->setTargetTypeEnabled("android", true);
  EXPECT_FALSE(copy->isTargetTypeEnabled("android")) << "a copy is detached from the chain";
}

TEST_F(FilterConstructionTest, AssigningAnAreaMarksAtOnceAndClearsTheNameOnlyWhenAbsent) {
  const LocationArea area{48.1, 11.5, 250};
  const auto filter = FilterData::create();
  filter->setLocationArea(area);
  EXPECT_EQ(filter->changeCounter(), 1);
  EXPECT_FALSE(filter->locationName()) << "named only when the geocoder answers";
  filter->applyGeocodedLocationName(area, QVariantMap{{"City", "Munich"}}, std::nullopt);
  EXPECT_EQ(filter->changeCounter(), 1) << "the answer is stored without notice";

  // Marks the change at once but leaves the name alone, so for a while the filter may show the
  // name of the previous area.
  filter->setLocationArea(LocationArea{52.5, 13.4, 100});
  EXPECT_EQ(filter->changeCounter(), 2);
  EXPECT_EQ(filter->locationName(), "Munich") << "the old name stays until the new answer";

  filter->setLocationArea(std::nullopt);
  EXPECT_EQ(filter->changeCounter(), 3);
  EXPECT_FALSE(filter->locationName());

  int batchedDeliveries = 0;
  // The counter is 3 before the batch. Read inside, it is still 3, which gives 0 here; it reaches
  // 4 when the batch ends.
  filter->performChanges(false, false, [&] {
    filter->setLocationArea(area);
    batchedDeliveries = static_cast<int>(filter->changeCounter()) - 3;
  });
  EXPECT_EQ(batchedDeliveries, 0) << "inside a batch the change is only recorded";
  EXPECT_EQ(filter->changeCounter(), 4);
}

TEST_F(FilterConstructionTest, GeocoderAnswerNamesTheCurrentAreaOnly) {
  const LocationArea current{48.1, 11.5, 250};
  const LocationArea earlier{52.5, 13.4, 100};
  struct Case {
    const char* name;
    LocationArea answeredArea;
    std::optional<QVariantMap> placeInfo;
    std::optional<QString> error;
    std::optional<QString> expected;
  };
  // A matching answer is judged in this order: a city is taken even beside an error, otherwise an
  // error clears the name, otherwise the name stays. An answer for another area changes nothing,
  // not even through its error.
  const std::vector<Case> cases{
      {"city", current, QVariantMap{{"Name", "Marienplatz"}, {"City", "Munich"}}, std::nullopt, QString("Munich")},
      {"city wins over an error", current, QVariantMap{{"City", "Munich"}}, QString("timeout"), QString("Munich")},
      {"place without a city", current, QVariantMap{{"Name", "Marienplatz"}}, std::nullopt, QString("Old")},
      {"no place and no error", current, std::nullopt, std::nullopt, QString("Old")},
      {"error", current, std::nullopt, QString("offline"), std::nullopt},
      {"error with a place without city", current, QVariantMap{{"Name", "X"}}, QString("offline"), std::nullopt},
      {"late answer for an earlier area", earlier, QVariantMap{{"City", "Berlin"}}, std::nullopt, QString("Old")},
      {"late error for an earlier area", earlier, std::nullopt, QString("offline"), QString("Old")},
  };
  for (const auto& c : cases) {
    const auto filter = FilterData::create();
    filter->setLocationArea(current);
    // Starting from the name "Old" keeps the three outcomes apart: replaced, cleared or left as it
    // was.
    filter->applyGeocodedLocationName(current, QVariantMap{{"City", "Old"}}, std::nullopt);
    filter->applyGeocodedLocationName(c.answeredArea, c.placeInfo, c.error);
    EXPECT_EQ(filter->locationName(), c.expected) << c.name;
  }

  const auto cleared = FilterData::create();
  cleared->applyGeocodedLocationName(current, QVariantMap{{"City", "Munich"}}, std::nullopt);
  EXPECT_FALSE(cleared->locationName()) << "a filter without area takes no name";
}

}  // namespace filter_construction_test
