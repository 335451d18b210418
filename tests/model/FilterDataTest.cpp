/*
 * Checks what a filter answers, what it stores and when it announces a change. Values left unset
 * are looked up along the chain of masters, each kind by its own rule, and the writers for
 * overrides keep an entry just where it differs from the inherited value. The tests therefore look
 * at both sides, the effective value and the stored one, and follow changeCounter to tell real
 * changes from calls without effect. Most run tables of cases on fresh filters; the flag writers
 * are run as a sequence in which each step builds on the one before. Groups and settings are
 * shared instances, reset after each test.
 */
#include "model/FilterData.h"

#include "model/UserGroupData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace filter_data_test {

namespace {

using Type = FilterData::FilterType;
using GroupMode = FilterData::GroupDefaultMode;
using LanguageMode = FilterData::LanguageDefaultMode;

// Written out here so that the expected sets do not come from the code under test. Sizes below
// follow from it: leaving one type on stores 5 - 1 = 4 entries.
const QSet<QString> allTargetTypes{"web", "ios", "android", "appleCar", "androidAuto"};

// Counts deliveries, not changes. They arrive through the main queue, so a test has to drain it
// before it reads calls.
class CountingObserver : public Observer {
 public:
  void objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) override { ++calls; }
  int calls = 0;
};

// a takes what it leaves unset from b, b from c. Every filter has no modes of its own unless a case sets them.
struct Chain {
  // The struct owns all three filters, because a filter does not keep its master alive.
  std::shared_ptr<FilterData> a = FilterData::create();
  std::shared_ptr<FilterData> b = FilterData::create();
  std::shared_ptr<FilterData> c = FilterData::create();
  Chain() {
    a->setMasterData(b);
    b->setMasterData(c);
  }
};

class FilterDataTest : public ::testing::Test {
 protected:
  // Groups and preferred languages are visible to every filter, so leftovers from one test could
  // change what the next one reads.
  void TearDown() override {
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
  }

  // The accessibility tag is written just for public groups. Its absence is what makes the mode
  // anyPublic leave a group off.
  static void addGroup(const QString& groupId, bool isPublic) {
    auto group = UserGroupServerData::initWithGroupId(groupId);
    if (isPublic) group->setTagValue(UserGroupData::accessibilityKey, QString("public"));
    WorldServerData::shared()->groups()->insert(group);
  }
};

}  // namespace

TEST_F(FilterDataTest, FreshFilterOffersEverythingButCountsAsActive) {
  const auto filter = FilterData::create();
  EXPECT_EQ(filter->targetTypes(), allTargetTypes);
  EXPECT_FALSE(filter->enabledOnly());
  EXPECT_FALSE(filter->favouriteOnly());
  EXPECT_FALSE(filter->isFilterSet(Type::targetType));
  // Unlike target types, content flags count as set before any state is stored, which by itself
  // makes hasActiveCriteria true.
  EXPECT_TRUE(filter->isFilterSet(Type::contentFlags));
  EXPECT_TRUE(filter->hasActiveCriteria()) << "content flags are always in force";
  EXPECT_EQ(filter->languageIds(), SettingsManager::shared()->allPreferredLanguageIds());
  EXPECT_TRUE(filter->isLanguageEnabled("independent"));
  EXPECT_EQ(filter->languageDefaultMode(), LanguageMode::known);
  // This is the value read when neither the filter nor a master has a mode; the filter stores
  // none.
  EXPECT_EQ(filter->groupDefaultMode(), GroupMode::enabled);
}

