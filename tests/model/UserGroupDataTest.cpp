/*
 * Checks how a user group is created, written to JSON, read back and shown as text. Most cases go
 * through decoded(), which reads JSON into a blank group, and encoded(), which writes a group out;
 * storedGroup() supplies JSON with the flag and preset lists chosen per case. Two grades of damage
 * are told apart: a bad flag or preset is dropped and noted while the rest loads, whereas a bad
 * group id, creation time or tags object makes decode() throw and leaves the group as it was. The
 * map from flag id to default state is derived from the flag list, so setting the list by hand
 * calls for a rebuild.
 */
#include "model/UserGroupData.h"

#include "core/DecodingError.h"
#include "core/Localization.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace user_group_data_test {

namespace {

using State = FilterData::FilterState;
using Flag = UserGroupData::ContentFlagData;

// Text that is not valid JSON gives an empty object here, so a typo in a raw string shows up later
// as missing keys, not as a parse error.
QJsonObject parse(const QByteArray& text) { return QJsonDocument::fromJson(text).object(); }

QJsonObject fixture(const QString& name) {
  QFile file(fixturePath(QStringLiteral("model/")) + name);
  // ASSERT_TRUE cannot be used in a function that returns a value, so a file that does not open is
  // reported here and the caller goes on with an empty object.
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
  return QJsonDocument::fromJson(file.readAll()).object();
}

QJsonObject encoded(const UserGroupData& group) {
  QJsonObject json;
  group.encode(json, CodingContext::file());
  return json;
}

// The group starts with the empty noGroupId, so an id seen afterwards must have come from the
// JSON. Without a report, what decoding leaves out is looked for in the log instead.
std::shared_ptr<UserGroupData> decoded(const QJsonObject& json, DecodingReport* report = nullptr) {
  auto group = UserGroupData::initWithGroupId(UserGroupData::noGroupId);
  group->decode(json, CodingContext::file(report));
  return group;
}

// Keeps list order and repeated ids, so a comparison also catches flags that were reordered or
// doubled.
std::vector<QString> flagIds(const UserGroupData& group) {
  std::vector<QString> ids;
  for (const auto& flag : group.contentFlagList) ids.push_back(flag.id);
  return ids;
}

std::vector<QString> presetIds(const UserGroupData& group) {
  std::vector<QString> ids;
  for (const auto& entry : group.contentFlagPresets) ids.push_back(entry.first);
  return ids;
}

// A stored group whose flag list and preset list are given as JSON texts (empty: key left out).
QJsonObject storedGroup(const QByteArray& flags, const QByteArray& presets) {
  // The text stays open, without its last brace, so that more keys can be appended; the brace is
  // added when it is parsed. The comment tag lets a caller check that tags survive damage in the
  // lists.
  QByteArray text = R"({"groupId": "g", "creationTime": null, "tags": {"Comment": "kept"})";
  if (!flags.isEmpty()) text += R"(, "contentFlagList": )" + flags;
  if (!presets.isEmpty()) text += R"(, "contentPresetList": )" + presets;
  return parse(text + "}");
}

}  // namespace

TEST(UserGroupDataTest, NewGroupHasItsIdACreationTimeAndNothingElse) {
  const auto before = QDateTime::currentDateTimeUtc();
  const auto group = UserGroupData::initWithGroupId("museum");

  EXPECT_EQ(group->groupId(), "museum");
  ASSERT_TRUE(group->creationTime());
  // Allows a millisecond of slack, so a creation time up to 1 ms earlier than the reading taken
  // above still passes.
  EXPECT_GE(*group->creationTime(), before.addMSecs(-1));
  EXPECT_TRUE(group->contentFlagList.empty());
  EXPECT_TRUE(group->contentFlagPresets.empty());
  EXPECT_TRUE(group->contentFlagIdToDefaultMap.empty());
  EXPECT_TRUE(UserGroupData::noGroupId.isEmpty());
}

