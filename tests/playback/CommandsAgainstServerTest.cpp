#include "playback/AlertsOnScreen.h"
#include "playback/PreviewFixture.h"

#include "core/SequencedAlert.h"
#include "model/UserServerData.h"
#include "platform/app/DefaultsStore.h"
#include "server/DataRequestFixture.h"
#include "support/TestSupport.h"

namespace commands_against_server_test {

using namespace std::chrono_literals;

namespace {

const QString admin = QStringLiteral("https://admin.example.org");
const QString choirId = QStringLiteral("fedcba9876543210fedcba9876543210");

// The scanned commands against the stand-in serving tests/fixtures/scanned-codes: the object "CODED-1" with
// the code "SHELF-12", the group "Choir" and the user grace@example.org without a nickname.
class CommandsAgainstServerTest : public DataRequestFixture {
 protected:
  QString contentFolder() const override { return fixturePath(QStringLiteral("scanned-codes")); }

  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataRequestFixture::SetUp());
    // The commands below are built as this prefix plus "/login/" or "/join/", so it has to be
    // stored before a test hands one over.
    DefaultsStore::shared()->setValue("links/adminLinkPrefix", admin);
    // The downloads manager gets a fake request of its own, which leaves the fixture's request to
    // the preview manager made next.
    SharedInstance<DownloadsManager>::replace(
        DownloadsManager::create(std::make_shared<FakeDataRequest>(), [] { return false; }));
    preview = MainPreviewManager::create(request);
    SharedInstance<MainPreviewManager>::replace(preview);
    preview->setDelegate(screen);
    // The terms of the stand-in's content are not what these tests look at.
    AlertQueue::custom().clear();
    // Held in an optional so that it is created here, after the queue has been emptied, and not
    // together with the fixture.
    alerts.emplace();
  }

  // The platform alert that shows this text once it is on screen; the alerts before it are closed unread.
  QDialog* dialogShowing(const QString& text) {
    // Stays null when the wait runs out, because a dialog with other texts is rejected and
    // forgotten on each poll. The callers therefore test for null before they touch the result.
    QDialog* found = nullptr;
    waitUntil(
        [&] {
          found = alerts->dialog();
          if (found && !AlertsOnScreen::texts(found).contains(text)) {
            found->reject();
            found = nullptr;
          }
          return found != nullptr;
        },
        15s);
    return found;
  }

  std::shared_ptr<MainPreviewManager> preview;
  std::shared_ptr<RecordingPreviewDelegate> screen = std::make_shared<RecordingPreviewDelegate>();
  std::optional<AlertsOnScreen> alerts;
};

TEST_F(CommandsAgainstServerTest, AnUnresolvedCodeIsLookedUpOnTheServer) {
  preview->requestObjectForCode("SHELF-12");
  ASSERT_TRUE(waitUntil([&] { return preview->focusedObjectInfo().has_value(); }, 15s));
  EXPECT_EQ(preview->focusedObjectInfo()->objectId, "CODED-1");
  // The code travels inside the "select" object of the request, not at its top level.
  EXPECT_EQ(payloadOf("getObjectList").value("select").toObject().value("foreignCode").toString(), "SHELF-12");

  preview->requestObjectForCode("SHELF-99");
  auto* dialog = dialogShowing("No object is known for this code.");
  ASSERT_NE(dialog, nullptr);
}

TEST_F(CommandsAgainstServerTest, AQrLoginGreetsByTheAddressWhenThereIsNoNicknameAndARefusalIsShown) {
  // The address follows the hash directly, with no separator between them. The second login below
  // keeps this layout with 32 other characters in place of the hash.
  preview->handleCommandCode(admin + "/login/" + passwordHash + "grace@example.org");
  auto* ask = dialogShowing("Sign in");
  ASSERT_NE(ask, nullptr);
  // Entry 0 is the title and entry 1 the message. value() gives an empty string when there is no
  // second entry, so a missing message fails the comparison instead of reading past the list.
  EXPECT_EQ(AlertsOnScreen::texts(ask).value(1), "Sign in as grace@example.org?");
  EXPECT_EQ(AlertsOnScreen::buttonTitles(ask), (QStringList{"Yes", "No"}));
  alerts->saveAlert("LoginQrCode");
  AlertsOnScreen::press(ask, "Yes");
  auto* welcome = dialogShowing("Welcome, grace@example.org!");
  ASSERT_NE(welcome, nullptr);
  alerts->saveAlert("LoginSuccess");
  EXPECT_EQ(SettingsManager::shared()->userData()->userId(), userId);
  AlertsOnScreen::press(welcome, "OK");

  // The first login has stored its user, so both fields are emptied to let the refused login start
  // from a signed-out state.
  SettingsManager::shared()->userData()->setUserId(std::nullopt);
  SettingsManager::shared()->userData()->setEmail(QString());
  preview->handleCommandCode(admin + "/login/" + QString(32, QLatin1Char('0')) + "grace@example.org");
  ask = dialogShowing("Sign in");
  ASSERT_NE(ask, nullptr);
  AlertsOnScreen::press(ask, "Yes");
  auto* refusal = dialogShowing("Signing in failed");
  ASSERT_NE(refusal, nullptr);
  EXPECT_EQ(AlertsOnScreen::texts(refusal).value(1), "Wrong e-mail address or password");
  alerts->saveAlert("LoginError");
  EXPECT_FALSE(log.lines().join("\n").contains(passwordHash)) << "a login code never reaches the log";
}

TEST_F(CommandsAgainstServerTest, AJoinLinkShowsTheGroupAndSendsTheReasonEvenWhenEmpty) {
  // Setting the user id directly makes the user signed in without going through the login dialogs.
  SettingsManager::shared()->userData()->setUserId(userId);
  preview->handleCommandCode(admin + "/join/" + choirId);
  auto* ask = dialogShowing("Join group");
  ASSERT_NE(ask, nullptr);
  EXPECT_TRUE(AlertsOnScreen::texts(ask).value(1).startsWith("Group: Choir"));
  ASSERT_NE(ask->findChild<QLineEdit*>(), nullptr);
  EXPECT_EQ(ask->findChild<QLineEdit*>()->placeholderText(), "Your reason (optional)");
  alerts->saveAlert("JoinGroup");
  AlertsOnScreen::press(ask, "Yes");
  // Nothing was typed into the field, yet "reason" must be present as an empty string. The one id
  // from the link fills both "groupId" and "projectId".
  EXPECT_TRUE(receivedPayload("joinGroup", {{"groupId", choirId}, {"projectId", choirId}, {"reason", ""}}))
      << payloadOf("joinGroup").keys().join(",").toStdString();
  auto* sent = dialogShowing("Your request was sent");
  ASSERT_NE(sent, nullptr);
  alerts->saveAlert("JoinGroupSent");
  AlertsOnScreen::press(sent, "OK");

  // From here on joinGroup is answered with a failure, so the same link and the same "Yes" end in
  // the other dialog.
  force("joinGroup", QJsonArray{QJsonObject{{"response", "Failed"}, {"message", "Try again later"}}});
  preview->handleCommandCode(admin + "/join/" + choirId);
  ask = dialogShowing("Join group");
  ASSERT_NE(ask, nullptr);
  AlertsOnScreen::press(ask, "Yes");
  // A refusal reaches the user as the server's own message.
  ASSERT_NE(dialogShowing("Try again later"), nullptr);
}

}  // namespace

}  // namespace commands_against_server_test
