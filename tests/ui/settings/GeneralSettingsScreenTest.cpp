/*
 * Exercises the general settings tab at two levels. The first two tests call static decisions of
 * the controller after writing rights straight into the shared user data. The others show the
 * screen against a content server process started for each test, then tap rows, fill in dialogs
 * and read cells, alerts and the server's log. Settings, the local and server worlds and the
 * server link are shared instances, so order counts: rights are granted before the rows that
 * depend on them are read, ports and codes are put into the environment before they are used, and
 * the main queue is drained before the screen is judged.
 */
#include "ui/settings/GeneralSettingsViewController.h"

#include "core/FileStore.h"
#include "core/Localization.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/SharedInstance.h"
#include "server/DataRequestFixture.h"
#include "server/DataRequestProtocol.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "support/ContentServerProcess.h"
#include "support/RecordingUrlOpener.h"
#include "support/Screenshots.h"
#include "ui/components/EnableCell.h"
#include "ui/settings/GeneralInfoCell.h"
#include "ui/settings/SettingsScreenFixture.h"
#include "ui/settings/SettingsTestGroups.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QUuid>

namespace general_settings_screen_test {

namespace {

using namespace std::chrono_literals;
using Section = GeneralSettingsViewController::Section;

// A fixed value does here, since isSignedIn() asks whether an id is set and not which one.
const QString userId = QStringLiteral("0123456789abcdef0123456789abcdef");

// Makes the shared user data look signed in without asking the server, even when the set of rights
// is empty. Both kinds of rights are replaced, so a later call drops what an earlier one gave, and
// leaving out the groups clears the group rights as well. A screen already shown has to be
// reloaded to notice.
void grantRights(const QSet<QString>& general, const std::map<QString, UserData::RightData>& groups = {}) {
  const auto user = SettingsManager::shared()->userData();
  user->setUserId(userId);
  user->setEmail("ada@example.org");
  user->setGeneralRights(UserData::RightData(general));
  user->setGroupRights(groups);
}

TEST(GeneralSettingsDecisions, TheDeveloperSectionAndSwitchNeedTheDeveloperRight) {
  const auto settings = SettingsManager::shared();
  struct Case {
    const char* rights;
    int sections;
  };
  // The fifth section hangs on the right: no right and "member" give 4 sections, "developer" gives
  // 5, and "superAdmin" gives 5 although it does not name the developer right.
  for (const Case& c : {Case{"", 4}, Case{"member", 4}, Case{"developer", 5}, Case{"superAdmin", 5}}) {
    // The first character of "" is the terminating zero, which selects the empty set. Without this
    // test the user would hold one right with an empty name.
    grantRights(c.rights[0] ? QSet<QString>{c.rights} : QSet<QString>{});
    EXPECT_EQ(GeneralSettingsViewController::sectionCount(), c.sections) << c.rights;
  }
  EXPECT_EQ(GeneralSettingsViewController::sectionTitle(4), "Developer");

  grantRights({"member"});
  // A refused switch must return false and also leave the stored setting alone; the second check
  // would catch a setter that stores first and reports afterwards.
  EXPECT_FALSE(GeneralSettingsViewController::setDeveloperMode(true));
  EXPECT_FALSE(settings->isDeveloperMode()) << "not stored for a user without the right";
  grantRights({"developer"});
  EXPECT_TRUE(GeneralSettingsViewController::setDeveloperMode(true));
  EXPECT_TRUE(settings->isDeveloperMode());

  grantRights({});
  // Unlike developer mode, this switch stores the wish even though it returns false. The stored
  // wish and the permission are read separately, so granting "create" below is enough to allow
  // object creation without setting the switch again.
  EXPECT_FALSE(GeneralSettingsViewController::setObjectCreationEnabled(true));
  EXPECT_TRUE(settings->isObjectCreationEnabled()) << "the wish is kept for when a right arrives";
  grantRights({"create"});
  EXPECT_TRUE(settings->isObjectCreationAllowed());
}

TEST(GeneralSettingsDecisions, InviteNeedsAdminLeaveNeedsMemberAndBothAKnownGroup) {
  addSettingsTestGroup("G-ADMIN", "Art");
  addSettingsTestGroup("G-MEMBER", "Books");
  // The group with the empty id is added and gets an admin right below, so a refusal for it can
  // come neither from a missing group nor from a missing right.
  addSettingsTestGroup("", "Nobody's");
  // G-UNKNOWN is the opposite case: the user is its admin, but no such group was added above, so
  // the right by itself must not be enough.
  grantRights({}, {{"G-ADMIN", UserData::RightData({"admin"})},
                   {"G-MEMBER", UserData::RightData({"member"})},
                   {"G-UNKNOWN", UserData::RightData({"admin"})},
                   {"", UserData::RightData({"admin"})}});
  struct Case {
    const char* groupId;
    bool invite;
    bool leave;
  };
  // G-ADMIN holds no separate "member" right and may still leave, so admin counts as membership
  // too. G-MEMBER may leave but not invite.
  for (const Case& c : {Case{"G-ADMIN", true, true}, Case{"G-MEMBER", false, true}, Case{"G-UNKNOWN", false, false},
                        Case{"", false, false}}) {
    EXPECT_EQ(GeneralSettingsViewController::mayInvite(c.groupId), c.invite) << c.groupId;
    EXPECT_EQ(GeneralSettingsViewController::mayLeave(c.groupId), c.leave) << c.groupId;
  }
}

// The general tab against the stand-in, serving one user (ada@example.org, password "password") who is an
// administrator of the art walk and a member of the book club. Its pings come often, so that the server link's
// periodic step runs soon after each approval.
class GeneralSettingsScreenTest : public SettingsScreenFixture {
 protected:
  // The port has to be in the environment before the link is asked to connect, and the groups have
  // to exist before the screen is created and shown. A failed assertion here makes gtest skip the
  // test body, so no test goes on with a null screen.
  void SetUp() override {
    server = std::make_unique<ContentServerProcess>(
        QStringList{"--content", fixturePath(QStringLiteral("settings-account")), "--ping-interval-ms", "500"});
    ASSERT_TRUE(server->isListening()) << server->errorOutput().toStdString();
    qputenv("GUIDE_SOCKET_PORT", QByteArray::number(server->port()));
    // The visitor took the server's terms on an earlier start, so that they do not stand over the screen.
    SettingsManager::shared()->setConfirmedLicenseVersion("1.0");
    ASSERT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->connectionApproved(); }, 15s));
    addSettingsTestGroup("GROUP-A", "Art walk");
    addSettingsTestGroup("GROUP-B", "Book club", {}, true, false);
    screen = GeneralSettingsViewController::create();
    show(screen);
  }
  // The link is reset while the server process still runs, because that process ends with the
  // fixture object. Draining before the reset lets queued calls run while the link is still there;
  // draining after it keeps what the reset queued from running in the next test.
  void TearDown() override {
    drainMainQueue();
    SharedInstance<ServerCommunicationManager>::reset();
    drainMainQueue();
    pointServersAtClosedPort();
  }
  TableView& table() { return *screen->tableView(); }
  // Scrolls and lays out first, so that a row outside the visible part gets a cell too. The result
  // is null if the row has another kind of cell, and callers use it unchecked, so ask for
  // information rows only. Fetch the cell again after a change instead of keeping the pointer.
  GeneralInfoCell* infoCell(int section, int row) {
    table().scrollToRow({section, row});
    table().layoutRows();
    return dynamic_cast<GeneralInfoCell*>(table().cellForRow({section, row}));
  }
  // Needs a signed-out user, because the same row asks about signing out otherwise. It returns
  // once OK is pressed, before the server has answered, so callers wait for isSignedIn(), for the
  // groups or for an alert.
  void signIn(const QString& password) {
    tap(table(), {static_cast<int>(Section::userProfile), 0});
    QDialog* dialog = alerts.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(AlertsOnScreen::buttonColour(dialog, "Cancel"), GlobalColor::accentColor()) << "cancelling destroys nothing";
    // The address is already a good one here, so the short password alone must keep OK disabled.
    // The second call to type() replaces both fields.
    type(dialog, {"ada@example.org", "pass"});
    EXPECT_FALSE(isEnabled(dialog, "OK")) << "four characters are not enough";
    type(dialog, {"ada@example.org", password});
    EXPECT_TRUE(isEnabled(dialog, "OK"));
    AlertsOnScreen::press(dialog, "OK");
  }
  // Reads the local user data and not the server's view: it turns false as soon as signing out is
  // confirmed, while the request may still be on its way.
  bool isSignedIn() { return SettingsManager::shared()->userData()->userId().has_value(); }
  // Send this before the action that causes the event, or the server answers in its usual way. To
  // take a forced answer back, null has to stand in place of the array, which this helper cannot
  // send.
  void force(const QString& event, const QJsonObject& answer) {
    server->send({{QStringLiteral("forceAnswer"), QJsonObject{{event, QJsonArray{answer}}}}});
  }
  // Runs the row's action through its menu, which offers the actions of both edges.
  void runRowAction(const IndexPath& indexPath, const QString& title) {
    // The menu has no parent, so the unique_ptr owns it, and it must live until its action has
    // been triggered. A title that no action bears triggers nothing and fails nothing here; the
    // caller notices when the expected dialog is missing.
    std::unique_ptr<QMenu> menu(table().makeContextMenu(indexPath, nullptr));
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
      if (action->text() == title) action->trigger();
    }
    drainMainQueue();
  }

  // Switches with the configured code, as the developer section's row does, once the answers on their way are in.
  static void switchServer(bool toSandbox) {
    // The code counts only while the variable is set, so it is removed right after use. The test
    // that expects a refusal without a configured code depends on that.
    qputenv("GUIDE_SANDBOX_ACCESS_CODE", "SANDBOX");
    // The first argument is the mode in force now, not the one wanted: going to the sandbox passes
    // false, coming back passes true.
    ASSERT_TRUE(GeneralSettingsViewController::applySandboxCode(!toSandbox, "SANDBOX"));
    qunsetenv("GUIDE_SANDBOX_ACCESS_CODE");
    // An accepted code does not mean that the switch is done, since answers on their way are
    // awaited first. Later steps would otherwise still meet the old server.
    ASSERT_TRUE(waitUntil([toSandbox] { return SettingsManager::shared()->isSandboxModeEnabled() == toSandbox; }, 15s));
  }
  // Fetches the object from the server the link is connected to, as a download does.
  static bool fetch(const QString& objectId) {
    const auto link = ServerCommunicationManager::shared();
    // Right after a switch the link has to be approved by the new server before it can take a
    // request.
    if (!waitUntil([&link] { return link->connectionApproved(); }, 15s)) return false;
    // The callback shares ownership of the status, because an answer may arrive after the wait has
    // run out and this function has returned. An empty optional means no answer yet; the && below
    // then stops before the value is read.
    const auto status = std::make_shared<std::optional<DataRequestStatus>>();
    link->defaultDataRequest()->objectData(objectId, [status](DataRequestStatus answer, std::optional<QString>,
                                                              std::optional<QString>) { *status = answer; });
    return waitUntil([status] { return status->has_value(); }, 15s) && **status == DataRequestStatus::success;
  }
  // Looks the object up by its id, since a pointer taken before a relaunch does not lead to the
  // object loaded from the files. Null if the id is unknown or belongs to another kind of object.
  static std::shared_ptr<ObjectLocalData> localObject(const QString& objectId) {
    return std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
  }

  // Members are destroyed in reverse order, so the fixture lets go of the screen before the server
  // process ends.
  std::unique_ptr<ContentServerProcess> server;
  std::shared_ptr<GeneralSettingsViewController> screen;
};