TEST_F(FilterDataTest, UnsetValuesFallBackToTheMasterAsEachRuleSays) {
  struct Case {
    const char* name;
    std::function<void(Chain&)> setup;
    // Reads the chain after setup, mostly through a, so a case shows how far up a value is found:
    // in b, in c or not at all.
    std::function<bool(const Chain&)> holds;
  };
  // Taken from the settings and not spelled out, so the expected sets hold whatever languages are
  // preferred on the machine.
  const QSet<QString> preferred = SettingsManager::shared()->allPreferredLanguageIds();
  const std::vector<Case> cases{
      {"enabled-only follows the whole chain", [](Chain& ch) { ch.c->setEnabledOnly(true); },
       [](const Chain& ch) { return ch.a->enabledOnly(); }},
      {"favourite-only looks one level up only", [](Chain& ch) { ch.c->setFavouriteOnly(true); },
       [](const Chain& ch) { return !ch.a->favouriteOnly() && ch.b->favouriteOnly(); }},
      {"target type follows the whole chain", [](Chain& ch) { ch.c->setTargetTypeEnabled("web", false); },
       [](const Chain& ch) { return !ch.a->isTargetTypeEnabled("web") && ch.a->isTargetTypeEnabled("ios"); }},
      {"the nearer master's target entry wins",
       [](Chain& ch) {
         // Order matters: b's true is stored because c already says false. The other way round it
         // would equal the inherited value and leave no entry.
         ch.c->setTargetTypeEnabled("web", false);
         ch.b->setTargetTypeEnabled("web", true);
       },
       [](const Chain& ch) { return ch.a->isTargetTypeEnabled("web") && ch.a->targetTypes() == allTargetTypes; }},
      {"language follows the whole chain, then the preferred languages",
       [](Chain& ch) { ch.c->setLanguageEnabled("xx", true); },
       [](const Chain& ch) {
         // "xx" comes from c and "independent" from the preferred languages; "yy" is found in
         // neither and is off.
         return ch.a->isLanguageEnabled("xx") && ch.a->isLanguageEnabled("independent") &&
                !ch.a->isLanguageEnabled("yy");
       }},
      {"language ids build on the master's set",
       [](Chain& ch) {
         ch.c->setLanguageEnabled("independent", false);
         ch.b->setLanguageEnabled("xx", true);
       },
       [preferred](const Chain& ch) {
         // Each level applies its entries to the set from above: c takes "independent" out of the
         // preferred languages, b adds "xx", and a, without entries, returns the result.
         return ch.a->languageIds() == (preferred - QSet<QString>{"independent"}) + QSet<QString>{"xx"};
       }},
      {"plain criteria never fall back",
       [](Chain& ch) {
         // The values sit on both upper levels, so a fallback of one step or of two would be
         // noticed.
         ch.c->setSearchText(QString("tower"));
         ch.b->setObjectClasses(QSet<QString>{"painting"});
         ch.b->setLocationArea(LocationArea{48.1, 11.5, 100});
       },
       [](const Chain& ch) {
         return !ch.a->searchText() && !ch.a->objectClasses() && !ch.a->locationArea() &&
                !ch.a->isFilterSet(Type::search) && !ch.a->isFilterSet(Type::objectClass) &&
                !ch.a->isFilterSet(Type::location);
       }},
      {"group default mode looks one level up only",
       [](Chain& ch) {
         // Assigning to c destroys the old filter, which leaves b without a master, so b has to be
         // linked to the new one.
         ch.c = FilterData::create(GroupMode::disabled);
         ch.b->setMasterData(ch.c);
       },
       [](const Chain& ch) {
         // b finds c's mode directly above. a finds no mode in b, does not look further and reads
         // enabled.
         return ch.b->groupDefaultMode() == GroupMode::disabled && ch.a->groupDefaultMode() == GroupMode::enabled;
       }},
      {"a group default comes from the master's own entry first",
       [](Chain& ch) {
         ch.c = FilterData::create(GroupMode::disabled);
         ch.b->setMasterData(ch.c);
         ch.b->setGroupEnabled("g", true);
       },
       [](const Chain& ch) { return ch.a->isGroupEnabledByDefault("g") && !ch.a->isGroupEnabledByDefault("h"); }},
      {"a group default follows the chain down to a mode",
       [](Chain& ch) {
         // The mode sits two levels above a. groupDefaultMode would not look that far, but the
         // default of a single group follows the chain down to it.
         ch.c = FilterData::create(GroupMode::enabled);
         ch.b->setMasterData(ch.c);
       },
       [](const Chain& ch) { return ch.a->isGroupEnabled("g") && ch.a->isGroupEnabledByDefault("g"); }},
      {"no mode at any level: mode reads enabled, yet every group is off",
       [](Chain&) {},
       [](const Chain& ch) {
         return ch.a->groupDefaultMode() == GroupMode::enabled && !ch.a->isGroupEnabled("g") &&
                !ch.a->isFilterSet(Type::groups);
       }},
      {"the master's criteria in force count for target types and languages",
       [](Chain& ch) { ch.c->setTargetTypeEnabled("android", false); },
       [](const Chain& ch) {
         // isFilterSet asks for the effect and finds c's entry, while isFilterTypeSetLocally looks
         // at a's own, empty map.
         return ch.a->isFilterSet(Type::targetType) && !ch.a->isFilterTypeSetLocally(Type::targetType);
       }},
      {"a master that is gone answers nothing",
       [](Chain& ch) {
         // b has one owner, the struct, so clearing that pointer destroys it. Its stored values go
         // with it, and a returns to its defaults.
         ch.b->setEnabledOnly(true);
         ch.b->setTargetTypeEnabled("web", false);
         ch.b = nullptr;
       },
       [](const Chain& ch) { return !ch.a->masterData() && !ch.a->enabledOnly() && ch.a->isTargetTypeEnabled("web"); }},
  };
  for (const auto& c : cases) {
    // A new chain for every case, since the setups change and even replace the filters.
    Chain chain;
    c.setup(chain);
    EXPECT_TRUE(c.holds(chain)) << c.name;
  }
}

