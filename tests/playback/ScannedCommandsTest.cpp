/*
 * Feeds scanned links and codes to the preview manager and checks what follows: an object focused,
 * a dialog raised, a request sent, or nothing. Links go in through handleCommandCode, or through
 * the sensing manager as a camera scan would, while codes that resolve to no known object go in
 * through requestObjectForCode and are answered from lists the test fills in. Results are read
 * from the fake screen, the recorded requests and the sequenced alert queue. Most outcomes are
 * queued on the main queue, so a test drains it before it looks for an alert. Settings, user,
 * alert queue and managers are shared, so loops over cases reset what an earlier case could leave
 * behind.
 */
#include "playback/AlertsOnScreen.h"
#include "playback/CommandLink.h"
#include "playback/PreviewFixture.h"

#include "core/FileSystemManager.h"
#include "core/SequencedAlert.h"
#include "model/ActivatorData.h"
#include "model/UserData.h"
#include "model/UserServerData.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/Permissions.h"
#include "sensing/PhysicalObjectsManager.h"
#include "server/ServerCommunicationManager.h"

#include <QFile>

namespace scanned_commands_test {

namespace {

const QString admin = QStringLiteral("https://admin.example.org");
const QString sandbox = QStringLiteral("https://sandbox.example.org");
// Has 32 characters. The login cases append an address directly to it, with no separator between
// the two.
const QString hash = QStringLiteral("5f4dcc3b5aa765d61d8327deb882cf99");
// Exactly 32 characters, the length a join link needs; the join test cuts it to 31 and extends it
// to 33 to miss that length on both sides.
const QString groupId = QStringLiteral("fedcba9876543210fedcba9876543210");

// Answers with the microphone status it was built with, so a case can grant or deny recording
// without the platform being asked. It takes effect once it replaces the shared Permissions
// instance.
class FixedPermissions : public Permissions {
 public:
  explicit FixedPermissions(AuthorizationStatus microphone) : _microphone(microphone) {}
  AuthorizationStatus microphoneAuthorizationStatus() const override { return _microphone; }

 private:
  AuthorizationStatus _microphone;
};

// Adds the two link origins to the preview fixture, with helpers to sign in and to read alerts and
// focus. The origins are written after the base set-up; the last test removes them again to check
// the fallback to the admin hosts.
class ScannedCommandsTest : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    const auto defaults = DefaultsStore::shared();
    defaults->setValue("links/adminLinkPrefix", admin);
    defaults->setValue("links/sandboxAdminLinkPrefix", sandbox);
  }
  // Signs in as "U1" with the given rights by group id; without an argument the user has no group
  // rights. It never signs anyone out, so a loop that mixes signed-in and signed-out cases clears
  // the user id first.
  static void signIn(const std::map<QString, QSet<QString>>& groupRights = {}) {
    const auto user = SettingsManager::shared()->userData();
    user->setUserId(QStringLiteral("U1"));
    std::map<QString, UserData::RightData> rights;
    for (const auto& [id, ids] : groupRights) rights.emplace(id, UserData::RightData(ids));
    user->setGroupRights(std::move(rights));
  }
  // Sees only alerts still waiting in the queue. One that is already shown as a dialog has left
  // it, so tests with AlertsOnScreen look at the dialog instead.
  static bool pending(const QString& alertId) { return AlertQueue::sequenced().isPending(alertId); }
  // Gives none when nothing is focused, so a case can compare the focus with its optional
  // expectation in one step.
  static std::optional<QString> focusedId() {
    const auto& info = manager()->focusedObjectInfo();
    return info ? std::optional(info->objectId) : std::nullopt;
  }
};