TEST_F(GeneralSettingsScreenTest, TheHomepageRowOpensThePageOutsideTheGuide) {
  // The recording opener takes the place of the real one before the tap, so no browser starts.
  // Comparing the whole list also catches an address opened twice.
  const auto opener = std::make_shared<RecordingUrlOpener>();
  SharedInstance<UrlOpener>::replace(opener);
  tap(table(), {static_cast<int>(Section::application), 3});
  EXPECT_EQ(opener->opened, QList<QUrl>{QUrl("https://example.org/guide/help")});
  EXPECT_EQ(navigation->topViewController(), screen) << "no browser of the guide's own";
}

TEST_F(GeneralSettingsScreenTest, AnAnswerFromAnotherThreadShowsItsOwnAlert) {
  // No invitation is sent; the handler is called directly from a second thread. Qt widgets may be
  // used on the main thread only, so the alert can appear only if the controller carries the
  // answer over itself.
  callFromAnotherThread([this] { screen->inviteFinished(DataRequestStatus::success); });
  EXPECT_TRUE(answerAlert("OK").contains("The invitation was sent"));
}

TEST_F(GeneralSettingsScreenTest, ARefusedSignInIsShownThenTheUserSignsInAndOut) {
  EXPECT_EQ(infoCell(0, 1)->titleLabel()->text(), "Server version 2.5");
  EXPECT_EQ(infoCell(1, 0)->titleLabel()->text(), "Tap to sign in");
  EXPECT_TRUE(infoCell(1, 0)->avatar()->isHidden());
  Screenshots::saveAtPhoneSizes(alerts.window, "GeneralSettings", "signed-out");

  signIn("wrong-password");
  EXPECT_EQ(answerAlert("OK"), QStringList({"Signing in failed", "Wrong e-mail address or password"}));
  EXPECT_FALSE(isSignedIn());

  signIn("password");
  // The id alone would be too early: the group rows below the user depend on the subscriptions, so
  // the wait also covers both groups.
  ASSERT_TRUE(waitUntil([this] { return isSignedIn() && screen->subscribedGroupIds().size() == 2; }, 15s));
  drainMainQueue();
  // The alert of the refused first attempt must be gone, and the successful second one must not
  // have queued another.
  EXPECT_FALSE(AlertQueue::sequenced().isPending("LoginFailed"));
  EXPECT_EQ(infoCell(1, 0)->titleLabel()->text(), "ada@example.org");
  EXPECT_EQ(GeneralSettingsViewController::heightOfRow(1, 0), 128);
  EXPECT_FALSE(infoCell(1, 0)->avatar()->isHidden());
  EXPECT_EQ(table().numberOfSections(), 5) << "the user holds the developer right";
  Screenshots::saveAtPhoneSizes(alerts.window, "GeneralSettings", "signed-in");

  tap(table(), {static_cast<int>(Section::userProfile), 0});
  QDialog* logout = alerts.dialog();
  ASSERT_NE(logout, nullptr);
  EXPECT_TRUE(AlertsOnScreen::texts(logout).contains("Do you want to sign out?"));
  AlertsOnScreen::press(logout, "OK");
  EXPECT_FALSE(isSignedIn()) << "signed out before the server answers";
  // The local state already says signed out, so only the server's log can show that the request
  // really arrived.
  ASSERT_TRUE(waitUntil([this] { return server->errorOutput().contains("userLogout"); }, 15s));
  drainMainQueue();
  EXPECT_FALSE(AlertQueue::sequenced().isPending("LogoutFailed"));
  EXPECT_EQ(infoCell(1, 0)->titleLabel()->text(), "Tap to sign in");
}