TEST_F(FilterDataTest, FlagWritersStoreOnlyWhatDiffersFromTheMaster) {
  struct Step {
    const char* name;
    bool useMaster;
    bool favourite;  // else enabled-only
    bool value;
    // Absent means that no own value is held, which is not the same as a stored false.
    std::optional<bool> stored;
    bool read;
    qint64 changes;  // total announced so far by the filter
  };
  // Both flags are true on the master, so under it false is the value that has to be stored and
  // true the one that can be dropped.
  auto master = FilterData::create();
  master->setEnabledOnly(true);
  master->setFavouriteOnly(true);
  auto withMaster = FilterData::create();
  withMaster->setMasterData(master);
  auto alone = FilterData::create();
  // The steps depend on their order, and each filter has its own count. Enabled-only compares the
  // new value with the one in force, so true under a true master does nothing. Favourite-only
  // compares it with the own stored value: absent differs from true, so the step is announced (2
  // to 3) although absent is stored again.
  const std::vector<Step> steps{
      {"false without master stores nothing", false, false, false, std::nullopt, false, 0},
      {"true without master is stored", false, false, true, true, true, 1},
      {"false again without master removes it", false, false, false, std::nullopt, false, 2},
      {"equal to the master is nothing", true, false, true, std::nullopt, true, 0},
      {"differing from the master is stored", true, false, false, false, false, 1},
      {"back to the master's value removes it", true, false, true, std::nullopt, true, 2},
      {"favourite equal to the master stores absent, still announced", true, true, true, std::nullopt, true, 3},
      {"favourite differing from the master", true, true, false, false, false, 4},
      {"favourite equal to its own value is nothing", true, true, false, false, false, 4},
      {"favourite without master stores true", false, true, true, true, true, 3},
  };
  for (const auto& step : steps) {
    auto& filter = step.useMaster ? withMaster : alone;
    if (step.favourite) {
      filter->setFavouriteOnly(step.value);
      EXPECT_EQ(filter->ownFavouriteOnly(), step.stored) << step.name;
      EXPECT_EQ(filter->favouriteOnly(), step.read) << step.name;
      // A stored false also counts as set locally; what matters is that a value is there.
      EXPECT_EQ(filter->isFilterTypeSetLocally(Type::favouriteOnlyFlag), step.stored.has_value()) << step.name;
    } else {
      filter->setEnabledOnly(step.value);
      EXPECT_EQ(filter->ownEnabledOnly(), step.stored) << step.name;
      EXPECT_EQ(filter->enabledOnly(), step.read) << step.name;
      EXPECT_EQ(filter->isFilterTypeSetLocally(Type::enabledOnlyFlag), step.stored.has_value()) << step.name;
    }
    EXPECT_EQ(filter->changeCounter(), step.changes) << step.name;
  }
}

