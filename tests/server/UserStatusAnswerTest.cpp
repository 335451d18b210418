/*
 * Checks how UserStatusAnswer turns the server's JSON answer into changes of a stored user. Each
 * case starts from the same fully described user, applies one answer to it and looks at what was
 * taken, kept or emptied. Rights and group map count only as a pair, and a list or map with one
 * bad entry is refused as a whole. Over-long nicknames and e-mail addresses are emptied, while the
 * rest of the answer still applies. Observers are told once for an answer, even if it changes
 * several fields.
 */
#include "server/UserStatusAnswer.h"

#include "core/FileStore.h"
#include "core/RecordingObserver.h"
#include "model/UserServerData.h"
#include "support/TestSupport.h"

#include <QImage>

#include <QJsonArray>

#include <gtest/gtest.h>

namespace user_status_answer_test {

namespace {

// The ids are all distinct, so 10001 of them stay 10001 as a set and as object keys.
QJsonArray manyIds(int count) {
  QJsonArray ids;
  for (int i = 0; i < count; ++i) ids.append(QStringLiteral("OBJ-%1").arg(i));
  return ids;
}

// A user as a previous status answer left it.
std::shared_ptr<UserServerData> describedUser() {
  // The fields that the answers below change are all filled, so a kept value differs from an
  // emptied or default one.
  auto user = UserServerData::create();
  user->setUserId("0123456789abcdef0123456789abcdef");
  user->setNickname("Ada");
  user->setEmail("ada@example.org");
  user->setServerRevision(4);
  user->setGeneralRights(UserData::RightData({"developer"}));
  user->setGroupRights({{"G1", UserData::RightData({"read"})}});
  user->setFavouriteObjectIds({"OBJ-1"});
  // The size marks the picture: 2x2 is this one, 3x3 the one from an answer.
  QImage avatar(2, 2, QImage::Format_RGB32);
  avatar.fill(Qt::red);
  user->setAvatar(avatar);
  return user;
}

QJsonObject ok(QJsonObject answer) {
  answer.insert("response", "Ok");
  return answer;
}

TEST(UserStatusAnswerTest, AppliesWhatTheAnswerHoldsAndKeepsWhatItLacks) {
  const QString picture = QString::fromLatin1(FileStore::jpegData(QImage(3, 3, QImage::Format_RGB32)).toBase64());
  struct Case {
    const char* name;
    QJsonObject answer;
    std::function<void(const UserServerData&)> check;
  };
  // Two of the avatar cases differ in one point: valid base64 that yields no picture empties the
  // avatar, whereas text with a line break in it does not pass as base64 and leaves the old 2x2
  // picture.
  const std::vector<Case> cases{
      {"rights without group map", ok({{"nickname", "Ada L."}, {"email", "ada@example.org"}, {"rights", "admin"}}),
       [](const UserServerData& user) {
         EXPECT_EQ(user.nickname(), QStringLiteral("Ada L."));
         // The answer has rights but no groupMap, so "admin" is not taken and both kinds of rights
         // stay.
         EXPECT_EQ(user.generalRights().ids(), (QSet<QString>{"developer"}));
         EXPECT_EQ(user.groupRights().size(), 1u);
       }},
      {"no nickname", ok({{"email", "new@example.org"}}),
       [](const UserServerData& user) {
         // A missing nickname empties the stored one, unlike the revision, avatar and favourites,
         // which stay when absent.
         EXPECT_TRUE(user.nickname().isEmpty());
         EXPECT_EQ(user.email(), QStringLiteral("new@example.org"));
         EXPECT_EQ(user.serverRevision(), 4);
         EXPECT_TRUE(user.avatar());
         EXPECT_EQ(user.favouriteObjectIds(), (QSet<QString>{"OBJ-1"}));
       }},
      {"rights with the unassigned group",
       ok({{"rights", "read;write"}, {"groupMap", QJsonObject{{"unassigned", "read"}, {"G2", "admin;write"}}}}),
       [](const UserServerData& user) {
         // Semicolons part the rights, and the group named "unassigned" is stored under the empty
         // key.
         EXPECT_EQ(user.generalRights().ids(), (QSet<QString>{"read", "write"}));
         ASSERT_EQ(user.groupRights().size(), 2u);
         EXPECT_EQ(user.groupRights().at("").ids(), (QSet<QString>{"read"}));
         EXPECT_EQ(user.groupRights().at("G2").ids(), (QSet<QString>{"admin", "write"}));
       }},
      {"a group map with a number", ok({{"rights", "read"}, {"groupMap", QJsonObject{{"G2", 3}}}}),
       [](const UserServerData& user) {
         // The number spoils the whole map, and with it the general rights: "read" is not taken
         // either.
         EXPECT_EQ(user.generalRights().ids(), (QSet<QString>{"developer"}));
         EXPECT_TRUE(user.groupRights().contains("G1"));
       }},
      {"base64 that is no picture", ok({{"avatar", "QUJD"}}),
       [](const UserServerData& user) { EXPECT_FALSE(user.avatar()); }},
      {"an avatar that is not base64", ok({{"avatar", "QU\nJD"}}),
       [](const UserServerData& user) { EXPECT_EQ(user.avatar()->size(), QSize(2, 2)); }},
      {"a new picture", ok({{"avatar", picture}}),
       [](const UserServerData& user) { EXPECT_EQ(user.avatar()->size(), QSize(3, 3)); }},
      {"revision and favourites", ok({{"revision", 9}, {"favouriteObjectIds", QJsonArray{"A", "B", "A"}}}),
       [](const UserServerData& user) {
         EXPECT_EQ(user.serverRevision(), 9);
         EXPECT_EQ(user.favouriteObjectIds(), (QSet<QString>{"A", "B"}));
       }},
      {"favourites that are not all texts", ok({{"favouriteObjectIds", QJsonArray{"A", 2}}}),
       [](const UserServerData& user) { EXPECT_EQ(user.favouriteObjectIds(), (QSet<QString>{"OBJ-1"})); }},
      {"favourites that are not all object ids", ok({{"favouriteObjectIds", QJsonArray{"A", QString(5000, 'B')}}}),
       [](const UserServerData& user) { EXPECT_EQ(user.favouriteObjectIds(), (QSet<QString>{"OBJ-1"})); }},
      {"more favourites than any user holds", ok({{"favouriteObjectIds", manyIds(10001)}}),
       [](const UserServerData& user) { EXPECT_EQ(user.favouriteObjectIds(), (QSet<QString>{"OBJ-1"})); }},
      {"a nickname and an e-mail address longer than anyone's",
       ok({{"nickname", QString(257, 'N')}, {"email", QString(257, 'e')}, {"revision", 5}}),
       [](const UserServerData& user) {
         // 257 is one past the limit of 256. The texts are emptied instead of kept, and the
         // revision of the same answer is still taken.
         EXPECT_TRUE(user.nickname().isEmpty());
         EXPECT_TRUE(user.email().isEmpty());
         EXPECT_EQ(user.serverRevision(), 5);
       }},
      {"a nickname and an e-mail address at their limit",
       ok({{"nickname", QString(256, 'N')}, {"email", QString(256, 'e')}}),
       [](const UserServerData& user) {
         // The limit is inclusive: 256 characters are kept.
         EXPECT_EQ(user.nickname().size(), 256);
         EXPECT_EQ(user.email().size(), 256);
       }},
      {"group ids that are no ids", ok({{"rights", "read"}, {"groupMap", QJsonObject{{"G2", "read"}, {QString(1000, 'G'), "read"}}}}),
       [](const UserServerData& user) {
         // G2 would be fine alone, but the key of 1000 characters rejects the map and the general
         // rights together.
         EXPECT_EQ(user.generalRights().ids(), (QSet<QString>{"developer"}));
         // The next two cases send "read;" 52 times, which is 5 x 52 = 260 characters and so past
         // the limit of 256.
         EXPECT_EQ(user.groupIds(), QStringList{"G1"});
       }},
      {"general rights longer than all rights together", ok({{"rights", QString("read;").repeated(52)}, {"groupMap", QJsonObject{{"G2", "read"}}}}),
       [](const UserServerData& user) { EXPECT_EQ(user.groupIds(), QStringList{"G1"}); }},
      {"group rights longer than all rights together", ok({{"rights", "read"}, {"groupMap", QJsonObject{{"G2", QString("read;").repeated(52)}}}}),
       [](const UserServerData& user) { EXPECT_EQ(user.groupIds(), QStringList{"G1"}); }},
      {"more groups than any user belongs to",
       ok({{"rights", "read"}, {"groupMap", [] {
             QJsonObject groups;
             for (const QJsonValue id : manyIds(10001)) groups.insert(id.toString(), "read");
             return groups;
           }()}}),
       [](const UserServerData& user) { EXPECT_TRUE(user.groupRights().contains("G1")); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto user = describedUser();
    UserStatusAnswer(c.answer).apply(*user);
    c.check(*user);
    EXPECT_EQ(user->userId(), QStringLiteral("0123456789abcdef0123456789abcdef"));
  }
}

// The stored user is written to a file on the main thread, so nothing beyond what any user holds may reach it.
TEST(UserStatusAnswerTest, IdsAndTextsBeyondTheirLimitsAreRefusedWithALogLine) {
  // Each answer breaks one rule and is paired with the exact line expected. The over-long rights
  // come with a group map, even an empty one, because rights without it are not applied at all.
  const std::vector<std::pair<QJsonObject, QString>> cases{
      {ok({{"nickname", QString(300, 'N')}}), "Nickname of the server refused: 300 characters exceed the limit of 256"},
      {ok({{"email", QString(257, 'e')}}), "E-mail address of the server refused: 257 characters exceed the limit of 256"},
      {ok({{"rights", QString(400, 'r')}, {"groupMap", QJsonObject{}}}),
       "Rights of the server refused: 400 characters exceed the limit of 256"},
      {ok({{"rights", "read"}, {"groupMap", QJsonObject{{"G2", QString(400, 'r')}}}}),
       "Rights of the server refused: 400 characters exceed the limit of 256"},
      {ok({{"rights", "read"}, {"groupMap", QJsonObject{{QString(1000, 'G'), "read"}}}}),
       "Group map of the server ignored: not all of its keys are group ids"},
  };
  for (const auto& [answer, line] : cases) {
    // Captured anew per answer, so the comparison proves that this one line is all that apply()
    // logs.
    LogCapture log;
    UserStatusAnswer{answer}.apply(*describedUser());
    EXPECT_EQ(log.lines(), QStringList{line});
  }
}

TEST(UserStatusAnswerTest, ObserversHearOfAnAnswerOnce) {
  const auto user = describedUser();
  const auto observer = std::make_shared<RecordingObserver>();
  user->addObserver("test", observer);
  // Five fields arrive in one answer, so a notification for each of them would show as more than
  // one call.
  UserStatusAnswer(ok({{"nickname", "Ada L."},
                                     {"revision", 5},
                                     {"rights", "x"},
                                     {"groupMap", QJsonObject{}},
                                     {"favouriteObjectIds", QJsonArray{}}}))
      .apply(*user);
  // Notifications go through the main queue, so it is emptied before the calls are counted.
  drainMainQueue();
  EXPECT_EQ(observer->calls().size(), 1u);
}

}  // namespace

}  // namespace user_status_answer_test
