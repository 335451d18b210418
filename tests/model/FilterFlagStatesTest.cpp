/*
 * Checks how a FilterData settles the state of a content flag when a preset, its own entry, its
 * master chain, the accessibility mode and the group's default may each have a say. Each test
 * starts from one freshly registered group in the shared WorldServerData and reads the outcome
 * through flagState or a walk over the group's flags. The group data and the settings are
 * singletons, so a mode set in one step holds until it is changed or reset.
 */
#include "model/FilterData.h"

#include "model/UserGroupData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace filter_flag_states_test {

namespace {

using State = FilterData::FilterState;

// The known group "museum" lists A (default avoid), B (default prefer) and C (default irrelevant), and
// defines the presets "strict" (A obligatory) and "calm" (B exclude).
class FilterFlagStatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto group = UserGroupServerData::initWithGroupId("museum");
    group->contentFlagList = {flag("A", State::avoid), flag("B", State::prefer), flag("C", State::irrelevant)};
    // The defaults are derived from contentFlagList, so this must follow a change to the list;
    // tests that append flags call it again.
    group->rebuildContentFlagDefaults();
    group->contentFlagPresets["strict"].flagIdToValueMap = {{"A", State::obligatory}};
    group->contentFlagPresets["calm"].flagIdToValueMap = {{"B", State::exclude}};
    WorldServerData::shared()->groups()->insert(group);
  }

  void TearDown() override {
    // Drops the group together with the mode, so that neither a flag list extended by one test nor
    // a mode left on can change the next test's defaults.
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
  }

  static UserGroupData::ContentFlagData flag(const QString& id, State defaultState) {
    UserGroupData::ContentFlagData data;
    data.id = id;
    data.defaultFilter = defaultState;
    return data;
  }

  static std::shared_ptr<UserGroupData> museum() { return (*WorldServerData::shared()->groups())["museum"]; }
};

}  // namespace

TEST_F(FilterFlagStatesTest, StateComesFromPresetThenOwnMapThenMasterChainThenDefaults) {
  struct Level {
    std::optional<QString> preset;
    std::optional<State> own;
  };
  struct Case {
    const char* name;
    QString group;
    QString flag;
    Level filter;
    std::vector<Level> masters;  // nearest first
    bool visuallyImpaired;
    State expected;
  };
  // In "preset silent on the flag", calm names only B, so for A the lookup falls through to the
  // own entry prefer; under strict the same entry loses to obligatory. "down the whole chain"
  // passes two silent filters, the one under test and its nearest master, before the second
  // master's obligatory beats B's default prefer. Presets belong to a group, so strict means
  // nothing in the group "unknown" and A ends at irrelevant.
  const std::vector<Case> cases{
      {"group default", "museum", "A", {}, {}, false, State::avoid},
      {"chosen preset", "museum", "A", {"strict", {}}, {}, false, State::obligatory},
      {"preset the group lacks", "museum", "A", {"gone", {}}, {}, false, State::avoid},
      {"own state", "museum", "A", {{}, State::exclude}, {}, false, State::exclude},
      {"preset hides the own state", "museum", "A", {"strict", State::prefer}, {}, false, State::obligatory},
      {"preset silent on the flag", "museum", "A", {"calm", State::prefer}, {}, false, State::prefer},
      {"master's own state beats the group", "museum", "A", {}, {{{}, State::exclude}}, false, State::exclude},
      {"master's preset", "museum", "A", {}, {{"strict", {}}}, false, State::obligatory},
      {"own state beats the master", "museum", "A", {{}, State::prefer}, {{{}, State::exclude}}, false, State::prefer},
      {"down the whole chain", "museum", "B", {}, {{}, {{}, State::obligatory}}, false, State::obligatory},
      {"chain without states ends at the group", "museum", "B", {}, {{}, {}}, false, State::prefer},
      {"unlisted flag", "museum", "Z", {}, {}, false, State::irrelevant},
      {"for the visually impaired, mode on", "museum", "forVImpaired", {}, {}, true, State::prefer},
      {"for the visually impaired, mode off", "museum", "forVImpaired", {}, {}, false, State::exclude},
      {"not for the visually impaired, mode on", "museum", "nonVImpaired", {}, {}, true, State::exclude},
      {"not for the visually impaired, mode off", "museum", "nonVImpaired", {}, {}, false, State::irrelevant},
      {"built-in under a master", "museum", "forVImpaired", {}, {{}}, true, State::prefer},
      {"unknown group, listed elsewhere", "unknown", "A", {"strict", {}}, {}, false, State::irrelevant},
      {"unknown group, built-in", "unknown", "nonVImpaired", {}, {}, true, State::exclude},
      {"unknown group, own state", "unknown", "A", {{}, State::avoid}, {}, false, State::avoid},
  };
  for (const auto& c : cases) {
    SettingsManager::shared()->setVisuallyImpairedMode(c.visuallyImpaired);
    std::vector<Level> levels{c.filter};
    levels.insert(levels.end(), c.masters.begin(), c.masters.end());
    std::vector<std::shared_ptr<FilterData>> chain;
    for (const Level& level : levels) {
      auto filter = FilterData::create();
      filter->setFlagPresetId(c.group, level.preset);
      // Runs while this filter has no master yet. Every own state in the table differs from the
      // flag's default, because a state equal to it would leave no entry and the case would prove
      // nothing.
      if (level.own) filter->setFlagState(c.group, c.flag, *level.own);
      if (!chain.empty()) chain.back()->setMasterData(filter);
      chain.push_back(filter);
    }
    EXPECT_EQ(chain.front()->flagState(c.group, c.flag), c.expected) << c.name;
  }
}