TEST_F(FilterDataTest, TargetTypeAndLanguageWritersKeepOverridesOnly) {
  auto master = FilterData::create();
  master->setTargetTypes({"ios"});
  // "ios" matches the default and needs no entry; the other four types are stored as false.
  EXPECT_EQ(master->ownTargetTypes().size(), 4u);
  auto filter = FilterData::create();
  filter->setMasterData(master);

  // "ios" is already on through the master, "web" differs and is stored, "desktop" is no known
  // type. The whole call is one announcement.
  filter->setTargetTypes({"ios", "web", "desktop"});
  EXPECT_EQ(filter->ownTargetTypes(), (std::map<QString, bool>{{"web", true}})) << "unknown values are ignored";
  EXPECT_EQ(filter->targetTypes(), (QSet<QString>{"ios", "web"}));
  EXPECT_EQ(filter->changeCounter(), 1);
  filter->setTargetTypeEnabled("web", false);
  EXPECT_TRUE(filter->ownTargetTypes().empty()) << "back to the inherited value";
  EXPECT_EQ(filter->changeCounter(), 2);
  filter->setTargetTypeEnabled("web", false);
  EXPECT_EQ(filter->changeCounter(), 2) << "no change, no announcement";

  // Fixes the inherited set, so the entries expected next do not depend on the preferred languages
  // of the machine.
  master->setLanguageIds({"independent", "de", "fr"});
  // Wanted is {de, it}, inherited is {independent, de, fr}. "de" agrees and gets no entry,
  // "independent" and "fr" are switched off, "it" is switched on.
  filter->setLanguageIds({"de", "it"});
  EXPECT_EQ(filter->languageEnableMap(),
            (std::map<QString, bool>{{"independent", false}, {"fr", false}, {"it", true}}));
  EXPECT_EQ(filter->languageIds(), (QSet<QString>{"de", "it"}));
  // Equals the master's value, so the entry is removed and not turned into true. The counter
  // reaches 4: two changes to target types, one setLanguageIds and this one.
  filter->setLanguageEnabled("fr", true);
  EXPECT_FALSE(filter->languageEnableMap().contains("fr"));
  EXPECT_EQ(filter->changeCounter(), 4);
  master->setLanguageEnabled("it", true);
  // "fr" and "de" now come from the master, "it" is on by the filter's own entry, and
  // "independent" stays out through the own false.
  EXPECT_EQ(filter->languageIds(), (QSet<QString>{"de", "it", "fr"})) << "the master's later changes show through";
}

TEST_F(FilterDataTest, SelectionsExpandToEveryValueAndCollapseBack) {
  auto filter = FilterData::create();
  auto observer = std::make_shared<CountingObserver>();
  filter->addObserver("screen", observer);

  // An absent set means that every class is admitted, so "painting" already counts as selected and
  // no set may be created.
  filter->setObjectClassSelected("painting", true);
  EXPECT_FALSE(filter->objectClasses()) << "selecting within no restriction changes nothing";
  // The first deselection turns "no restriction" into the full list of 23 values and takes
  // "painting" out, which leaves 22.
  filter->setObjectClassSelected("painting", false);
  ASSERT_TRUE(filter->objectClasses());
  EXPECT_EQ(filter->objectClasses()->size(), 22u) << "the empty value and the 21 other classes";
  EXPECT_TRUE(filter->isObjectClassSelected(""));
  EXPECT_TRUE(filter->isObjectClassSelected("place"));
  EXPECT_FALSE(filter->isObjectClassSelected("painting"));
  // Deliveries wait in the main queue; without draining it the count could still be 0.
  drainMainQueue();
  EXPECT_EQ(observer->calls, 1) << "the whole edit is one announcement";

  // This completes the set to all 23 values again. It must fall back to absent, since a stored
  // full set would count as an active criterion.
  filter->setObjectClassSelected("painting", true);
  EXPECT_FALSE(filter->objectClasses()) << "all selected again is no restriction";
  drainMainQueue();
  EXPECT_EQ(observer->calls, 2);

  // Roles expand in the same way: four values in all, of which three remain.
  filter->setActivationRoleSelected("permanent", false);
  EXPECT_EQ(filter->activationRoles(), (QSet<QString>{"", "background", "exclusive"}));
  filter->setActivationRoleSelected("", false);
  EXPECT_EQ(filter->activationRoles(), (QSet<QString>{"background", "exclusive"}));
  EXPECT_FALSE(filter->isActivationRoleSelected(""));
}