TEST(UserGroupDataTest, JsonRoundTripKeepsFlagsPresetsAndTags) {
  auto group = UserGroupData::initWithGroupId("museum");
  group->setTagValue(UserGroupData::accessibilityKey, QString("public"));
  group->setTagValue(TaggableData::descriptionKey, QString("Museum"));
  group->setContentRank(0.25);
  // The fields are id, description, default state, internal and commercial. One flag has neither
  // mark, one is internal and one is commercial, so swapping the two marks on the way through JSON
  // would be noticed.
  group->contentFlagList = {{"guided", "Guided tour", State::prefer, false, false},
                            {"staff", "Staff only", State::exclude, true, false},
                            {"paid", "Paid", State::obligatory, false, true}};
  // The second preset sets no flags at all; it must come back as an empty preset and not vanish.
  group->contentFlagPresets = {{"family", {"Family", {{"guided", State::obligatory}, {"staff", State::avoid}}}},
                               {"empty", {"Nothing set", {}}}};
  // The list is a plain field, so assigning it does not touch the derived map.
  group->rebuildContentFlagDefaults();

  const QJsonObject json = encoded(*group);
  EXPECT_EQ(json.value("groupId"), "museum");
  EXPECT_EQ(json.value("contentFlagList").toArray().size(), 3);
  // Compares the whole object at index 1, which checks three things: the order of the list, the
  // state written by name, and that no further key is stored.
  EXPECT_EQ(json.value("contentFlagList")[1].toObject(),
            parse(R"({"id": "staff", "description": "Staff only", "defaultFilter": "exclude",
                      "isInternal": true, "isCommercial": false})"));
  EXPECT_EQ(json.value("contentPresetList")["family"]["flagIdToValueMap"].toObject(),
            parse(R"({"guided": "obligatory", "staff": "avoid"})"));
  EXPECT_FALSE(json.contains("contentFlagIdToDefaultMap")) << "the default map is derived, never stored";

  const auto copy = decoded(json);
  EXPECT_EQ(copy->groupId(), "museum");
  // Flags, presets and the derived map are compared one by one; the equality check further down is
  // there for the creation time, rank and tags.
  EXPECT_EQ(copy->contentFlagList, group->contentFlagList);
  EXPECT_EQ(copy->contentFlagPresets, group->contentFlagPresets);
  EXPECT_EQ(copy->contentFlagIdToDefaultMap, group->contentFlagIdToDefaultMap);
  EXPECT_TRUE(*copy == *group) << "creation time, rank and tags";
  EXPECT_TRUE(copy->isPublic());
}

TEST(UserGroupDataTest, FlagsAndPresetsAreReadLeniently) {
  struct Case {
    const char* name;
    QByteArray flags;
    QByteArray presets;
    std::vector<QString> flagIds;
    std::vector<QString> presetIds;
    // True unless a case says otherwise. The two cases that set it to false leave a list out
    // altogether, which counts as an empty list and not as damage.
    bool noted = true;
  };
  const QByteArray good = R"({"id": "a", "description": "A", "defaultFilter": "prefer",
                              "isInternal": false, "isCommercial": false})";
  const QByteArray lacksCommercial = R"({"id": "b", "description": "B", "defaultFilter": "avoid",
                                         "isInternal": false})";
  // State names are matched by exact case: "prefer" is accepted in the good flag, while "Prefer"
  // makes this one unreadable.
  const QByteArray unknownState = R"({"id": "c", "description": "C", "defaultFilter": "Prefer",
                                      "isInternal": false, "isCommercial": false})";
  const QByteArray presets = R"({"p": {"description": "P", "flagIdToValueMap": {"a": "exclude"}}})";
  // A flag with a missing key or an unknown state is dropped alone: from b (no isCommercial), a
  // and c ("Prefer"), just a remains. A preset is dropped whole if one of its states is unknown,
  // so {"a": "no"} leaves no preset p.
  const std::vector<Case> cases{
      {"no flag list", "", presets, {}, {"p"}, false},
      {"no preset list", "[" + good + "]", "", {"a"}, {}, false},
      {"flag list of the wrong type", R"({"a": 1})", presets, {}, {"p"}},
      {"preset list of the wrong type", "[" + good + "]", "[]", {"a"}, {}},
      {"the only flag lacks a key", "[" + lacksCommercial + "]", presets, {}, {"p"}},
      {"a bad flag among good ones", "[" + lacksCommercial + "," + good + "," + unknownState + "]", presets, {"a"},
       {"p"}},
      {"a flag that is no object", "[\"a\"," + good + "]", "", {"a"}, {}},
      {"a preset without its map", "", R"({"p": {"description": "P"}, "q": {"description": "Q",
                                           "flagIdToValueMap": {}}})",
       {}, {"q"}},
      {"a preset with an unknown state", "", R"({"p": {"description": "P", "flagIdToValueMap": {"a": "no"}}})",
       {}, {}},
  };
  for (const auto& c : cases) {
    DecodingReport report;
    const auto group = decoded(storedGroup(c.flags, c.presets), &report);
    EXPECT_EQ(!report.isEmpty(), c.noted) << c.name << ": what is left out is noted for the group's file";
    EXPECT_EQ(flagIds(*group), c.flagIds) << c.name;
    EXPECT_EQ(presetIds(*group), c.presetIds) << c.name;
    // The sizes can be compared because no case keeps two flags with the same id; a repeated id
    // would share one map entry.
    EXPECT_EQ(group->contentFlagIdToDefaultMap.size(), c.flagIds.size()) << c.name;
    EXPECT_EQ(group->contextTexts(std::nullopt, 1), QStringList{"kept"}) << c.name << ": tags still read";
  }
}

