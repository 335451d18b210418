/*
 * Sends login, status and logout requests through the fixture's request object and checks the
 * outcome given to the handler, the payload that the server received and the user stored in the
 * shared settings. A login runs in two steps, userLogin and then requestUserStatus, and tests
 * force the answer of one or the other to see what remains of the stored user. Where untouched or
 * cleared values matter, that user is seeded first, because the checks compare with the seeded
 * values.
 */
#include "model/UserServerData.h"
#include "server/DataRequestFixture.h"
#include "server/RequestOutcome.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

namespace user_requests_test {

namespace {

using UserOutcome =
    RequestOutcome<DataRequestStatus, std::optional<QString>, std::optional<QString>, std::optional<QString>>;

class UserRequestsTest : public DataRequestFixture {
 protected:
  static std::shared_ptr<UserServerData> currentUser() { return SettingsManager::shared()->userData(); }

  // The seeded values differ from what the server reports: a revision of 3 means untouched, 7
  // means taken from the status and 0 means cleared by a logout.
  static void signInLocally(const QString& id) {
    const auto user = currentUser();
    user->setUserId(id);
    user->setNickname("Before");
    user->setEmail("before@example.org");
    user->setServerRevision(3);
  }

  // Waits for the handler before it returns, so callers read a finished outcome. The check is an
  // EXPECT because a GoogleTest ASSERT needs a function that returns void.
  UserOutcome login(const std::optional<QString>& id, const std::optional<QString>& email, const QString& hash) {
    UserOutcome outcome;
    request->userLogin(id, email, hash, outcome.handler());
    EXPECT_TRUE(outcome.wait());
    return outcome;
  }
};

TEST_F(UserRequestsTest, LoginByEmailDescribesTheUser) {
  signInLocally("ffffffffffffffffffffffffffffffff");
  // This favourite has to be gone after the login: the status replaces the set, it does not add to
  // it.
  currentUser()->setFavouriteObjectIds({"OLD"});
  const auto outcome = login(std::nullopt, "ada@example.org", passwordHash);
  EXPECT_EQ(outcome.status(), DataRequestStatus::success);
  // Index 1 of the outcome is the message, 2 the nickname and 3 the e-mail address.
  EXPECT_EQ(outcome.get<2>(), QStringLiteral("Ada"));
  EXPECT_EQ(outcome.get<3>(), QStringLiteral("ada@example.org"));
  const QJsonObject loginPayload = payloadOf("userLogin");
  EXPECT_EQ(loginPayload.value("email"), "ada@example.org");
  EXPECT_FALSE(loginPayload.contains("userId"));
  EXPECT_EQ(loginPayload.value("deviceId"), SettingsManager::shared()->deviceId());
  // The login asks for the status by itself, with the avatar; the test only called userLogin.
  EXPECT_TRUE(receivedPayload("requestUserStatus", {{"userId", userId}, {"withAvatar", true}}));

  const auto user = currentUser();
  EXPECT_EQ(user->userId(), userId);
  EXPECT_EQ(user->email(), QStringLiteral("ada@example.org"));
  EXPECT_EQ(user->nickname(), QStringLiteral("Ada"));
  EXPECT_EQ(user->serverRevision(), 7);
  EXPECT_EQ(user->generalRights().ids(), (QSet<QString>{"developer", "createObjects"}));
  ASSERT_EQ(user->groupRights().size(), 2u);
  EXPECT_EQ(user->groupRights().at("").ids(), (QSet<QString>{"read"}));
  EXPECT_EQ(user->groupRights().at("GROUP-1").ids(), (QSet<QString>{"read", "write"}));
  EXPECT_EQ(user->favouriteObjectIds(), (QSet<QString>{"OBJ-1"}));
  ASSERT_TRUE(user->avatar());
  EXPECT_EQ(user->avatar()->size(), QSize(1, 1));
  EXPECT_TRUE(log.contains("Got response for login user"));
  EXPECT_TRUE(log.contains("Got response for requesting user status"));
  for (const auto& line : log.lines())
    EXPECT_FALSE(line.contains(userId) || line.contains(passwordHash)) << line.toStdString();
}

TEST_F(UserRequestsTest, LoginWithBothIdentitiesSendsOnlyTheUserId) {
  login(userId, "ada@example.org", passwordHash);
  const QJsonObject payload = payloadOf("userLogin");
  EXPECT_EQ(payload.value("userId"), userId);
  EXPECT_FALSE(payload.contains("email"));
  // The recorded payload masks the hash, so this proves that one was sent but not which one.
  EXPECT_EQ(payload.value("passwordHash"), "<hidden>");
}

TEST_F(UserRequestsTest, RefusedOrUnusableLoginsLeaveTheUserAsItWas) {
  struct Case {
    const char* name;
    std::optional<QJsonArray> forced;
    std::optional<QString> email;
    DataRequestStatus status;
    QString logLine;
    // The server accepted the sign-in that the device refuses, so the device signs out there again.
    bool undoneAtTheServer;
  };
  const QString shortId = QString(userId).chopped(1);
  // The two odd ids probe different rules: shortId fails by its length, while ten times "../" plus
  // ".." is 30 + 2 = 32 characters long and can fail only by its characters. An answer without
  // "response" counts as failed rather than damaged, and as it was no acceptance, nothing is
  // undone at the server.
  const std::vector<Case> cases{
      {"wrong password", std::nullopt, "ada@example.org", DataRequestStatus::damaged, "Got error by login user", false},
      {"an id of 31 characters", QJsonArray{QJsonObject{{"response", "Ok"}, {"userId", shortId}, {"email", "a@b"}}},
       "ada@example.org", DataRequestStatus::damaged, "Got invalid response for login user", true},
      {"an id of 32 characters that is no user id",
       QJsonArray{QJsonObject{{"response", "Ok"}, {"userId", QString("../").repeated(10) + ".."}, {"email", "a@b"}}},
       "ada@example.org", DataRequestStatus::damaged, "Got invalid response for login user", true},
      {"no id for an e-mail login", QJsonArray{QJsonObject{{"response", "Ok"}, {"email", "a@b"}}}, "ada@example.org",
       DataRequestStatus::damaged, "Got invalid response for login user", true},
      {"no response", QJsonArray{QJsonObject{{"userId", userId}}}, "ada@example.org", DataRequestStatus::failed,
       "Login user gone wrong", false},
      {"an e-mail address longer than anyone's",
       QJsonArray{QJsonObject{{"response", "Ok"}, {"userId", userId}, {"email", QString(300, 'e')}}}, "ada@example.org",
       DataRequestStatus::damaged, "Got invalid response for login user", true},
  };
  // The stand-in logs what it receives in order: the sign-outs before a case's login are those of the cases before.
  const auto logoutsBeforeLogin = [this](std::size_t login) {
    // Walks the server's output and counts sign-outs until it meets the login with this zero-based
    // index. For index 1 the first login line is passed over, and the sign-outs seen up to the
    // second one are returned.
    std::size_t logins = 0;
    qsizetype logouts = 0;
    for (const QString& line : server->errorOutput().split('\n')) {
      if (line.startsWith("Payload of userLogin: ") && logins++ == login) return logouts;
      if (line.startsWith("Payload of userLogout: ")) ++logouts;
    }
    // The login has not shown up yet; -1 keeps that apart from a login with no sign-out before it.
    return qsizetype{-1};
  };
  signInLocally("ffffffffffffffffffffffffffffffff");
  qsizetype logouts = 0;
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const Case& c = cases[index];
    SCOPED_TRACE(c.name);
    // The case without a forced answer comes first, so no answer forced by another case can be in
    // force for it.
    if (c.forced) force("userLogin", *c.forced);
    const auto outcome = login(std::nullopt, c.email, "00000000000000000000000000000000");
    EXPECT_EQ(outcome.status(), c.status);
    EXPECT_FALSE(outcome.get<2>());
    EXPECT_TRUE(log.contains(c.logLine));
    EXPECT_EQ(currentUser()->userId(), QStringLiteral("ffffffffffffffffffffffffffffffff"));
    EXPECT_EQ(currentUser()->nickname(), QStringLiteral("Before"));
    EXPECT_EQ(currentUser()->serverRevision(), 3);
    // The server's output arrives in its own time, so the login has to be visible before the
    // sign-outs ahead of it are counted.
    EXPECT_TRUE(waitUntil([&] { return logoutsBeforeLogin(index) >= 0; }));
    EXPECT_EQ(logoutsBeforeLogin(index), logouts);
    // Counted after the check, because this case's own sign-out follows its login. Before the six
    // logins the expected counts are 0, 0, 1, 2, 3 and 3.
    if (c.undoneAtTheServer) ++logouts;
  }
  // No login follows the last case, so its sign-out is awaited through the total, which is 4.
  EXPECT_TRUE(waitUntil([&] { return payloadsOf("userLogout").size() == logouts; }));
  EXPECT_EQ(payloadsOf("userLogout"),
            QList<QJsonObject>(logouts, QJsonObject{{"deviceId", SettingsManager::shared()->deviceId()}}));
}

// Whatever the settings show after a login is what the device keeps: signed in only with the user's status.
TEST_F(UserRequestsTest, TheOutcomeOfALoginIsTheSignInThatIsKept) {
  struct Case {
    const char* name;
    QJsonArray status;
    DataRequestStatus outcome;
  };
  const std::vector<Case> cases{
      {"a nickname longer than anyone's",
       QJsonArray{QJsonObject{{"response", "Ok"}, {"nickname", QString(300, 'N')}, {"email", "ada@example.org"}}},
       DataRequestStatus::success},
      {"no status", QJsonArray{QJsonObject{{"nickname", "Ada"}}}, DataRequestStatus::failed},
      {"a refused status", QJsonArray{QJsonObject{{"response", "Failed"}}}, DataRequestStatus::damaged},
  };
  const QString undone = QStringLiteral("Login undone: the user's status did not come");
  qsizetype failures = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    signInLocally("ffffffffffffffffffffffffffffffff");
    force("requestUserStatus", c.status);
    const auto outcome = login(std::nullopt, "ada@example.org", passwordHash);
    EXPECT_EQ(outcome.status(), c.outcome);
    EXPECT_FALSE(outcome.get<2>());
    const bool signedIn = c.outcome == DataRequestStatus::success;
    if (!signedIn) ++failures;
    // A failed status leaves nobody signed in: the seeded user does not come back, unlike after a
    // refused login.
    EXPECT_EQ(currentUser()->userId(), signedIn ? std::optional<QString>(userId) : std::nullopt);
    EXPECT_TRUE(currentUser()->nickname().isEmpty());
    EXPECT_EQ(log.lines().count(undone), failures);
    // The server is told too, so that it does not keep the device signed in either.
    EXPECT_TRUE(waitUntil([&] { return payloadsOf("userLogout").size() == failures; }));
  }
}