TEST_F(FilterDataTest, GroupEntriesDifferFromTheDefaultOnly) {
  addGroup("open", true);
  addGroup("closed", false);
  auto filter = FilterData::create(GroupMode::anyPublic);
  EXPECT_TRUE(filter->isGroupEnabled("open"));
  EXPECT_FALSE(filter->isGroupEnabled("closed"));
  // An id that is not among the shared groups cannot be found to be public, so it is off.
  EXPECT_FALSE(filter->isGroupEnabled("unknown"));

  // The default for a public group is already on, so neither an entry nor an announcement may
  // result.
  filter->setGroupEnabled("open", true);
  EXPECT_TRUE(filter->ownGroupIds().empty());
  EXPECT_EQ(filter->changeCounter(), 0);
  filter->setGroupEnabled("closed", true);
  EXPECT_EQ(filter->ownGroupIds(), (std::map<QString, bool>{{"closed", true}}));
  EXPECT_TRUE(filter->isGroupEnabled("closed"));
  // Off is the default for "closed", so the entry is removed and no false is stored. Adding and
  // removing make two announcements.
  filter->setGroupEnabled("closed", false);
  EXPECT_TRUE(filter->ownGroupIds().empty());
  EXPECT_EQ(filter->changeCounter(), 2);
}

TEST_F(FilterDataTest, CriteriaCountAsSetEvenWhenEmpty) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<FilterData>()> make;
    Type kind;
    // The effective answer, which includes modes and masters; setLocally beside it looks at stored
    // values alone.
    bool set;
    bool setLocally;
  };
  const auto with = [](std::optional<GroupMode> groupMode, LanguageMode languageMode,
                       const std::function<void(FilterData&)>& edit) {
    // Captures by copy, because edit refers to an argument that may be a temporary, gone by the
    // time the case runs.
    return [=] {
      auto filter = FilterData::create(groupMode, languageMode);
      edit(*filter);
      return filter;
    };
  };
  // Uses language mode enabled and no group mode, so the filter starts with neither languages nor
  // groups counting as set.
  const auto plain = [&](const std::function<void(FilterData&)>& edit) {
    return with(std::nullopt, LanguageMode::enabled, edit);
  };
  const auto nothing = [](FilterData&) {};
  // The lambda below holds a copy of this pointer, which keeps the master alive while the filter
  // is checked.
  const auto enabledMaster = FilterData::create();
  enabledMaster->setEnabledOnly(true);
  const std::vector<Case> cases{
      {"empty class set", plain([](FilterData& f) { f.setObjectClasses(QSet<QString>{}); }), Type::objectClass, true,
       true},
      {"empty search text", plain([](FilterData& f) { f.setSearchText(QString()); }), Type::search, true, true},
      {"empty beacon set", plain([](FilterData& f) { f.setBeaconIds(QSet<int>{}); }), Type::beaconId, true, true},
      {"only a maximum time", plain([](FilterData& f) { f.setMaxCreationTime(QDateTime::currentDateTimeUtc()); }),
       Type::creationTime, true, true},
      {"only a minimum duration", plain([](FilterData& f) { f.setMinRecordingDuration(0.0); }),
       Type::recordingDuration, true, true},
      {"no creators", plain(nothing), Type::creators, false, false},
      {"enabled-only false stored under a master", plain([=](FilterData& f) {
         // The master must be set first. Under its true the value false differs and is stored;
         // without a master nothing would be kept, and setLocally would be false.
         f.setMasterData(enabledMaster);
         f.setEnabledOnly(false);
       }),
       Type::enabledOnlyFlag, false, true},
      {"language mode enabled, no entries", plain(nothing), Type::language, false, false},
      {"language mode known", with(std::nullopt, LanguageMode::known, nothing), Type::language, true, false},
      {"language mode disabled", with(std::nullopt, LanguageMode::disabled, nothing), Type::language, true, false},
      {"a language entry", plain([](FilterData& f) { f.setLanguageEnabled("xx", true); }), Type::language, true, true},
      {"group mode enabled", with(GroupMode::enabled, LanguageMode::enabled, nothing), Type::groups, false, false},
      {"group mode any public", with(GroupMode::anyPublic, LanguageMode::enabled, nothing), Type::groups, true, false},
      {"a group entry", plain([](FilterData& f) { f.setGroupEnabled("g", true); }), Type::groups, true, true},
      {"a preset choice is no local flag state", plain([](FilterData& f) { f.setFlagPresetId("g", QString("p")); }),
       Type::contentFlags, true, false},
      {"a stored flag state", plain([](FilterData& f) { f.setFlagState("g", "f", FilterData::FilterState::exclude); }),
       Type::contentFlags, true, true},
  };
  for (const auto& c : cases) {
    const auto filter = c.make();
    // Both answers are checked for each case because they can part: the mode "known" is set but
    // not locally, and an own enabled-only of false is local but not set.
    EXPECT_EQ(filter->isFilterSet(c.kind), c.set) << c.name;
    EXPECT_EQ(filter->isFilterTypeSetLocally(c.kind), c.setLocally) << c.name;
  }
}