TEST(UserGroupDataTest, DamagedFlagsInAStoredGroupAreLeftOutOneByOneAndLogged) {
  LogCapture log;
  // No report is passed, so each thing left out has to show up as a log line.
  const auto group = decoded(fixture("group-with-damaged-flags.json"));

  EXPECT_EQ(flagIds(*group), std::vector<QString>{"kids"});
  EXPECT_EQ(group->contentFlagIdToDefaultMap, (std::map<QString, State>{{"kids", State::exclude}}))
      << "a damaged neighbour must not take the exclude flag with it";
  EXPECT_EQ(presetIds(*group), std::vector<QString>{"family"});
  EXPECT_EQ(group->tagValue(TaggableData::descriptionKey), "Museum");
  EXPECT_EQ(log.lines().size(), 3) << log.lines().join('\n').toStdString();
  EXPECT_TRUE(log.lines().first().startsWith("Group museum: unreadable content flag left out"));
}

TEST(UserGroupDataTest, DefaultMapFollowsTheFlagListTheLaterFlagWinning) {
  // Flag a comes first with prefer and later with avoid. The map is filled in list order, so three
  // flags give two entries and a ends as avoid.
  const auto group = decoded(storedGroup(R"([
      {"id": "a", "description": "A", "defaultFilter": "prefer", "isInternal": false, "isCommercial": false},
      {"id": "b", "description": "B", "defaultFilter": "irrelevant", "isInternal": false, "isCommercial": false},
      {"id": "a", "description": "A again", "defaultFilter": "avoid", "isInternal": false, "isCommercial": false}])",
                                         ""));
  EXPECT_EQ(group->contentFlagIdToDefaultMap,
            (std::map<QString, State>{{"a", State::avoid}, {"b", State::irrelevant}}));

  // Replaces the list without a rebuild, so the map still describes a and b until the group is
  // encoded. encoded() takes the group by const reference, so the map is brought up to date even
  // through a const call.
  group->contentFlagList = {{"c", "C", State::obligatory, false, false}};
  encoded(*group);
  EXPECT_EQ(group->contentFlagIdToDefaultMap, (std::map<QString, State>{{"c", State::obligatory}}))
      << "writing rebuilds a map that a caller forgot to rebuild";
}