TEST_F(FilterFlagStatesTest, DefaultsFollowTheGroupAndTheModeAtOnce) {
  // One filter without any entry serves all the checks, so each new answer shows that the default
  // is looked up on the call and not kept from an earlier one.
  const auto filter = FilterData::create();
  EXPECT_EQ(filter->flagState("museum", "forVImpaired"), State::exclude);
  SettingsManager::shared()->setVisuallyImpairedMode(true);
  EXPECT_EQ(filter->flagState("museum", "forVImpaired"), State::prefer);

  museum()->contentFlagList.push_back(flag("forVImpaired", State::irrelevant));
  museum()->rebuildContentFlagDefaults();
  EXPECT_EQ(filter->flagState("museum", "forVImpaired"), State::prefer) << "the mode decides over the group's default";
  SettingsManager::shared()->setVisuallyImpairedMode(false);
  EXPECT_EQ(filter->flagState("museum", "forVImpaired"), State::irrelevant) << "off, the group's default stands";
}

// Every group lists its flags with a default, so the mode must come before the group's default to count at all; the
// visitor's own choice, in the filter or a master of it, still comes before the mode.
TEST_F(FilterFlagStatesTest, TheVisuallyImpairedModeDecidesTheAccessibilityFlagsAGroupListsUnlessTheVisitorChose) {
  // Both defaults contradict what the mode would give (prefer and exclude), so the state read back
  // reveals which source decided.
  museum()->contentFlagList.push_back(flag("forVImpaired", State::exclude));
  museum()->contentFlagList.push_back(flag("nonVImpaired", State::obligatory));
  museum()->rebuildContentFlagDefaults();
  struct Case {
    const char* name;
    bool visuallyImpaired;
    std::optional<State> ownForVImpaired;
    std::optional<State> mastersNonVImpaired;
    State forVImpaired;
    State nonVImpaired;
    QStringList excluded;
    QStringList obligatory;
  };
  // The lists hold just the flags that end up as exclude or obligatory. In the last row avoid and
  // irrelevant are neither, and A, B and C keep avoid, prefer and irrelevant, so both lists stay
  // empty.
  const std::vector<Case> cases{
      {"mode on", true, {}, {}, State::prefer, State::exclude, {"nonVImpaired"}, {}},
      {"mode off: the group's defaults", false, {}, {}, State::exclude, State::obligatory, {"forVImpaired"},
       {"nonVImpaired"}},
      {"mode on, the visitor's own choices", true, State::avoid, State::irrelevant, State::avoid, State::irrelevant, {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsManager::shared()->setVisuallyImpairedMode(c.visuallyImpaired);
    const auto master = FilterData::create();
    const auto filter = FilterData::create(master);
    if (c.mastersNonVImpaired) master->setFlagState("museum", "nonVImpaired", *c.mastersNonVImpaired);
    if (c.ownForVImpaired) filter->setFlagState("museum", "forVImpaired", *c.ownForVImpaired);
    EXPECT_EQ(filter->flagState("museum", "forVImpaired"), c.forVImpaired);
    EXPECT_EQ(filter->flagState("museum", "nonVImpaired"), c.nonVImpaired);
    QStringList excluded;
    QStringList obligatory;
    ASSERT_TRUE(filter->obligatoryAndExcludedFlagIds("museum", excluded, obligatory));
    EXPECT_EQ(excluded, c.excluded) << "what the object lists leave out";
    EXPECT_EQ(obligatory, c.obligatory);
  }
}

TEST_F(FilterFlagStatesTest, SettingTheDefaultStateRemovesEveryDefaultEntryInOneAnnouncement) {
  auto master = FilterData::create();
  master->setFlagState("museum", "C", State::avoid);
  const auto filter = FilterData::create();
  filter->setMasterData(master);
  filter->setFlagState("museum", "A", State::exclude);
  // Must come before the master's B is set below: with obligatory already inherited, this call
  // would change nothing and leave no entry to clean up.
  filter->setFlagState("museum", "B", State::obligatory);
  filter->setFlagState("other", "X", State::prefer);
  master->setFlagState("museum", "B", State::obligatory);  // B now equals its default
  const qint64 before = filter->changeCounter();

  // avoid is A's default, so A's entry goes; the same call also sweeps out B, whose entry has come
  // to equal the master's state. Two entries vanish, yet the counter rises by 1.
  filter->setFlagState("museum", "A", State::avoid);
  EXPECT_EQ(filter->changeCounter() - before, 1);
  // at() throws for a missing key, so this also pins that the group keeps an empty map after its
  // last entry is gone.
  EXPECT_EQ(filter->flagsFilter().at("museum"), (std::map<QString, State>{})) << "A and B both equal defaults";
  EXPECT_EQ(filter->flagsFilter().at("other"), (std::map<QString, State>{{"X", State::prefer}}));
  EXPECT_EQ(filter->flagState("museum", "A"), State::avoid);

  filter->setFlagState("museum", "C", State::avoid);
  EXPECT_EQ(filter->changeCounter() - before, 1) << "the state it already has changes nothing";
}

TEST_F(FilterFlagStatesTest, PresetChoiceHidesStoredStatesAndAnnouncesNothing) {
  const auto filter = FilterData::create();
  filter->setFlagPresetId("museum", QString("calm"));
  EXPECT_EQ(filter->changeCounter(), 0);
  EXPECT_EQ(filter->presetFlagState("museum", "B"), State::exclude);
  EXPECT_EQ(filter->presetFlagState("museum", "A"), std::nullopt);

  // The entry is stored although the preset hides it, so taking the preset away brings back
  // obligatory and not the group's default prefer.
  filter->setFlagState("museum", "B", State::obligatory);
  EXPECT_EQ(filter->flagsFilter().at("museum").at("B"), State::obligatory);
  EXPECT_EQ(filter->flagState("museum", "B"), State::exclude);
  filter->setFlagPresetId("museum", std::nullopt);
  EXPECT_EQ(filter->flagState("museum", "B"), State::obligatory);
  EXPECT_EQ(filter->flagPresetId("museum"), std::nullopt);
}

TEST_F(FilterFlagStatesTest, WalksVisitTheGroupsListInOrder) {
  // D has no entry in the filter and reaches the obligatory list through its default alone, while
  // A gets there by its own entry over the default avoid.
  museum()->contentFlagList.push_back(flag("D", State::obligatory));
  museum()->rebuildContentFlagDefaults();
  const auto filter = FilterData::create();
  filter->setFlagState("museum", "A", State::obligatory);
  filter->setFlagState("museum", "C", State::exclude);
  filter->setFlagState("museum", "unlisted", State::exclude);

  QStringList excluded{"earlier"};
  QStringList obligatory;
  EXPECT_TRUE(filter->obligatoryAndExcludedFlagIds("museum", excluded, obligatory));
  EXPECT_EQ(obligatory, (QStringList{"A", "D"}));
  EXPECT_EQ(excluded, (QStringList{"earlier", "C"})) << "appended, and unlisted flags are not visited";

  EXPECT_FALSE(filter->obligatoryAndExcludedFlagIds("unknown", excluded, obligatory));
  EXPECT_EQ(excluded, (QStringList{"earlier", "C"}));

  QStringList visited;
  // Returning false from the callback ends the walk after A. The walk itself still returns true,
  // because its result tells whether the group is known, not whether the walk ran to its end.
  EXPECT_TRUE(filter->forEachGroupFlag("museum", [&](const QString& flagId, State) {
    visited.append(flagId);
    return false;
  }));
  EXPECT_EQ(visited, QStringList{"A"});
  EXPECT_FALSE(filter->forEachGroupFlag("unknown", [](const QString&, State) { return true; }));
}

}  // namespace filter_flag_states_test