// An address pasted or completed with blanks around it is the address; blanks alone are not one.
TEST_F(GeneralSettingsScreenTest, TheSignInTakesTheAddressWithoutTheBlanksAroundIt) {
  tap(table(), {static_cast<int>(Section::userProfile), 0});
  QDialog* dialog = alerts.dialog();
  ASSERT_NE(dialog, nullptr);
  // Eight blanks would pass a check of the length alone, and the password is long enough, so the
  // address is what must keep OK disabled.
  type(dialog, {"        ", "password"});
  EXPECT_FALSE(isEnabled(dialog, "OK")) << "blanks are no address";
  type(dialog, {"  ada@example.org ", "password"});
  ASSERT_TRUE(isEnabled(dialog, "OK"));
  AlertsOnScreen::press(dialog, "OK");
  // The streamed part is evaluated only when the assertion fails, so answerAlert() does not look
  // for an alert after a successful sign-in. On failure it puts the text of the refusal into the
  // report.
  ASSERT_TRUE(waitUntil([this] { return isSignedIn(); }, 15s)) << answerAlert("OK").join(": ").toStdString();
  EXPECT_EQ(SettingsManager::shared()->userData()->email(), "ada@example.org");
}

TEST_F(GeneralSettingsScreenTest, InvitationsAndLeavingReportEveryAnswer) {
  signIn("password");
  ASSERT_TRUE(waitUntil([this] { return screen->subscribedGroupIds().size() == 2; }, 15s));
  drainMainQueue();
  // Row 0 is the user's own, so the group at index 0 stands in row 1 and the one at index 1 in row
  // 2. A missing id would give -1 and so row 0, which is why both groups are awaited first.
  const int artRow = 1 + static_cast<int>(screen->subscribedGroupIds().indexOf("GROUP-A"));
  const int bookRow = 1 + static_cast<int>(screen->subscribedGroupIds().indexOf("GROUP-B"));
  EXPECT_EQ(swipedButtons(table(), {1, artRow}, -80), QStringList{"Leave"}) << "admin: the invitation stands at the other edge";
  EXPECT_EQ(swipedButtons(table(), {1, bookRow}, -80), QStringList{"Leave"}) << "member: leave";
  table().hideActions();
  EXPECT_EQ(infoCell(1, bookRow)->titleLabel()->text(), "Book club (private)");

  runRowAction({1, artRow}, "Invite");
  QDialog* invite = alerts.dialog();
  ASSERT_NE(invite, nullptr);
  type(invite, {"grace@example.org", "why"});
  EXPECT_FALSE(isEnabled(invite, "OK")) << "the reason needs five characters as well";
  type(invite, {"grace@example.org", "She guides tours"});
  alerts.saveAlert("settings-invite");
  AlertsOnScreen::press(invite, "OK");
  EXPECT_TRUE(answerAllAlerts("OK").contains("The invitation was sent"));

  // A refusal shows two texts, the server's own message and the guide's, so all alerts are
  // answered and their texts searched together.
  force("inviteToGroup", {{"response", "Failed"}, {"message", "Unknown address"}});
  runRowAction({1, artRow}, "Invite");
  invite = alerts.dialog();
  ASSERT_NE(invite, nullptr);
  type(invite, {"nobody@example.org", "She guides tours"});
  AlertsOnScreen::press(invite, "OK");
  QStringList shown = answerAllAlerts("OK");
  EXPECT_TRUE(shown.contains("Unknown address")) << shown.join('|').toStdString();
  EXPECT_TRUE(shown.contains("The invitation was not sent")) << shown.join('|').toStdString();

  force("leaveGroup", {{"response", "Failed"}, {"message", "Not now"}});
  runRowAction({1, bookRow}, "Leave");
  AlertsOnScreen::press(alerts.dialog(), "OK");
  shown = answerAllAlerts("OK");
  EXPECT_TRUE(shown.contains("You could not leave the group")) << shown.join('|').toStdString();
  // After a refusal the list must still hold both groups; the row may go only when the server
  // agrees.
  EXPECT_EQ(screen->subscribedGroupIds().size(), 2);

  // Takes the forced refusal back, so that the next attempt gets the server's real answer. It is
  // sent directly because force() would wrap the value in an array.
  server->send({{QStringLiteral("forceAnswer"), QJsonObject{{"leaveGroup", QJsonValue::Null}}}});
  runRowAction({1, bookRow}, "Leave");
  QDialog* leave = alerts.dialog();
  ASSERT_NE(leave, nullptr);
  EXPECT_TRUE(AlertsOnScreen::texts(leave).contains("Book club (private)"));
  AlertsOnScreen::press(leave, "OK");
  // Comparing with the exact list shows that the book club went and the art walk stayed, which a
  // count of one would not.
  ASSERT_TRUE(waitUntil([this] { return screen->subscribedGroupIds() == QStringList({"GROUP-A"}); }, 15s));
  shown = answerAllAlerts("OK");
  EXPECT_TRUE(shown.contains("You left the group")) << shown.join('|').toStdString();
}