TEST(CommandLinkTest, OnlyLinksOfTheConfiguredOriginsWithFourPartsAreCommands) {
  struct Case {
    QString text;
    std::optional<QString> command;
    QString argument;
    bool isSandbox;
  };
  const std::vector<Case> cases{{admin + "/activate/?OBJ-1", "activate", "OBJ-1", false},
                                {admin + "//play///OBJ-2/ignored", "play", "OBJ-2", false},
                                {admin + "/join/??G", "join", "?G", false},
                                {sandbox + "/login/abc", "login", "abc", true},
                                {admin + "/play", std::nullopt, "", false},
                                {"https://admin.example.org.attacker.net/play/OBJ-1", std::nullopt, "", false},
                                {"https://admin.example.org@attacker.net/play/OBJ-1", std::nullopt, "", false},
                                {"https://admin.example.org:8443/play/OBJ-1", std::nullopt, "", false},
                                {"http://admin.example.org/play/OBJ-1", std::nullopt, "", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    // Two of the four origins are left blank. A blank one must match nothing, or the foreign hosts
    // above would pass as commands.
    const auto link = CommandLink::parse(c.text, {admin, sandbox, QString(), QString()}, sandbox);
    // Stops the test on a mismatch, because the lines below dereference both the link and the
    // expected command.
    ASSERT_EQ(link.has_value(), c.command.has_value());
    if (!link) continue;
    EXPECT_EQ(link->command, *c.command);
    EXPECT_EQ(link->argument, c.argument);
    EXPECT_EQ(link->isSandboxLink, c.isSandbox);
  }
}

TEST_F(ScannedCommandsTest, AnObjectLinkFocusesItsObjectAndEveryLinkClosesTheCamera) {
  struct Case {
    QString link;
    std::optional<QString> focused;
  };
  // Command names are case-sensitive, so "Activate" focuses nothing. An argument that begins with
  // a dot is refused as well, also when the dot only comes first once the question mark is taken
  // off, as in "?.hidden".
  const std::vector<Case> cases{{admin + "/activate/?OBJ-1", "OBJ-1"},     {admin + "/play//OBJ-2", "OBJ-2"},
                                {admin + "/Activate/OBJ-3", std::nullopt}, {admin + "/play", std::nullopt},
                                {admin + "/unknown/OBJ-4", std::nullopt},  {admin + "/play/..", std::nullopt},
                                {admin + "/play/?.hidden", std::nullopt}};
  // The screen is kept across the cases, so its count runs on: after the third link it must be 3.
  // Links that focus nothing must close the camera too.
  int closings = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.link.toStdString());
    // A new manager starts without a focused object. With the old one, OBJ-2 would still be
    // focused when "/Activate/OBJ-3" is expected to leave nothing in focus. The delegate has to be
    // set again on the new manager.
    SharedInstance<MainPreviewManager>::replace(MainPreviewManager::create(requests));
    manager()->setDelegate(screen);
    manager()->handleCommandCode(c.link);
    EXPECT_EQ(screen->cameraClosings, ++closings);
    EXPECT_EQ(focusedId(), c.focused);
    if (!c.focused) continue;
    const auto& info = *manager()->focusedObjectInfo();
    // The link names an object and no activator, so none is recorded; the object may start playing
    // by itself.
    EXPECT_FALSE(info.activatorId);
    EXPECT_FALSE(info.isManualMode);
    EXPECT_TRUE(info.allowAutoPlay);
    EXPECT_TRUE(info.useForBack);
  }
}

TEST_F(ScannedCommandsTest, ALinkOfTheOtherServerAsksOnceToSwitchAndIsNotCarriedOut) {
  AlertsOnScreen screenAlerts;
  manager()->handleCommandCode(sandbox + "/play/OBJ-1");
  manager()->handleCommandCode(sandbox + "/play/OBJ-2");
  EXPECT_FALSE(focusedId());
  // Lets the work queued by both links run before the dialog is looked for, so a second alert
  // would have had its chance to appear.
  drainMainQueue();
  auto* dialog = screenAlerts.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(AlertsOnScreen::texts(dialog).value(0), "This code belongs to the test server");
  EXPECT_EQ(AlertsOnScreen::buttonTitles(dialog), (QStringList{"Cancel", "OK"}));
  EXPECT_EQ(AlertsOnScreen::buttonColour(dialog, "Cancel"), GlobalColor::accentColor()) << "cancelling destroys nothing";
  // The way into the sandbox asks for an access code, and the field hides what is typed.
  ASSERT_NE(dialog->findChild<QLineEdit*>(), nullptr);
  EXPECT_EQ(dialog->findChild<QLineEdit*>()->echoMode(), QLineEdit::Password);
  // The alert on screen has already left the queue, so a count above zero would mean that the
  // second link had added another.
  EXPECT_EQ(AlertQueue::sequenced().count(), 0u) << "the second link raised no second alert";
  screenAlerts.saveAlert("RequestSandbox");
}

