/*
 * Checks what a group from the server adds to a plain one: whether its terms must be confirmed,
 * which page fits a language, and the user's subscription, meaning the server revision, the
 * confirmation and the confirmed licence id. groupWith() builds groups from tags with an optional
 * master to fall back on, and groupJson() builds input for decode(). The coding context decides
 * whether the subscription takes part: files carry it, server messages do not, so a group fetched
 * again gets it from the instance held before. Page lookup also reads the languages in the shared
 * SettingsManager, which the page tests set first.
 */
#include "model/UserGroupServerData.h"

#include "core/AppUtilities.h"
#include "model/WorldServerData.h"
#include "settings/SettingsManager.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace user_group_server_data_test {

namespace {

using Tags = std::map<QString, std::optional<QString>>;

// The extra keys must begin with a comma, because they are placed right after the tags; an empty
// string gives a group without subscription. The licence id "L2" is fixed here, and the last test
// relies on it differing from the confirmed "L1".
QJsonObject groupJson(const QString& extraKeys) {
  return QJsonDocument::fromJson(
             (R"({"groupId": "museum", "creationTime": null, "tags": {"Description": "Museum", "LicenseId": "L2"})" +
              extraKeys + "}")
                 .toUtf8())
      .object();
}

// Tags are set after the master, so that an empty entry that hides the master's value is kept.
std::shared_ptr<UserGroupServerData> groupWith(const Tags& tags,
                                               const std::shared_ptr<UserGroupServerData>& master = nullptr) {
  auto group = UserGroupServerData::initWithGroupId("museum");
  group->setMaster(master);
  for (const auto& [key, value] : tags) group->setTagValue(key, value);
  return group;
}

TEST(UserGroupServerDataTest, OnlyTheExactTextTrueAsksToConfirmTheTerms) {
  const std::vector<std::pair<std::optional<QString>, bool>> cases{
      {"true", true}, {"True", false}, {"TRUE", false}, {"yes", false}, {std::nullopt, false}};
  for (const auto& [value, required] : cases) {
    // Names the tag value in a failure message, since the line that fails is the same for each
    // case.
    SCOPED_TRACE(value.value_or("<none>").toStdString());
    EXPECT_EQ(groupWith({{"LicenseConfirmRequired", value}})->isLicenseConfirmRequired(), required);
  }
}

// The settings list "de", "fr"; the master holds its own entries apart from the group's.
TEST(UserGroupServerDataTest, PagesAreLookedUpByLanguage) {
  // The settings are shared by the whole process and outlast this test, so a test that depends on
  // the languages has to set its own list.
  SettingsManager::shared()->setLanguages({{"de", "de"}, {"fr", "fr"}, {independentLanguageId(), {}}});
  struct Case {
    const char* name;
    Tags tags;
    Tags masterTags;
    std::optional<QString> language;
    std::optional<QString> url;
  };
  // The given language is tried first, then the settings languages in order, then the bare key.
  // For "it" with just a "de" page, "de" is found through the settings. An empty entry of the
  // group hides the master's entry for that language alone: master-de is passed over, the search
  // moves on to "fr", and there master-fr is found.
  const std::vector<Case> cases{
      {"given language", {{"LicenseUrl_it", "it"}, {"LicenseUrl_de", "de"}}, {}, "it", "it"},
      {"given language missing", {{"LicenseUrl_de", "de"}}, {}, "it", "de"},
      {"second settings language", {{"LicenseUrl_fr", "fr"}, {"LicenseUrl", "bare"}}, {}, std::nullopt, "fr"},
      {"own empty entry moves on", {{"LicenseUrl_de", std::nullopt}, {"LicenseUrl_fr", "fr"}}, {}, std::nullopt, "fr"},
      {"own empty entry hides the master's",
       {{"LicenseUrl_de", std::nullopt}},
       {{"LicenseUrl_de", "master-de"}, {"LicenseUrl_fr", "master-fr"}},
       std::nullopt,
       "master-fr"},
      {"bare key", {{"LicenseUrl", "bare"}}, {}, "it", "bare"},
      {"bare key of the master", {}, {{"LicenseUrl", "master"}}, std::nullopt, "master"},
      {"nothing", {{"ProjectUrl", "project"}}, {}, "de", std::nullopt},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto master = groupWith(testCase.masterTags);
    const auto group = groupWith(testCase.tags, master);
    EXPECT_EQ(group->licenseUrl(testCase.language), testCase.url);
  }
}

TEST(UserGroupServerDataTest, WithoutSettingsLanguagesOnlyTheBareKeyFollowsTheGivenLanguage) {
  // Clears the list that an earlier test may have left in the shared settings; otherwise the call
  // without a language would find the "de" page before the bare one.
  SettingsManager::shared()->setLanguages({});
  const auto group = groupWith({{"ProjectUrl_de", "de"}, {"ProjectUrl", "bare"}});

  EXPECT_EQ(group->projectUrl("de"), "de");
  EXPECT_EQ(group->projectUrl(std::nullopt), "bare");
}

TEST(UserGroupServerDataTest, CacheEntriesAreReadLeniently) {
  struct Case {
    QString keys;
    qint64 revision;
    bool confirmed;
    std::optional<QString> licenseId;
    bool noted;
  };
  // Missing keys, a null revision and a null licence id fall back to the defaults without a note;
  // values of the wrong type do so with one. A revision of 7.5 is not rounded but becomes 0. A bad
  // value costs its own field alone: revision 7 survives next to a confirmation given as 1.
  const std::vector<Case> cases{
      {R"(, "serverRevision": 7, "isGroupConfirmed": true, "confirmedLicenseId": "L1")", 7, true, "L1", false},
      {R"(, "serverRevision": 7)", 7, false, std::nullopt, false},
      {R"(, "serverRevision": null, "isGroupConfirmed": true, "confirmedLicenseId": null)", 0, true, std::nullopt,
       false},
      {R"(, "serverRevision": "7", "isGroupConfirmed": "true", "confirmedLicenseId": 1)", 0, false, std::nullopt, true},
      {R"(, "serverRevision": 7.5, "isGroupConfirmed": null, "confirmedLicenseId": null)", 0, false, std::nullopt,
       true},
      {R"(, "serverRevision": 7, "isGroupConfirmed": 1)", 7, false, std::nullopt, true},
      {R"(, "serverRevision": 7, "confirmedLicenseId": ["L1"])", 7, false, std::nullopt, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.keys.toStdString());
    const auto group = UserGroupServerData::initWithGroupId({});
    DecodingReport report;
    group->decode(groupJson(testCase.keys), CodingContext::file(&report));
    EXPECT_EQ(group->groupId(), "museum");
    EXPECT_EQ(group->serverRevision, testCase.revision);
    EXPECT_EQ(group->isGroupConfirmed, testCase.confirmed);
    EXPECT_EQ(group->confirmedLicenseId, testCase.licenseId);
    EXPECT_EQ(!report.isEmpty(), testCase.noted) << report.summary().toStdString();
  }
}

TEST(UserGroupServerDataTest, TheSubscriptionIsKeptInTheCacheAndNeverInMessages) {
  const QString subscription = R"(, "serverRevision": 7, "isGroupConfirmed": true, "confirmedLicenseId": "L1")";
  const auto group = UserGroupServerData::initWithGroupId({});
  // The message does contain the three keys, so the defaults checked next show that decoding
  // passes over them in this context.
  group->decode(groupJson(subscription), CodingContext::serverMessage());
  EXPECT_EQ(group->serverRevision, 0);
  EXPECT_FALSE(group->isGroupConfirmed);
  EXPECT_FALSE(group->confirmedLicenseId);

  // The same JSON read as a file fills the fields, so their absence from the message below comes
  // from the context and not from empty values.
  group->decode(groupJson(subscription), CodingContext::file());
  QJsonObject message;
  group->encode(message, CodingContext::serverMessage());
  for (const char* key : {"serverRevision", "isGroupConfirmed", "confirmedLicenseId"})
    EXPECT_FALSE(message.contains(key));
  QJsonObject file;
  group->encode(file, CodingContext::file());
  EXPECT_EQ(file.value("serverRevision"), QJsonValue(7));
  EXPECT_EQ(file.value("isGroupConfirmed"), QJsonValue(true));
  EXPECT_EQ(file.value("confirmedLicenseId"), QJsonValue("L1"));

  // The object still holds "L1" from the write before, so an encoder that skipped an absent id
  // would leave the old one standing. The key has to be overwritten with null.
  group->confirmedLicenseId.reset();
  group->encode(file, CodingContext::file());
  EXPECT_TRUE(file.value("confirmedLicenseId").isNull());
}

// The server's answer carries no subscription: without carrying it over, the user would be asked to subscribe
// again after every new revision of the group.
TEST(UserGroupServerDataTest, AGroupFetchedAgainKeepsTheUsersSubscription) {
  const auto held = UserGroupServerData::initWithGroupId({});
  held->decode(groupJson(R"(, "serverRevision": 3, "isGroupConfirmed": true, "confirmedLicenseId": "L1")"),
               CodingContext::file());
  const auto groups = WorldServerData::Groups::create({{"museum", held}});

  const auto refreshed = UserGroupServerData::initWithGroupId({});
  refreshed->decode(groupJson({}), CodingContext::serverMessage());
  // Set by hand, because decoding a server message leaves the revision at 0.
  refreshed->serverRevision = 4;
  // Inserting over a held group with the same id carries the confirmation and the confirmed
  // licence id over to the new instance, while the new revision 4 stays.
  groups->insert(refreshed);

  const auto stored = (*groups)["museum"];
  // Compares pointers: the instance passed in is the one stored, so the subscription was written
  // into it and not into a merged copy.
  ASSERT_EQ(stored, refreshed);
  EXPECT_EQ(stored->serverRevision, 4);
  EXPECT_TRUE(stored->isGroupConfirmed);
  EXPECT_EQ(stored->confirmedLicenseId, "L1");
  // The terms changed meanwhile ("L2"), so the subscription flow asks again; it can only tell by the kept id.
  EXPECT_NE(stored->confirmedLicenseId, stored->tagValue("LicenseId"));
}

}  // namespace

}  // namespace user_group_server_data_test
