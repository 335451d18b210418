#include "model/UserServerData.h"
#include "server/DataRequestFixture.h"
#include "server/RequestOutcome.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace demo_users_test {

namespace {

using UserOutcome =
    RequestOutcome<DataRequestStatus, std::optional<QString>, std::optional<QString>, std::optional<QString>>;

// The stand-in with the demo content: every demo user can sign in by e-mail and is described back.
class DemoUsersTest : public DataRequestFixture {
 protected:
  QString contentFolder() const override { return sourcePath(QStringLiteral("demo")); }
};

TEST_F(DemoUsersTest, EveryDemoUserSignsInAndOut) {
  const QDir users(sourcePath(QStringLiteral("demo/users")));
  const auto names = users.entryList({"*.json"}, QDir::Files);
  // Keeps an empty or missing folder from passing with no user tried.
  ASSERT_GE(names.size(), 3);
  for (const auto& name : names) {
    SCOPED_TRACE(name.toStdString());
    QFile file(users.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject user = QJsonDocument::fromJson(file.readAll()).object();
    UserOutcome login;
    // The stored hash is sent as it stands; no password is hashed here.
    request->userLogin(std::nullopt, user["email"].toString(), user["passwordHash"].toString(), login.handler());
    ASSERT_TRUE(login.wait());
    EXPECT_EQ(login.status(), DataRequestStatus::success);
    EXPECT_EQ(login.get<2>(), user["nickname"].toString());
    // Dropping the five characters of ".json" from the file name leaves the user id.
    EXPECT_EQ(SettingsManager::shared()->userData()->userId(), name.chopped(5));

    RequestOutcome<DataRequestStatus, std::optional<QString>> logout;
    request->userLogout(logout.handler());
    ASSERT_TRUE(logout.wait());
    EXPECT_EQ(logout.status(), DataRequestStatus::success);
    // The settings are shared by all rounds, so the id must be gone before the next user signs in.
    EXPECT_FALSE(SettingsManager::shared()->userData()->userId());
  }
}

}  // namespace

}  // namespace demo_users_test
