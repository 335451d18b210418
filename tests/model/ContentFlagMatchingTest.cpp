/*
 * Checks how a filter judges an item's content flags in three respects: whether it can judge the
 * group at all, whether the item passes, and what becomes of a score handed in. Each test sets
 * states or a preset on a filter, and most put flags on an item. They then go through matchObject
 * or matchEntry, and nearly all the checks compare a whole Result, so an unexpected change in one
 * output fails too. The filter names a group by id and finds it in the shared WorldServerData, so
 * SetUp inserts the groups before any matching and TearDown drops them again.
 */
#include "model/FilterData.h"

#include "model/TaggableData.h"
#include "model/UserGroupData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

#include <vector>

namespace content_flag_matching_test {

namespace {

using State = FilterData::FilterState;
using Tag = std::optional<std::optional<QString>>;  // absent: no entry; inner absent: an entry without value

// An item class whose default for every content flag is "true": matching must not take defaults for set flags.
class FlaggedItem : public TaggableData {
 public:
  static std::shared_ptr<FlaggedItem> create() { return std::shared_ptr<FlaggedItem>(new FlaggedItem()); }

  // If matching did read these defaults, results would flip: "obligatory, missing everywhere"
  // would pass and "exclude, missing" would fail.
  std::optional<QString> defaultTagValue(const QString& key) const override {
    return key.startsWith(contentFlagPrefixKey) ? std::optional<QString>(trueValue) : std::nullopt;
  }
  // An absent outer value leaves the tags untouched, while an absent inner value stores the key
  // without a value. The two must stay distinct, because the second hides the master's entry.
  void setOwnFlag(const QString& flagId, const Tag& value) {
    if (value) mutableTags()[contentFlagPrefixKey + flagId] = *value;
  }

 private:
  FlaggedItem() = default;
};

struct Result {
  bool answer;
  bool passes;
  std::optional<double> score;
  bool operator==(const Result&) const = default;
};

// Lets a failed EXPECT_EQ print readable values. It has to stay in the namespace of Result, since
// gtest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Result& result) {
  return out << "answer " << result.answer << ", passes " << result.passes << ", score "
             << (result.score ? QString::number(*result.score).toStdString() : "none");
}

// The group "museum" lists the flags "kids", "noisy" and "quiz", all irrelevant unless a case says otherwise,
// and the preset "school" (kids obligatory, noisy exclude).
class ContentFlagMatchingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto group = UserGroupServerData::initWithGroupId("museum");
    for (const QString flagId : {"kids", "noisy", "quiz"}) {
      UserGroupData::ContentFlagData flag;
      flag.id = flagId;
      group->contentFlagList.push_back(flag);
    }
    // The flags were pushed straight into the list, so the defaults are rebuilt once the list is
    // complete and before a filter uses the group.
    group->rebuildContentFlagDefaults();
    group->contentFlagPresets["school"].flagIdToValueMap = {{"kids", State::obligatory}, {"noisy", State::exclude}};
    WorldServerData::shared()->groups()->insert(group);
    // A known group with an empty flag list. Matching answers true for it, but false for an id
    // that is not in the map.
    WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId("bare"));
  }

  void TearDown() override {
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
  }

  // The outputs start as answer false and passes true, so a call that judges nothing is recognised
  // by passes still being true.
  static Result matchObject(const FilterData& filter, const QString& groupId, const TaggableData& item) {
    Result result{false, true, std::nullopt};
    result.answer = filter.matchContentFlags(groupId, item, result.passes);
    return result;
  }

  // The score goes in and comes out through the same optional, so the result shows whether
  // matching kept, replaced or created it.
  static Result matchEntry(const FilterData& filter, const QString& groupId, const TaggableData& item,
                           std::optional<double> score) {
    Result result{false, true, score};
    result.answer = filter.matchContentFlags(groupId, item, result.passes, result.score);
    return result;
  }
};

}  // namespace

