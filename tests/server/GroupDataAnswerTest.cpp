/*
 * Feeds hand-built JSON answers to GroupDataAnswer::makeGroup and checks the group that comes
 * back, without sending a request. Apart from the refusal test, the answers pass through
 * described(), which adds the required keys, so each test spells out just the part it is about.
 * The fixture resets the shared settings and file managers after each test, so languages set in
 * one do not reach the next.
 */
#include "server/GroupDataAnswer.h"

#include "core/FileSystemManager.h"
#include "model/UserGroupServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace group_data_answer_test {

namespace {

using FilterState = FilterData::FilterState;

// Insert replaces a key that is already there, so a test that wants another value for one of these
// three must set it after this call.
QJsonObject described(QJsonObject answer) {
  answer.insert("description", "Town museum");
  answer.insert("comment", "Open daily");
  answer.insert("publicAccess", true);
  return answer;
}

class GroupDataAnswerTest : public ::testing::Test {
 protected:
  void TearDown() override {
    SharedInstance<SettingsManager>::reset();
    SharedInstance<FileSystemManager>::reset();
  }
  // Destroyed after TearDown has run, so the shared managers are reset while the temporary home
  // still exists.
  TemporaryHome _home;
};

TEST_F(GroupDataAnswerTest, RefusesAnAnswerWithoutTheThreeRequiredKeys) {
  // The first three answers lack one key each. The last two have all three, but with the string
  // "true" for a boolean and the number 1 for a text: neither may be converted.
  const std::vector<QJsonObject> answers{
      {{"comment", "c"}, {"publicAccess", true}},
      {{"description", "d"}, {"publicAccess", true}},
      {{"description", "d"}, {"comment", "c"}},
      {{"description", "d"}, {"comment", "c"}, {"publicAccess", "true"}},
      {{"description", 1}, {"comment", "c"}, {"publicAccess", true}},
  };
  for (const auto& answer : answers) EXPECT_EQ(GroupDataAnswer::makeGroup("G1", answer), nullptr);
}

TEST_F(GroupDataAnswerTest, TheRequiredKeysWinOverTheTags) {
  // The tag says public and publicAccess, set to false afterwards, says private: the group must
  // come out private. LicenseId has no rival key and is kept.
  QJsonObject answer = described({{"tags", QJsonObject{{"Accessibility", "public"}, {"LicenseId", "L1"}}}});
  answer.insert("publicAccess", false);
  const auto group = GroupDataAnswer::makeGroup("G1", answer);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->tagValue("Accessibility"), QStringLiteral("private"));
  EXPECT_EQ(group->tagValue("LicenseId"), QStringLiteral("L1"));
  EXPECT_EQ(group->tagValue("Description"), QStringLiteral("Town museum"));
  EXPECT_EQ(group->tagValue("Comment"), QStringLiteral("Open daily"));
  // The answer carries no revision, so 1 is the expected default.
  EXPECT_EQ(group->serverRevision, 1);
  EXPECT_FALSE(group->isGroupConfirmed);
}

TEST_F(GroupDataAnswerTest, TagsWithAValueOfAnotherTypeAreIgnoredWhole) {
  // A single number among the tags costs the valid LicenseId too, yet the group itself is still
  // made.
  const auto group =
      GroupDataAnswer::makeGroup("G1", described({{"tags", QJsonObject{{"LicenseId", "L1"}, {"n", 1}}}}));
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->tagValue("LicenseId"));
}

TEST_F(GroupDataAnswerTest, ReadsContentFlagsWithTheirDefaults) {
  const QJsonArray flags{QJsonObject{{"id", "kids"},
                                     {"description", "For children"},
                                     {"defaultFilter", "exclude"},
                                     {"internal", true},
                                     {"commercial", true}},
                         QJsonObject{{"id", "adult"}, {"defaultFilter", "sometimes"}},
                         QJsonObject{{"description", "no id"}}, "not a record"};
  const auto group = GroupDataAnswer::makeGroup("G1", described({{"contentFlagList", flags}, {"revision", 6}}));
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->serverRevision, 6);
  // Two of the four entries remain, as the one without an id and the plain string are skipped. For
  // "adult" the id stands in for the missing description, the unknown filter "sometimes" becomes
  // irrelevant, and both booleans default to false.
  const std::vector<UserGroupData::ContentFlagData> expected{{"kids", "For children", FilterState::exclude, true, true},
                                                             {"adult", "adult", FilterState::irrelevant, false, false}};
  EXPECT_EQ(group->contentFlagList, expected);
  EXPECT_EQ(group->contentFlagIdToDefaultMap.at("kids"), FilterState::exclude);
}

TEST_F(GroupDataAnswerTest, PresetsTakeTheDescriptionOfTheFirstLanguageThatHasOne) {
  // The order of the languages decides, not that of the keys: "family" has no French text, so
  // English wins over German.
  SettingsManager::shared()->setLanguages({{"fr", "fr"}, {"en", "en"}, {"de", "de"}});
  const QJsonArray presets{
      QJsonObject{{"id", "family"},
                  {"description_de", "Familie"},
                  {"description_en", "Family"},
                  {"flags", QJsonObject{{"kids", "obligatory"}, {"adult", "maybe"}}}},
      QJsonObject{{"id", "plain"}, {"description_it", "Semplice"}, {"flags", QJsonObject{}}},
      QJsonObject{{"id", "lacking flags"}},
      QJsonObject{{"id", "plain"}, {"description_en", "Plain again"}, {"flags", QJsonObject{{"adult", "avoid"}}}},
  };
  const auto group = GroupDataAnswer::makeGroup("G1", described({{"filterPresets", presets}}));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->contentFlagPresets.size(), 2u);
  const auto& family = group->contentFlagPresets.at("family");
  EXPECT_EQ(family.description, QStringLiteral("Family"));
  // The unknown value "maybe" drops the flag from the preset, whereas an unknown defaultFilter of
  // a content flag becomes irrelevant.
  EXPECT_EQ(family.flagIdToValueMap, (std::map<QString, FilterState>{{"kids", FilterState::obligatory}}));
  EXPECT_EQ(group->contentFlagPresets.at("plain").description, QStringLiteral("Plain again"));
}

}  // namespace

}  // namespace group_data_answer_test