TEST(UserGroupDataTest, DisplayTexts) {
  struct Case {
    std::optional<QString> accessibility;
    std::optional<QString> description;
    TaggableData::DisplayType type;
    QString expected;
  };
  using Type = TaggableData::DisplayType;
  const QString publicText = localizedString("public", "Localizable");
  const QString privateText = localizedString("private", "Localizable");
  // The overview cases build their expected texts from these two, so the test stops here if a
  // lookup gave a text starting with "**".
  ASSERT_FALSE(publicText.startsWith("**"));
  ASSERT_FALSE(privateText.startsWith("**"));
  // The overview joins description and access with a colon, even when the description is missing,
  // which gives ": " and the private text. Just the exact value "public" counts as public;
  // "Public" and a missing tag show as private. The sorting type yields an empty text although a
  // description is set.
  const std::vector<Case> cases{
      {"public", "Museum", Type::overview, "Museum: " + publicText},
      {"Public", "Museum", Type::overview, "Museum: " + privateText},
      {"private", "Museum", Type::overview, "Museum: " + privateText},
      {std::nullopt, std::nullopt, Type::overview, ": " + privateText},
      {"public", "Museum", Type::publicDisplay, "Museum"},
      {"public", std::nullopt, Type::publicDisplay, ""},
      {"public", "Museum", Type::sorting, ""},
  };
  for (const auto& c : cases) {
    auto group = UserGroupData::initWithGroupId("g");
    group->setTagValue(UserGroupData::accessibilityKey, c.accessibility);
    group->setTagValue(TaggableData::descriptionKey, c.description);
    // A language tag would put a flag in front of other items' texts, never a group's.
    group->setTagValue(TaggableData::languageKey, QString("de"));
    EXPECT_EQ(group->displayText(c.type, QString("en")), c.expected)
        << c.accessibility.value_or("-").toStdString() << " / " << static_cast<int>(c.type);
  }
}

TEST(UserGroupDataTest, ContextTextsHoldTheCommentOnly) {
  auto group = UserGroupData::initWithGroupId("g");
  group->setTagValue(TaggableData::descriptionKey, QString("Museum"));
  // Asked with the description alone first, which shows that it adds nothing to the context texts.
  EXPECT_TRUE(group->contextTexts(std::nullopt, 3).isEmpty());
  group->setTagValue(TaggableData::commentKey, QString("Opening soon"));
  EXPECT_EQ(group->contextTexts(std::nullopt, 3), QStringList{"Opening soon"});
}

TEST(UserGroupDataTest, DamagedGroupThrowsAndChangesNothing) {
  struct Case {
    const char* name;
    QByteArray json;
  };
  // Each case breaks one required part. Several carry the valid id "other", so a decode that
  // assigned values while still reading would already have renamed the group when it failed. A
  // null creation time is accepted; the text "today" is not.
  const std::vector<Case> cases{
      {"no group id", R"({"creationTime": null, "tags": {}})"},
      {"group id of the wrong type", R"({"groupId": 5, "creationTime": null, "tags": {}})"},
      {"no tags", R"({"groupId": "other", "creationTime": null, "contentFlagList": []})"},
      {"tags of the wrong type", R"({"groupId": "other", "creationTime": null, "tags": []})"},
      {"creation time of the wrong type", R"({"groupId": "other", "creationTime": "today", "tags": {}})"},
  };
  // The same group goes through every case, so each failed decode must leave it fit for the next
  // one.
  auto group = UserGroupData::initWithGroupId("museum");
  group->setTagValue(TaggableData::descriptionKey, QString("Museum"));
  group->contentFlagList = {{"a", "A", State::exclude, false, false}};
  group->contentFlagPresets = {{"p", {"P", {{"a", State::prefer}}}}};
  group->rebuildContentFlagDefaults();
  // The encoded form serves as the snapshot, covering id, creation time, tags, flags and presets
  // in one comparison.
  const QJsonObject before = encoded(*group);

  for (const auto& c : cases) {
    EXPECT_THROW(group->decode(parse(c.json), CodingContext::file()), DecodingError) << c.name;
    EXPECT_EQ(encoded(*group), before) << c.name;
    EXPECT_EQ(group->contentFlagIdToDefaultMap.size(), 1u) << c.name;
  }
}

}  // namespace user_group_data_test