// A switch of server never touches what the user made on the device, and needs the configured code.
TEST_F(ScannedCommandsTest, OnlyTheWayIntoTheSandboxNeedsTheConfiguredCodeAndNoSwitchDeletesOwnFiles) {
  struct Case {
    const char* name;
    QByteArray configuredCode;
    QString typedCode;
    bool switches;
  };
  // The first case types nothing where nothing is configured: the two are equal, yet this must not
  // open the sandbox. The second differs only in the case of one letter. The case that switches
  // has to come last, because the earlier ones need the app on the public server for a sandbox
  // link to raise the dialog.
  const std::vector<Case> cases{{"no code configured", "", "", false},
                                {"a wrong code", "Sesame7", "sesame7", false},
                                {"the right code", "Sesame7", "Sesame7", true}};
  signIn({{"G1", {"create"}}});
  const auto own = PhysicalObjectsManager::shared()->createOwnObject(ObjectData::ObjectClass::undefined, "U1");
  ASSERT_TRUE(own);
  // Writes the new object to disk, so that its file exists before the switch and its survival can
  // be checked afterwards.
  WorldLocalData::shared()->save();
  const QString objectFile = FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::objects) + "/" +
                             own->objectId() + "." + *own->fileExtension();
  ASSERT_TRUE(QFile::exists(objectFile));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before the link is handled, so each case runs under its own code. The variable belongs
    // to the process and outlives the fixture, hence the unset at the end of the test.
    qputenv("GUIDE_SANDBOX_ACCESS_CODE", c.configuredCode);
    AlertsOnScreen screenAlerts;
    manager()->handleCommandCode(sandbox + "/play/OBJ-1");
    auto* dialog = screenAlerts.dialog();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->findChild<QLineEdit*>(), c.typedCode);
    AlertsOnScreen::press(dialog, "OK");
    EXPECT_EQ(SettingsManager::shared()->isSandboxModeEnabled(), c.switches);
  }
  EXPECT_FALSE(SettingsManager::shared()->userData()->userId()) << "the switch signs the user out";
  // Compares with the very object created above, so a copy loaded again from the file would not
  // do.
  EXPECT_EQ(WorldLocalData::shared()->findObject(own->objectId()), own) << "the own object stays in memory";
  EXPECT_TRUE(QFile::exists(objectFile));
  EXPECT_FALSE(focusedId()) << "the link itself is not carried out";

  // Back to the public server needs no code.
  AlertsOnScreen screenAlerts;
  // The last case left the app in sandbox mode, so now the admin link is the one that belongs to
  // the other server.
  manager()->handleCommandCode(admin + "/play/OBJ-1");
  auto* dialog = screenAlerts.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(AlertsOnScreen::texts(dialog).value(0), "This code belongs to the public server");
  EXPECT_EQ(dialog->findChild<QLineEdit*>(), nullptr);
  AlertsOnScreen::press(dialog, "OK");
  EXPECT_FALSE(SettingsManager::shared()->isSandboxModeEnabled());
  SharedInstance<ServerCommunicationManager>::reset();
  drainMainQueue();
  qunsetenv("GUIDE_SANDBOX_ACCESS_CODE");
}