// A group row invites from its leading edge and leaves from its trailing edge; its menu offers both.
TEST_F(GeneralSettingsScreenTest, AGroupRowInvitesFromItsLeadingEdgeAndLeavesFromItsTrailingEdge) {
  grantRights({}, {{"GROUP-A", UserData::RightData({"admin"})}, {"GROUP-B", UserData::RightData({"member"})}});
  // The rights were written behind the screen's back, so the group rows have to be rebuilt before
  // their positions are looked up.
  screen->reloadGroups();
  const IndexPath art{1, 1 + static_cast<int>(screen->subscribedGroupIds().indexOf("GROUP-A"))};
  const IndexPath book{1, 1 + static_cast<int>(screen->subscribedGroupIds().indexOf("GROUP-B"))};
  struct Case {
    const char* name;
    IndexPath row;
    int dx;
    QStringList buttons;
  };
  // A positive distance opens the leading edge and a negative one the trailing edge. An empty list
  // means that the swipe uncovers nothing, as for a member who may not invite or for the user's
  // own row.
  const std::vector<Case> cases{{"admin, leading", art, 80, {"Invite"}},
                                {"admin, trailing", art, -80, {"Leave"}},
                                {"member, leading", book, 80, {}},
                                {"member, trailing", book, -80, {"Leave"}},
                                {"user row, leading", {1, 0}, 80, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(swipedButtons(table(), c.row, c.dx), c.buttons);
  }

  EXPECT_EQ(menuTitles(table(), art), QStringList({"Invite", "Leave"}));

  // The loop ended with a swipe on the user row, so the art walk's button has to be uncovered
  // again before it can be clicked.
  ASSERT_EQ(swipedButtons(table(), art, 80), QStringList{"Invite"});
  EXPECT_EQ(table().actionsView()->edge(), RowActionsView::Edge::leading);
  QPushButton* invite = table().actionsView()->buttons().front();
  EXPECT_TRUE(invite->styleSheet().contains("background: " + GlobalColor::tealColor().name()));
  Screenshots::save(alerts.window, "GeneralSettings", "group-swipe-invite");
  QTest::mouseClick(invite, Qt::LeftButton);
  drainMainQueue();
  EXPECT_TRUE(AlertQueue::sequenced().isPending("InviteUser"));
  QDialog* dialog = alerts.dialog();
  ASSERT_NE(dialog, nullptr);
  // Cancelling closes the dialog without sending an invitation.
  AlertsOnScreen::press(dialog, "Cancel");
}

TEST_F(GeneralSettingsScreenTest, TheSandboxOpensOnlyWithTheConfiguredCodeAndKeepsOwnObjects) {
  grantRights({});
  const auto own = ObjectLocalData::create(ObjectData::ObjectClass::painting);
  WorldLocalData::shared()->addObject(own);
  // Written to file now, because the world is loaded from its files again after the switch.
  WorldLocalData::shared()->save();

  runRowAction({0, 1}, "Test server");
  QDialog* dialog = alerts.dialog();
  ASSERT_NE(dialog, nullptr);
  // Seven letters, as many as in "SANDBOX", so the length is not what sets this code apart from
  // the right one.
  type(dialog, {"ABCDEFG"});
  AlertsOnScreen::press(dialog, "OK");
  EXPECT_FALSE(SettingsManager::shared()->isSandboxModeEnabled()) << "no code is configured";

  qputenv("GUIDE_SANDBOX_ACCESS_CODE", "SANDBOX");
  EXPECT_FALSE(GeneralSettingsViewController::applySandboxCode(false, "sandbox")) << "case matters";
  EXPECT_FALSE(SettingsManager::shared()->isSandboxModeEnabled());
  runRowAction({0, 1}, "Test server");
  dialog = alerts.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(AlertsOnScreen::texts(dialog).contains(localizedString("sandboxModeAlertMessage", "Settings")));
  Screenshots::saveAtPhoneSizes(alerts.window, "GeneralSettings", "switch-server");
  type(dialog, {"SANDBOX"});
  AlertsOnScreen::press(dialog, "OK");
  qunsetenv("GUIDE_SANDBOX_ACCESS_CODE");
  EXPECT_TRUE(SettingsManager::shared()->isSandboxModeEnabled());
  EXPECT_EQ(DefaultsStore::shared()->boolValue("IsSandboxModeEnabled"), true) << "kept at once";
  EXPECT_FALSE(isSignedIn());
  // Loading again shows that the object also survived in the files and not just in memory.
  WorldLocalData::shared()->load();
  EXPECT_NE(WorldLocalData::shared()->findObject(own->objectId()), nullptr) << "the user's own object stays";
  drainMainQueue();
  // The version shown belonged to the server just left, so it must not stand beside the sandbox's
  // name.
  EXPECT_EQ(infoCell(0, 1)->titleLabel()->text(), "Server version not known yet");
  EXPECT_FALSE(infoCell(0, 1)->avatar()->isHidden()) << "the sandbox warning";
}

// The switch lets an answer on its way reach its object first, then keeps what clearing keeps: the user's work, with
// the published values it reads through its server copies. The other server's copies replace the rest, an object
// only opened there among them.
TEST_F(GeneralSettingsScreenTest, TheSandboxSwitchPublishesNothingTwiceAndKeepsWhatClearingKeeps) {
  grantRights({});
  WorldLocalData::shared()->linkObjectsToServerWorld();
  ContentServerProcess sandbox({"--content", fixturePath("sandbox-content")});
  ASSERT_TRUE(sandbox.isListening()) << sandbox.errorOutput().toStdString();
  // Set before the switch, so that the link finds the second process when it changes servers.
  qputenv("GUIDE_SANDBOX_SOCKET_PORT", QByteArray::number(sandbox.port()));
  ASSERT_TRUE(fetch("OBJ-1"));
  // Four objects meet the switch in different states: this one was merely opened, "edited" is a
  // published object with an uncommitted comment, "draft" was never sent, and "sketch" is sent
  // with its answer still outstanding.
  const auto opened = WorldLocalData::shared()->findOrCreateLocalObject("OBJ-1");
  ASSERT_EQ(opened->tagValue("Description"), QString("Fountain"));
  const auto served = ObjectServerData::create("PUBLISHED");
  served->setTagValue("Description", "Harbour");
  WorldServerData::shared()->addObject(served);
  // The local copy gets a comment but no description of its own. That "Harbour" can still be read
  // after the switch therefore shows that its server copy was kept as well.
  const auto edited = ObjectLocalData::createLocalCopy(served);
  WorldLocalData::shared()->addObject(edited);
  edited->setTagValue("Comment", "Restored in 1911");
  const auto draft = ObjectLocalData::create(ObjectData::ObjectClass::photo);
  draft->setTagValue("Description", "Lantern");
  WorldLocalData::shared()->addObject(draft);
  // The delay of 1500 ms leaves the sketch's commit unanswered when the switch begins, yet ends
  // well within the 15 seconds the switch is given.
  server->send({{"set", QJsonObject{{"ackDelayMs", 1500}}}});
  const auto sketch = ObjectLocalData::create(ObjectData::ObjectClass::photo);
  sketch->setTagValue("Description", "Bench");
  WorldLocalData::shared()->addObject(sketch);
  ASSERT_EQ(ServerCommunicationManager::shared()->commitChanges({sketch}, ""),
            ServerCommunicationManager::CommitResult::sent);

  switchServer(true);
  server->send({{"set", QJsonObject{{"ackDelayMs", 0}}}});

  // Comparing pointers shows that the same instances stay in the world, not equal ones loaded
  // anew, and that their changes are still waiting to be committed.
  for (const auto& [object, description] : {std::pair{edited, "Harbour"}, std::pair{draft, "Lantern"}}) {
    SCOPED_TRACE(description);
    EXPECT_EQ(WorldLocalData::shared()->findObject(object->objectId()), object) << "the user's work stays";
    EXPECT_EQ(object->tagValue("Description"), QString(description));
    EXPECT_TRUE(object->hasChangesToCommit(ChangeScope::all, false));
  }
  EXPECT_EQ(edited->tagValue("Comment"), QString("Restored in 1911"));
  // The sketch was accepted while the switch waited, so it no longer counts as unpublished work
  // and goes like the opened object.
  for (const auto& object : {opened, sketch}) {
    SCOPED_TRACE(object->tagValue("Description").value_or(QString()).toStdString());
    EXPECT_FALSE(WorldLocalData::shared()->findObject(object->objectId())) << "nothing of the user's own";
    EXPECT_FALSE(WorldServerData::shared()->findObject(object->objectId()));
  }
  // The one addition is the sketch. A count of 2 would mean that it was sent again or that the
  // draft went out unasked.
  EXPECT_EQ(server->errorOutput().count("Change addNew"), 1) << "published once, before the switch";

  ASSERT_TRUE(fetch("OBJ-1"));
  const auto reopened = WorldLocalData::shared()->findOrCreateLocalObject("OBJ-1");
  ASSERT_TRUE(reopened);
  // A copy left over from the first server would carry the higher revision and could win over this
  // one, so the new text shows that it was really removed.
  EXPECT_EQ(reopened->tagValue("Description"), QString("Fountain in the sandbox")) << "though of a lower revision";
  reopened->setTagValue("Comment", "Checked");
  ASSERT_EQ(ServerCommunicationManager::shared()->commitChanges({reopened}, ""),
            ServerCommunicationManager::CommitResult::sent);
  ASSERT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->committingMessages().empty(); }, 15s));
  EXPECT_FALSE(reopened->hasChangesToCommit(ChangeScope::all, false)) << "the edit was taken";
  // The sandbox must see the edit as a change of tags to an object it knows, and no addition at
  // all, neither of the sketch nor of the draft.
  EXPECT_TRUE(sandbox.errorOutput().contains("Change setTags path=object:OBJ-1 params=: Ok"));
  EXPECT_EQ(sandbox.errorOutput().count("Change addNew"), 0);
  qunsetenv("GUIDE_SANDBOX_SOCKET_PORT");
}