// The answer goes to the handler but not into the stored user, whose id is not the one asked
// about.
TEST_F(UserRequestsTest, AStatusForAnotherUserChangesNothing) {
  signInLocally("ffffffffffffffffffffffffffffffff");
  UserOutcome outcome;
  request->requestUserStatus(userId, outcome.handler());
  ASSERT_TRUE(outcome.wait());
  EXPECT_EQ(outcome.status(), DataRequestStatus::success);
  EXPECT_EQ(outcome.get<2>(), QStringLiteral("Ada"));
  EXPECT_TRUE(receivedPayload("requestUserStatus", {{"userId", userId}, {"withAvatar", false}}));
  EXPECT_EQ(currentUser()->nickname(), QStringLiteral("Before"));
  EXPECT_EQ(currentUser()->serverRevision(), 3);
}

TEST_F(UserRequestsTest, AStatusOfAnUnknownUserIsRefused) {
  signInLocally("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee");
  UserOutcome outcome;
  // The id asked about is the stored user's own, so it is the refusal alone that keeps the
  // nickname.
  request->requestUserStatus("eeeeeeeeeeeeeeeeeeeeeeeeeeeeeeee", outcome.handler());
  ASSERT_TRUE(outcome.wait());
  EXPECT_EQ(outcome.status(), DataRequestStatus::damaged);
  EXPECT_EQ(outcome.get<1>(), QStringLiteral("The user does not exist"));
  EXPECT_FALSE(outcome.get<2>());
  EXPECT_TRUE(log.contains("Requesting user status failed"));
  EXPECT_EQ(currentUser()->nickname(), QStringLiteral("Before"));
}