TEST_F(ScannedCommandsTest, ALoginLinkAsksOnlyForAnotherAccountWhileNobodyIsSignedIn) {
  struct Case {
    const char* name;
    QString argument;
    QString storedEmail;
    bool signedIn;
    bool asks;
  };
  // What follows the 32 characters of the hash is taken as the address. With only a hash there is
  // no account to offer, and an address equal to the stored one is no other account.
  const std::vector<Case> cases{{"a hash and an address", hash + "ada@example.org", "", false, true},
                                {"only a hash", hash, "", false, false},
                                {"the stored address", hash + "ada@example.org", "ada@example.org", false, false},
                                {"somebody signed in", hash + "bob@example.org", "", true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case leaves its alert waiting; without this the second, which expects none, would
    // still find it.
    AlertQueue::sequenced().clear();
    const auto user = SettingsManager::shared()->userData();
    user->setEmail(c.storedEmail);
    user->setUserId(c.signedIn ? std::optional<QString>("U1") : std::nullopt);
    LogCapture log;
    manager()->handleCommandCode(admin + "/login/" + c.argument);
    drainMainQueue();
    EXPECT_EQ(pending("LoginQrCode"), c.asks);
    // Read after the drain, so lines logged by queued work are covered as well as those logged
    // while the link was handled.
    EXPECT_FALSE(log.lines().join("\n").contains(hash)) << "a login code never reaches the log";
  }
}

TEST_F(ScannedCommandsTest, AJoinLinkNeedsASignedInUserAndAGroupIdOf32Characters) {
  struct Case {
    const char* name;
    bool signedIn;
    QString argument;
    std::map<QString, QSet<QString>> rights;
    bool groupKnown;
    bool asksServer;
    bool alreadyMember;
  };
  // The server is asked when somebody is signed in, the id has 32 characters and the user lacks
  // the "member" right; a read right alone still asks. A member is told so only if the group is
  // known on the device; for an unknown one there is neither a request nor an alert.
  const std::vector<Case> cases{
      {"nobody signed in", false, groupId, {}, false, false, false},
      {"31 characters", true, groupId.left(31), {}, false, false, false},
      {"33 characters", true, groupId + "0", {}, false, false, false},
      {"not a member", true, groupId, {}, false, true, false},
      {"read right only", true, groupId, {{groupId, {"read"}}}, true, true, false},
      {"member of an unknown group", true, groupId, {{groupId, {"member"}}}, false, false, false},
      {"member of a known group", true, groupId, {{groupId, {"member"}}}, true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AlertQueue::sequenced().clear();
    requests->calls.clear();
    // Groups, recorded calls, alerts and the user are all reset, since a group or request left
    // from one case would decide the next.
    WorldServerData::shared()->groups()->removeAll();
    if (c.groupKnown) addGroup(groupId);
    SettingsManager::shared()->userData()->setUserId(std::nullopt);
    if (c.signedIn) signIn(c.rights);
    manager()->handleCommandCode(admin + "/join/" + c.argument);
    drainMainQueue();
    EXPECT_EQ(requests->ids().contains(groupId), c.asksServer);
    EXPECT_EQ(pending(MainPreviewManager::joinGroupAlreadyMemberAlertId), c.alreadyMember);
  }
}

TEST_F(ScannedCommandsTest, AMemberIsToldSoInsteadOfAskingToJoin) {
  signIn({{groupId, {"member"}}});
  addGroup(groupId, {{"Description", "Choir"}});
  AlertsOnScreen screenAlerts;
  manager()->handleCommandCode(admin + "/join/" + groupId);
  auto* dialog = screenAlerts.dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(AlertsOnScreen::texts(dialog),
            (QStringList{"Join group", "Group: Choir (public)\nYou are already a member."}));
  EXPECT_EQ(AlertsOnScreen::buttonTitles(dialog), QStringList{"OK"});
  screenAlerts.saveAlert("JoinGroupAlreadyMember");
}

TEST_F(ScannedCommandsTest, AnUnresolvedCodeFocusesTheBestObjectTheServerNamesElseTellsTheUser) {
  // "A-NEXT" comes before "FOUND" both in the list and by name but has the lower rank, 0.4 against
  // 0.9, so taking the first entry would fail the test.
  DataRequestObjectInfo best;
  best.rank = 0.9;
  DataRequestObjectInfo next;
  next.rank = 0.4;
  requests->lists["Code Pointed"] = {{"A-NEXT", next}, {"FOUND", best}};
  manager()->requestObjectForCode("SHELF-12");
  EXPECT_EQ(screen->cameraClosings, 1);
  ASSERT_EQ(focusedId(), "FOUND") << "the best-ranked entry, whatever its place in the map";
  EXPECT_TRUE(manager()->focusedObjectInfo()->allowAutoPlay);
  EXPECT_FALSE(manager()->focusedObjectInfo()->isManualMode);

  // An empty answer means that the server knows no object, and the user is told. Erasing the
  // entry, as further below, makes the request fail instead, and that stays silent.
  requests->lists["Code Pointed"] = {};
  manager()->requestObjectForCode("SHELF-13");
  EXPECT_FALSE(pending("UnknownCode")) << "told after the current work";
  drainMainQueue();
  EXPECT_TRUE(pending("UnknownCode"));

  // Removes the alert of SHELF-13, which would otherwise be mistaken for one raised by the failed
  // request.
  AlertQueue::sequenced().clear();
  requests->lists.erase("Code Pointed");
  manager()->requestObjectForCode("SHELF-14");
  drainMainQueue();
  EXPECT_FALSE(pending("UnknownCode")) << "a failed request shows nothing";
}

TEST_F(ScannedCommandsTest, AnOwnObjectForAnUnknownCodeIsOfferedOnlyToAUserWhoMayRecordAndCreate) {
  struct Case {
    const char* name;
    Permissions::AuthorizationStatus microphone;
    bool creationEnabled;
    bool signedIn;
    QStringList buttons;
  };
  using Status = Permissions::AuthorizationStatus;
  const QStringList both{"Create an object for it", "Cancel"};
  // The first case meets all conditions, and each of the others withdraws one of them: microphone,
  // creation setting or signed-in user. Any one missing leaves only "Cancel".
  const std::vector<Case> cases{{"all granted", Status::authorized, true, true, both},
                                {"no microphone", Status::denied, true, true, {"Cancel"}},
                                {"creation switched off", Status::authorized, false, true, {"Cancel"}},
                                {"nobody signed in", Status::authorized, true, false, {"Cancel"}}};
  requests->lists["Code Pointed"] = {};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SharedInstance<Permissions>::replace(std::make_shared<FixedPermissions>(c.microphone));
    SettingsManager::shared()->setObjectCreationEnabled(c.creationEnabled);
    SettingsManager::shared()->userData()->setUserId(std::nullopt);
    if (c.signedIn) signIn({{"G1", {"create"}}});
    AlertsOnScreen screenAlerts;
    manager()->requestObjectForCode("SHELF-13");
    auto* dialog = screenAlerts.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(AlertsOnScreen::texts(dialog).value(0), "No object is known for this code.");
    EXPECT_EQ(AlertsOnScreen::buttonTitles(dialog), c.buttons);
    if (c.buttons == both) screenAlerts.saveAlert("UnknownCode");
    // Closes this case's dialog before the next case raises its own.
    AlertsOnScreen::press(dialog, "Cancel");
  }
}

TEST_F(ScannedCommandsTest, TheOwnObjectForACodeBelongsToTheSpotInForceAndOpensInTheEditor) {
  signIn({{"G1", {"create"}}});
  // Must be set before the code is requested: the activator made for the new object takes this
  // spot as its activation object.
  manager()->setExclusiveSpotInfo(selection("SPOT"));
  requests->lists["Code Pointed"] = {};
  AlertsOnScreen screenAlerts;
  manager()->requestObjectForCode("SHELF-13");
  auto* dialog = screenAlerts.dialog();
  ASSERT_NE(dialog, nullptr);
  AlertsOnScreen::press(dialog, "Create an object for it");

  ASSERT_EQ(screen->editedObjectIds.size(), 1);
  const auto object = WorldLocalData::shared()->findObject(screen->editedObjectIds.front());
  ASSERT_TRUE(object);
  EXPECT_EQ(object->tagValue("CreatorId"), "U1");
  // Exactly one activator is required here, so that begin() below is certain to be the one made
  // for the code.
  ASSERT_EQ(object->activators().size(), 1u);
  const auto activator = object->activators().begin()->second;
  EXPECT_EQ(activator->tagValue("ForeignCode"), "SHELF-13");
  EXPECT_EQ(activator->tagValue("CreatorId"), "U1");
  EXPECT_EQ(activator->tagValue(ActivatorData::activationObjectIdKey), "SPOT");
  ASSERT_EQ(screen->presentedIds(), QStringList{object->objectId()});
  // Unlike an object found by its link or code, one just created opens without playing by itself.
  EXPECT_FALSE(screen->presentations.front().allowAutoPlay);
  EXPECT_TRUE(localObject(object->objectId())->wasUnlocked());
}

// With no link prefix configured, the links the guide builds from its admin web host (an object's link, as its QR-code
// menu copies it) are command links of that host, scanned as the camera reads them: with the default hosts (production
// and sandbox both on loopback, so that the link names no server of its own), with the hosts of the run command and
// with deployed ones. A host that merely begins like the admin host is no command.
TEST_F(ScannedCommandsTest, TheLinksOfTheConfiguredAdminHostAreCommandLinksWithoutPrefixesOfTheirOwn) {
  // Takes away the origins written in SetUp, so that only the admin hosts from the environment can
  // make a link a command.
  for (const char* key : {"links/adminLinkPrefix", "links/sandboxAdminLinkPrefix"})
    DefaultsStore::shared()->removeValue(key);
  struct Case {
    const char* name;
    QString adminHost;
    QString sandboxHost;
    // Without a path: the object's link is built from the configured host.
    QString scanned;
    std::optional<QString> focused;
    bool asksForTheSandbox;
  };
  const QString link = "/play/?OBJ-1";
  // A blank third text means that the link is built from the configured host. Here "http" is
  // accepted for a host configured with "https", but another port, 40081 against 40080, is not.
  // The sandbox's link focuses nothing and only asks to switch.
  const std::vector<Case> cases{
      {"default hosts", "", "", "", "OBJ-1", false},
      {"the run command's", "http://127.0.0.1:40080", "", "", "OBJ-1", false},
      {"deployed", admin, sandbox, "", "OBJ-1", false},
      {"deployed, plain scheme", admin, sandbox, "http://admin.example.org", "OBJ-1", false},
      {"deployed, the sandbox's", admin, sandbox, sandbox, std::nullopt, true},
      {"a lookalike host", admin, sandbox, "https://admin.example.org.attacker.net", std::nullopt, false},
      {"another port", "http://127.0.0.1:40080", "", "http://127.0.0.1:40081", std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The hosts are set before the manager is created anew, so each manager starts under those of
    // its own case.
    qputenv("GUIDE_ADMIN_WEB_HOST", c.adminHost.toUtf8());
    qputenv("GUIDE_SANDBOX_ADMIN_WEB_HOST", c.sandboxHost.toUtf8());
    SharedInstance<MainPreviewManager>::replace(MainPreviewManager::create(requests));
    manager()->setDelegate(screen);
    AlertQueue::sequenced().clear();
    const QString host = c.scanned.isEmpty() ? ServerCommunicationManager::serverAddressFor(false) : c.scanned;
    const QString scanned = host + link;
    // Goes in where the camera delivers its codes, so the way from sensing to the preview manager
    // is covered too.
    PhysicalObjectsManager::shared()->handleScannedCode(scanned);
    drainMainQueue();
    EXPECT_EQ(focusedId(), c.focused) << scanned.toStdString();
    EXPECT_EQ(pending("RequestSandbox"), c.asksForTheSandbox);
  }
  qunsetenv("GUIDE_ADMIN_WEB_HOST");
  qunsetenv("GUIDE_SANDBOX_ADMIN_WEB_HOST");
}

}  // namespace

}  // namespace scanned_commands_test