// The mark of a change held back for approval outlives a switch to the sandbox and back and a kill: clearing keeps
// the object with its recording, and the guide goes on asking about the change until the server lets it go.
TEST_F(GeneralSettingsScreenTest, AChangeHeldBackForApprovalStaysTheUsersWorkOverSwitchesAndRestarts) {
  grantRights({"developer"});
  WorldLocalData::shared()->linkObjectsToServerWorld();
  // Both modes lead to the same process here, so the change it holds back is known to it before,
  // during and after the switches.
  qputenv("GUIDE_SANDBOX_SOCKET_PORT", QByteArray::number(server->port()));
  server->send({{"changeAnswers", QJsonObject{{"addNew", "Pending"}}}});
  const QString fileId = QUuid::createUuid().toString(QUuid::WithoutBraces);
  const auto recordingFile = MediaEntryData::recordingFileURL(fileId);
  // The optional is tested before it is dereferenced. The file needs to exist on disk, since its
  // survival is what the checks below look at.
  ASSERT_TRUE(recordingFile && FileStore::writeAtomically(*recordingFile, "recorded sound"));
  const auto sketch = ObjectLocalData::create(ObjectData::ObjectClass::photo);
  const QString sketchId = sketch->objectId();
  sketch->setTagValue("Description", "Bench");
  sketch->mediaContainer()->addMediaEntry(
      MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, fileId, std::nullopt));
  WorldLocalData::shared()->addObject(sketch);
  ASSERT_EQ(ServerCommunicationManager::shared()->commitChanges({sketch}, ""),
            ServerCommunicationManager::CommitResult::sent);
  ASSERT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->committingMessages().empty(); }, 15s));
  // No commit awaits an answer any more, but one sender is still pending: the server has answered
  // without deciding.
  ASSERT_EQ(ServerCommunicationManager::shared()->pendingMessageSenders().size(), 1u);
  // Clears and then checks what is left. It finds the object by id, because the relaunch below
  // replaces the instances, and it guards the access, so that a lost object is reported as a
  // failure and does not end the process.
  const auto keptWithItsRecording = [&sketchId, &recordingFile] {
    GeneralSettingsViewController::clearAllObjects();
    const auto object = localObject(sketchId);
    EXPECT_TRUE(object);
    EXPECT_FALSE(WorldServerData::shared()->findObject(sketchId)) << "not the server's until it is approved";
    EXPECT_EQ(object ? object->tagValue("Description") : std::nullopt, QString("Bench"));
    EXPECT_TRUE(QFileInfo::exists(*recordingFile)) << "its recording";
  };

  {
    SCOPED_TRACE("in the sandbox");
    switchServer(true);
    keptWithItsRecording();
  }
  {
    SCOPED_TRACE("back on the production server");
    switchServer(false);
    keptWithItsRecording();
    EXPECT_EQ(ServerCommunicationManager::shared()->pendingMessageSenders().size(), 1u);
  }
  {
    SCOPED_TRACE("after a kill");
    // Switching servers signs the user out, so the rights are granted anew before the relaunch.
    grantRights({"developer"});
    // Entering the background writes the user's objects; nothing else is written before the process dies.
    WorldLocalData::shared()->save();
    DataRequestFixture::relaunchFromFiles();
    keptWithItsRecording();
    ASSERT_EQ(ServerCommunicationManager::shared()->pendingMessageSenders().size(), 1u);
  }
  // The guide learns of the approval only when it asks again in its periodic step, hence the
  // longer limit of 30 seconds.
  server->send({{"approvePending", true}});
  EXPECT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->pendingMessageSenders().empty(); }, 30s))
      << "the guide asked again and heard the server let the change go";
  EXPECT_TRUE(WorldServerData::shared()->findObject(sketchId)) << "approved, it is the server's";
  // A second relaunch reads the pending changes from file once more, so an entry removed from
  // memory alone would come back here.
  DataRequestFixture::relaunchFromFiles();
  EXPECT_TRUE(ServerCommunicationManager::shared()->pendingMessageSenders().empty()) << "and so does its file";
  // A default QJsonValue is null, which takes the forced "Pending" back.
  server->send({{"changeAnswers", QJsonObject{{"addNew", QJsonValue()}}}});
  qunsetenv("GUIDE_SANDBOX_SOCKET_PORT");
}