TEST_F(ContentFlagMatchingTest, EachStateJudgesTheFlagOfItemAndMaster) {
  struct Case {
    const char* name;
    State state;
    Tag own;
    Tag master;  // absent: the item has no master
    bool passes;
    // True where 0.9 must become 0.5. A failing flag does not lower the score: "exclude and set"
    // gives passes false and still 0.9.
    bool lowersEntryScore;
  };
  const QString yes = "true";
  // std::in_place fills the outer optional and leaves the inner one empty. Writing std::nullopt
  // here would empty the outer one and mean "no entry".
  const Tag noValue{std::in_place};
  // The own entry is looked up first, and its mere presence ends the search, even with no value or
  // "false"; the master counts just when the item has no entry. A flag is set by the exact text
  // "true", so "TRUE" fails an obligatory flag. Prefer lowers the score when the flag is not set,
  // avoid when it is.
  const std::vector<Case> cases{
      {"obligatory and set", State::obligatory, yes, {}, true, false},
      {"obligatory, capital TRUE", State::obligatory, QString("TRUE"), {}, false, false},
      {"obligatory, false", State::obligatory, QString("false"), {}, false, false},
      {"obligatory, missing everywhere", State::obligatory, {}, {}, false, false},
      {"obligatory, set on the master", State::obligatory, {}, Tag(yes), true, false},
      {"obligatory, own entry without value hides the master", State::obligatory, noValue, Tag(yes), false,
       false},
      {"obligatory, own false hides the master", State::obligatory, QString("false"), Tag(yes), false, false},
      {"obligatory, master entry without value", State::obligatory, {}, noValue, false, false},
      {"exclude and set", State::exclude, yes, {}, false, false},
      {"exclude, set on the master", State::exclude, {}, Tag(yes), false, false},
      {"exclude, own false hides the master", State::exclude, QString("false"), Tag(yes), true, false},
      {"exclude, missing", State::exclude, {}, {}, true, false},
      {"prefer and set", State::prefer, yes, {}, true, false},
      {"prefer, missing", State::prefer, {}, {}, true, true},
      {"prefer, set on the master", State::prefer, {}, Tag(yes), true, false},
      {"avoid and set", State::avoid, yes, {}, true, true},
      {"avoid, set on the master", State::avoid, {}, Tag(yes), true, true},
      {"avoid, missing", State::avoid, {}, {}, true, false},
      {"irrelevant and set", State::irrelevant, yes, {}, true, false},
      {"irrelevant, missing", State::irrelevant, {}, {}, true, false},
  };
  for (const auto& c : cases) {
    const auto filter = FilterData::create();
    filter->setFlagState("museum", "kids", c.state);
    const auto item = FlaggedItem::create();
    item->setOwnFlag("kids", c.own);
    // Declared outside the branch so that the master lives until both checks are done, whether or
    // not the item holds on to it.
    std::shared_ptr<FlaggedItem> master;
    if (c.master) {
      master = FlaggedItem::create();
      master->setOwnFlag("kids", c.master);
      item->setMaster(master);
    }
    // The parentheses around Result keep the commas inside its braces from splitting the macro's
    // arguments.
    EXPECT_EQ(matchObject(*filter, "museum", *item), (Result{true, c.passes, std::nullopt})) << c.name;
    const std::optional<double> entryScore = c.lowersEntryScore ? 0.5 : 0.9;
    EXPECT_EQ(matchEntry(*filter, "museum", *item, 0.9), (Result{true, c.passes, entryScore})) << c.name;
  }
}

TEST_F(ContentFlagMatchingTest, ScoreIsSetToOneHalfNotMultiplied) {
  // Both flags lower the score here: kids is preferred but missing, noisy is avoided but set.
  // Halving for each would give 0.9 * 0.5 * 0.5 = 0.225, whereas setting gives 0.5 however many
  // flags do it.
  const auto filter = FilterData::create();
  filter->setFlagState("museum", "kids", State::prefer);
  filter->setFlagState("museum", "noisy", State::avoid);
  const auto item = FlaggedItem::create();
  item->setOwnFlag("noisy", QString("true"));

  EXPECT_EQ(matchEntry(*filter, "museum", *item, 0.9), (Result{true, true, 0.5}));
  EXPECT_EQ(matchEntry(*filter, "museum", *item, std::nullopt), (Result{true, true, 0.5})) << "an absent score appears";
  EXPECT_EQ(matchObject(*filter, "museum", *item), (Result{true, true, std::nullopt}));

  // quiz stands last in the group's list and the item lacks it, so it fails after kids and noisy
  // have already set the score.
  filter->setFlagState("museum", "quiz", State::obligatory);
  EXPECT_EQ(matchEntry(*filter, "museum", *item, 0.9), (Result{true, false, 0.5}))
      << "a failing flag after the lowered ones keeps what they did";
}

TEST_F(ContentFlagMatchingTest, StatesComeFromTheChosenPresetThenOwnStatesThenDefaults) {
  struct Case {
    const char* name;
    std::optional<QString> preset;
    std::optional<State> ownKids;
    std::optional<State> masterKids;
    bool passes;  // for an item with no flags
  };
  // The item has no flags, so a case fails exactly when kids resolves to obligatory. "school" does
  // that in spite of the own prefer, and its exclude for noisy passes because the flag is missing.
  // The id "gone" finds no preset, so the own prefer decides.
  const std::vector<Case> cases{
      {"group defaults", {}, {}, {}, true},
      {"own state", {}, State::obligatory, {}, false},
      {"master's state", {}, {}, State::obligatory, false},
      {"own state over the master's", {}, State::prefer, State::obligatory, true},
      {"chosen preset over own state", QString("school"), State::prefer, {}, false},
      {"preset the group lacks", QString("gone"), State::prefer, {}, true},
  };
  for (const auto& c : cases) {
    // Held in a local for the whole round, because a filter does not keep its master alive.
    const auto master = FilterData::create();
    if (c.masterKids) master->setFlagState("museum", "kids", *c.masterKids);
    const auto filter = FilterData::create(master);
    if (c.ownKids) filter->setFlagState("museum", "kids", *c.ownKids);
    filter->setFlagPresetId("museum", c.preset);
    EXPECT_EQ(matchObject(*filter, "museum", *FlaggedItem::create()).passes, c.passes) << c.name;
  }
}

TEST_F(ContentFlagMatchingTest, OnlyKnownGroupsAreJudged) {
  const auto filter = FilterData::create();
  // The state is stored although no such group exists. Were the group judged, the item without
  // kids would fail; instead the outputs stay as they went in.
  filter->setFlagState("elsewhere", "kids", State::obligatory);
  const auto item = FlaggedItem::create();

  EXPECT_EQ(matchObject(*filter, "elsewhere", *item), (Result{false, true, std::nullopt}));
  EXPECT_EQ(matchEntry(*filter, "elsewhere", *item, 0.9), (Result{false, true, 0.9}));
  EXPECT_EQ(matchObject(*filter, UserGroupData::noGroupId, *item), (Result{false, true, std::nullopt}));
  EXPECT_EQ(matchEntry(*filter, "bare", *item, std::nullopt), (Result{true, true, std::nullopt}))
      << "a group without flags lets everything through";
}

}  // namespace content_flag_matching_test