TEST_F(FilterDataTest, ActiveCriteriaIgnoreRolesTargetsAndBeacons) {
  // Content flags count as active in a plain filter and would hide the kinds tested here, so this
  // class reports them as unsupported.
  class NoFlags : public FilterData {
   public:
    // Language mode enabled for the same reason: known or disabled would count as a set criterion.
    NoFlags() : FilterData(std::nullopt, LanguageDefaultMode::enabled) {}
    bool supportsFilterType(FilterType kind) const override { return kind != FilterType::contentFlags; }
  };
  const auto filter = std::make_shared<NoFlags>();
  EXPECT_FALSE(filter->hasActiveCriteria());
  filter->setActivationRoles(QSet<QString>{"background"});
  filter->setTargetTypeEnabled("web", false);
  filter->setBeaconIds(QSet<int>{7});
  EXPECT_FALSE(filter->hasActiveCriteria());
  // Shows that the answer can still become true, so the false above is due to the three kinds and
  // not to the subclass.
  filter->setForeignCode(QString("4006381333931"));
  EXPECT_TRUE(filter->hasActiveCriteria());
}

TEST_F(FilterDataTest, ClearingAnnouncesOnlyForPlainCriteria) {
  struct Case {
    Type kind;
    std::function<void(FilterData&)> set;
    // How much the counter grows through the clearing alone.
    qint64 announcements;
  };
  const QDateTime now = QDateTime::currentDateTimeUtc();
  // The flags and the kinds kept as overrides clear silently, so a caller that needs a notice has
  // to give it itself. Kinds with a minimum and a maximum count 2 even though just one end was
  // set; the other plain criteria count 1.
  const std::vector<Case> cases{
      {Type::enabledOnlyFlag, [](FilterData& f) { f.setEnabledOnly(true); }, 0},
      {Type::favouriteOnlyFlag, [](FilterData& f) { f.setFavouriteOnly(true); }, 0},
      {Type::activationTime, [&](FilterData& f) { f.setMinActivationTime(now); }, 2},
      {Type::accessingTime, [&](FilterData& f) { f.setMaxAccessingTime(now); }, 2},
      {Type::recordingDuration, [](FilterData& f) { f.setMaxRecordingDuration(3.5); }, 2},
      {Type::location, [](FilterData& f) { f.setLocationArea(LocationArea{1, 2, 3}); }, 1},
      {Type::parentObject, [](FilterData& f) { f.setParentObjectIds(QSet<QString>{"p"}); }, 1},
      {Type::foreignCode, [](FilterData& f) { f.setForeignCode(QString("c")); }, 1},
      {Type::targetType, [](FilterData& f) { f.setTargetTypeEnabled("web", false); }, 0},
      {Type::language, [](FilterData& f) { f.setLanguageEnabled("xx", true); }, 0},
      {Type::contentFlags, [](FilterData& f) { f.setFlagState("g", "f", FilterData::FilterState::avoid); }, 0},
      {Type::groups, [](FilterData& f) { f.setGroupEnabled("g", true); }, 0},
  };
  for (const auto& c : cases) {
    auto filter = FilterData::create();
    c.set(*filter);
    // Makes sure there is something to clear; otherwise the check after clearing would hold
    // without proving anything.
    ASSERT_TRUE(filter->isFilterTypeSetLocally(c.kind)) << static_cast<int>(c.kind);
    // Setting the value has already raised the counter, so the difference is compared and not the
    // total.
    const qint64 before = filter->changeCounter();
    filter->clearFilterType(c.kind);
    EXPECT_FALSE(filter->isFilterTypeSetLocally(c.kind)) << static_cast<int>(c.kind);
    EXPECT_EQ(filter->changeCounter() - before, c.announcements) << static_cast<int>(c.kind);
  }
}