TEST_F(GeneralSettingsScreenTest, ClearingAllObjectsKeepsTheUsersOwnWorkAndTheUser) {
  grantRights({"developer"}, {{"GROUP-A", UserData::RightData({"member"})}});
  const auto serverWorld = WorldServerData::shared();
  const auto localWorld = WorldLocalData::shared();
  const auto served = ObjectServerData::create("SERVED");
  const auto edited = ObjectServerData::create("EDITED");
  serverWorld->addObject(served);
  serverWorld->addObject(edited);
  // Three objects cover the outcomes: an untouched copy goes, a changed copy stays together with
  // its server object, and an object never published stays.
  const auto copy = ObjectLocalData::createLocalCopy(served);
  const auto change = ObjectLocalData::createLocalCopy(edited);
  const auto own = ObjectLocalData::create(ObjectData::ObjectClass::photo);
  for (const auto& object : {copy, change, own}) localWorld->addObject(object);
  localWorld->linkObjectsToServerWorld();
  // Set after linking, so that the local copy differs from the server object it is tied to and
  // counts as changed.
  change->setTagValue("Comment", "mine");
  // Gives the clearing something to remove; the check for empty tags below would prove nothing
  // otherwise.
  serverWorld->setGlobalTags({{"LicenseVersion", "1.0"}});
  // The right was granted after the screen was shown, so the table has to be reloaded before the
  // developer section can be tapped.
  screen->tableView()->reloadData();

  tap(table(), {static_cast<int>(Section::developer), 1});
  QDialog* dialog = alerts.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(AlertsOnScreen::texts(dialog).contains("Do you want to remove all local data?"));
  // The guide asks the server anew for the user's group at once, and its answer may come within a few events.
  AlertsOnScreen::click(dialog, "OK");
  // Checked before the queue is drained, while the groups added in SetUp are gone and the server's
  // new answer has not been handled yet.
  EXPECT_TRUE(serverWorld->globalTags().empty());
  EXPECT_TRUE(serverWorld->groups()->data().empty());
  drainMainQueue();

  EXPECT_EQ(localWorld->findObject("SERVED"), nullptr);
  EXPECT_NE(localWorld->findObject("EDITED"), nullptr);
  EXPECT_NE(localWorld->findObject(own->objectId()), nullptr);
  EXPECT_EQ(serverWorld->findObject("SERVED"), nullptr);
  EXPECT_NE(serverWorld->findObject("EDITED"), nullptr) << "the master of a kept change";
  EXPECT_TRUE(isSignedIn());
}