TEST_F(UserRequestsTest, LogoutSignsOutBeforeTheServerAnswers) {
  signInLocally(userId);
  MessageOutcome outcome;
  request->userLogout(outcome.handler());
  // Checked before the wait, so the user has to be cleared within userLogout itself, without the
  // server's answer.
  EXPECT_FALSE(currentUser()->userId());
  EXPECT_TRUE(currentUser()->nickname().isEmpty());
  EXPECT_EQ(currentUser()->serverRevision(), 0);
  ASSERT_TRUE(outcome.wait());
  EXPECT_EQ(outcome.status(), DataRequestStatus::success);
  EXPECT_EQ(outcome.get<1>(), QStringLiteral("Logged out"));
  EXPECT_EQ(payloadOf("userLogout"), (QJsonObject{{"deviceId", SettingsManager::shared()->deviceId()}}));
  EXPECT_TRUE(log.contains("Got response for logout user"));

  // Nobody is signed in any more, yet a second logout still goes to the server and hands its
  // message to the handler.
  force("userLogout", {QJsonObject{{"response", "Failed"}, {"message", "Unknown device"}}});
  MessageOutcome refused;
  request->userLogout(refused.handler());
  ASSERT_TRUE(refused.wait());
  EXPECT_EQ(refused.status(), DataRequestStatus::failed);
  EXPECT_EQ(refused.get<1>(), QStringLiteral("Unknown device"));
}

}  // namespace

}  // namespace user_requests_test