TEST_F(FilterDataTest, ResetAllKeepsObjectLinksPresetsAndModesInOneAnnouncement) {
  auto master = FilterData::create();
  // Both modes differ from what a plain create gives, so a reset that also put the modes back
  // would be noticed.
  auto filter = FilterData::create(GroupMode::disabled, LanguageMode::disabled);
  filter->setMasterData(master);
  filter->setEnabledOnly(true);
  filter->setFavouriteOnly(true);
  filter->setObjectClasses(QSet<QString>{"painting"});
  filter->setActivationObjectIds(QSet<QString>{"a"});
  filter->setRelatedObjectIds(QSet<QString>{"r"});
  filter->setParentObjectIds(QSet<QString>{"p"});
  filter->setLocationArea(LocationArea{1, 2, 3});
  filter->setLanguageEnabled("xx", true);
  filter->setGroupEnabled("g", true);
  // The preset choice and the flag state concern the same group, and they part at the reset: the
  // choice stays, the state goes.
  filter->setFlagPresetId("g", QString("family"));
  filter->setFlagState("g", "f", FilterData::FilterState::exclude);
  filter->setSearchText(QString("tower"));
  filter->setBeaconIds(QSet<int>{4});
  const qint64 before = filter->changeCounter();

  filter->resetAll();
  // Clearing the classes, the location or the search text singly would announce each time; the
  // reset must join them all into one.
  EXPECT_EQ(filter->changeCounter() - before, 1);
  // Parent objects are in this list, so they are cleared, unlike the activation and related
  // objects checked below.
  for (const Type kind : {Type::enabledOnlyFlag, Type::favouriteOnlyFlag, Type::objectClass, Type::parentObject,
                          Type::location, Type::language, Type::groups, Type::contentFlags, Type::search,
                          Type::beaconId})
    EXPECT_FALSE(filter->isFilterTypeSetLocally(kind)) << static_cast<int>(kind);
  EXPECT_EQ(filter->activationObjectIds(), QSet<QString>{"a"});
  EXPECT_EQ(filter->relatedObjectIds(), QSet<QString>{"r"});
  EXPECT_EQ(filter->flagPresetId("g"), QString("family"));
  EXPECT_EQ(filter->languageDefaultMode(), LanguageMode::disabled);
  EXPECT_EQ(filter->ownGroupDefaultMode(), GroupMode::disabled);
  // The link to the master survives, so after the reset the filter goes on reading inherited
  // values through it.
  EXPECT_EQ(filter->masterData(), master);
}

}  // namespace filter_data_test