// The server may still refuse a change it holds back for approval, and an answer on its way may refuse it too:
// either way the object and its recording stay.
TEST_F(GeneralSettingsScreenTest, ClearingKeepsObjectsWhoseChangesTheServerHasNotAcceptedForGood) {
  grantRights({"developer"});
  // As at launch, so that a published object finds its server copy.
  WorldLocalData::shared()->linkObjectsToServerWorld();
  // The control message goes to the server before the commit. The two flags tell whether the
  // clearing runs before the answer is in, and whether a server copy is expected at the end.
  struct Case {
    const char* name;
    QJsonObject control;
    bool clearedBeforeTheAnswer;
    bool onTheServer;
  };
  // In the first case the answer comes at once but leaves the change undecided, so no server copy
  // exists. In the second the answer is 1500 ms late and accepts the change, so a copy appears
  // after the clearing.
  const std::vector<Case> cases{
      {"held back for approval", {{"changeAnswers", QJsonObject{{"addNew", "Pending"}}}}, false, false},
      {"answered after the clearing", {{"set", QJsonObject{{"ackDelayMs", 1500}}}}, true, true},
  };
  const auto link = ServerCommunicationManager::shared();
  const auto answered = [&link] { return waitUntil([&link] { return link->committingMessages().empty(); }, 15s); };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server->send(c.control);
    const QString fileId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const auto recordingFile = MediaEntryData::recordingFileURL(fileId);
    ASSERT_TRUE(recordingFile && FileStore::writeAtomically(*recordingFile, "recorded sound"));
    const auto sketch = ObjectLocalData::create(ObjectData::ObjectClass::photo);
    sketch->setTagValue("Description", "Bench");
    sketch->mediaContainer()->addMediaEntry(
        MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, fileId, std::nullopt));
    WorldLocalData::shared()->addObject(sketch);
    ASSERT_EQ(link->commitChanges({sketch}, ""), ServerCommunicationManager::CommitResult::sent);
    // Waiting here makes the clearing meet a change already marked as pending. The late case skips
    // the wait, so that the clearing falls within the delay.
    if (!c.clearedBeforeTheAnswer) {
      ASSERT_TRUE(answered());
    }

    GeneralSettingsViewController::clearAllObjects();
    // Returns at once in the first case; in the second it lets the late answer find its object,
    // which the clearing must have kept.
    ASSERT_TRUE(answered());

    EXPECT_EQ(WorldLocalData::shared()->findObject(sketch->objectId()), sketch);
    EXPECT_EQ(WorldServerData::shared()->findObject(sketch->objectId()) != nullptr, c.onTheServer)
        << "a server copy once the server took it";
    EXPECT_EQ(sketch->tagValue("Description"), QString("Bench"));
    EXPECT_TRUE(QFileInfo::exists(*recordingFile)) << "its recording";
    // Both settings are put back whichever one the case used, so the next case starts from a
    // server that answers at once in its usual way.
    server->send({{"changeAnswers", QJsonObject{{"addNew", QJsonValue()}}}});
    server->send({{"set", QJsonObject{{"ackDelayMs", 0}}}});
  }
}

}  // namespace

}  // namespace general_settings_screen_test
