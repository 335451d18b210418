#include "server/ServerCommunicationManager.h"

#include "core/AlertQueue.h"
#include "core/AlertTextLabel.h"
#include "core/SequencedAlert.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/RecordingObserver.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/Window.h"
#include "playback/MainPreviewManager.h"
#include "playback/PreviewFixture.h"
#include "server/DownloadsManager.h"
#include "server/FakeChangeSender.h"
#include "server/RequestOutcome.h"
#include "server/ServerDataRequest.h"
#include "server/socketio/SocketIOClient.h"
#include "settings/SettingsManager.h"
#include "support/ContentServerProcess.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace server_communication_manager_test {

using namespace std::chrono_literals;

namespace {

const char* const deploymentVariables[] = {"GUIDE_SOCKET_PORT",      "GUIDE_SANDBOX_SOCKET_PORT",
                                           "GUIDE_ADMIN_WEB_HOST",   "GUIDE_SANDBOX_ADMIN_WEB_HOST",
                                           "GUIDE_PUBLIC_CODE_HOST", "GUIDE_SANDBOX_PUBLIC_CODE_HOST"};

QJsonObject demoTags() {
  QFile file(sourcePath(QStringLiteral("demo/content.json")));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("tags")).toObject();
}

std::map<QString, QString> tagMap(const QJsonObject& tags) {
  std::map<QString, QString> map;
  for (auto tag = tags.begin(); tag != tags.end(); ++tag) map[tag.key()] = tag.value().toString();
  return map;
}

class ServerLinkTest : public ::testing::Test {
 protected:
  // The link's own steps are under test: a scheduler that never starts a download keeps the change flags and
  // the alerts to what the link does.
  void SetUp() override {
    SharedInstance<DownloadsManager>::replace(DownloadsManager::create(nullptr, [] { return false; }));
  }

  void TearDown() override {
    manager.reset();
    SharedInstance<DownloadsManager>::reset();
    SharedInstance<ServerCommunicationManager>::reset();
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
    SharedInstance<FileSystemManager>::reset();
    ServerCommunicationManager::handshakeTimeout = 10.0;
    for (const char* variable : deploymentVariables) qunsetenv(variable);
    pointServersAtClosedPort();
  }

  // Both modes' sockets go to the stand-in.
  void startServer(const QStringList& options = {}) {
    server = std::make_unique<ContentServerProcess>(options);
    ASSERT_TRUE(server->isListening()) << server->errorOutput().toStdString();
    qputenv("GUIDE_SOCKET_PORT", QByteArray::number(server->port()));
    qputenv("GUIDE_SANDBOX_SOCKET_PORT", QByteArray::number(server->port()));
  }

  // The link under test is the shared one, which the data requests use too.
  void connect() {
    manager = ServerCommunicationManager::create(false, [this] { return now; });
    SharedInstance<ServerCommunicationManager>::replace(manager);
  }

  bool waitForApproval(const std::shared_ptr<ServerCommunicationManager>& link) {
    return waitUntil([&link] { return link->connectionApproved(); }, 15s);
  }

  bool waitForLine(const QString& line, qsizetype count = 1, std::chrono::milliseconds limit = 15s) {
    return waitUntil([&] { return log.lines().count(line) >= count; }, limit);
  }

  void push(const QString& event, const QJsonArray& items) {
    server->send({{QStringLiteral("push"), event}, {QStringLiteral("items"), items}});
  }

  // Pushes reach the app in order, so a message after them shows that they have all been handled.
  void waitForPushes() {
    const QString marker = QStringLiteral("marker %1").arg(++_markers);
    push(QStringLiteral("localMessage"), {marker});
    ASSERT_TRUE(waitForLine(QStringLiteral("Got local message ") + marker));
  }

  // Counts the socket's keep-alive events, which drive the periodic step.
  void countBeats() {
    manager->socket()->on(SocketIOClient::ClientEvent::keepAlive, [this] { ++_beats; });
  }

  bool waitForBeats(int count) {
    const int target = _beats + count;
    return waitUntil([&] { return _beats >= target; });
  }

  void setChangeFlags() {
    manager->setSomeSightChanged(true);
    manager->setSomeObjectChanged(true);
    manager->setSomeGroupChanged(true);
  }

  bool anyChangeFlag() const {
    return manager->someSightChanged() || manager->someObjectChanged() || manager->someGroupChanged();
  }

  TemporaryHome home;
  LogCapture log;
  std::unique_ptr<ContentServerProcess> server;
  std::shared_ptr<ServerCommunicationManager> manager;
  QDateTime now = QDateTime(QDate(2025, 3, 1), QTime(12, 0), Qt::UTC);

 private:
  int _markers = 0;
  int _beats = 0;
};

}  // namespace

TEST_F(ServerLinkTest, TheHandshakeCarriesTheUserIdOnlyWhenThereIsOne) {
  struct Case {
    const char* name;
    std::optional<QString> userId;
    std::vector<SettingsManager::LanguageInfo> languages;
    QStringList keys;
    QJsonArray languageIds;
  };
  const QStringList anonymous{"appPlatform", "appVersion", "deviceId", "languageIds"};
  const std::vector<Case> cases{
      {"anonymous, no languages", std::nullopt, {}, anonymous, {}},
      {"anonymous, two languages", std::nullopt, {{"de", "de"}, {"en", "en"}}, anonymous, {"de", "en"}},
      {"signed in", QString(32, 'a'), {{"en", "en"}}, anonymous + QStringList{"userId"}, {"en"}},
  };
  const auto settings = SettingsManager::shared();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings->userData()->setUserId(c.userId);
    settings->setLanguages(c.languages);

    const QJsonObject data = ServerCommunicationManager::handshakeData();

    QStringList keys = data.keys();
    keys.sort();
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(data.value("languageIds"), c.languageIds);
    EXPECT_EQ(data.value("deviceId").toString(), settings->deviceId());
    EXPECT_EQ(data.value("appVersion").toString(), settings->appVersion());
    EXPECT_EQ(data.value("userId").toString(), c.userId.value_or(QString()));
  }
}

TEST_F(ServerLinkTest, ApprovalTakesTheServersVersionAndGlobalTags) {
  startServer();
  connect();
  ASSERT_TRUE(waitForApproval(manager)) << server->errorOutput().toStdString();

  EXPECT_EQ(log.lines().mid(0, 2), (QStringList{"Socket connected", "Server accepted connection"}));
  EXPECT_EQ(manager->serverVersion(), QString("1.0"));
  const QJsonObject tags = demoTags();
  EXPECT_EQ(WorldServerData::shared()->globalTags(), tagMap(tags));
  EXPECT_EQ(manager->persistentData().rootObjectId, tags.value("RootObjectId").toString());
  drainMainQueue();
  EXPECT_TRUE(AlertQueue::custom().isPending("LicenseConfirm")) << "no terms were confirmed yet";
}

TEST_F(ServerLinkTest, ApprovalWithoutVersionForgetsItAndMalformedTagsLeaveTheOldOnes) {
  SettingsManager::shared()->setConfirmedLicenseVersion(QString("1.0"));
  startServer();
  const quint16 port = server->port();
  connect();
  ASSERT_TRUE(waitForApproval(manager));
  ASSERT_EQ(manager->serverVersion(), QString("1.0"));

  // Another server answers on the same address: no version, and a tag that is no text.
  const QString folder = home.filePath("content");
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(FileStore::writeAtomically(folder + "/content.json",
                                         R"({"tags": {"LicenseVersion": "2.0", "RootObjectId": 5}})"));
  server.reset();
  ASSERT_TRUE(waitForLine("Socket disconnected"));
  server = std::make_unique<ContentServerProcess>(
      QStringList{"--port", QString::number(port), "--content", folder});
  ASSERT_TRUE(server->isListening()) << server->errorOutput().toStdString();
  ASSERT_TRUE(waitForLine("Server accepted connection", 2)) << server->errorOutput().toStdString();

  EXPECT_EQ(manager->serverVersion(), std::nullopt);
  const QJsonObject tags = demoTags();
  EXPECT_EQ(WorldServerData::shared()->globalTags(), tagMap(tags));
  EXPECT_EQ(manager->persistentData().rootObjectId, tags.value("RootObjectId").toString());
  drainMainQueue();
  EXPECT_FALSE(AlertQueue::custom().isPending("LicenseConfirm")) << "the terms of the old tags are confirmed";
}

TEST_F(ServerLinkTest, GlobalTagValuesNoTagCanHoldAreDroppedBeforeTheyAreKept) {
  SettingsManager::shared()->setConfirmedLicenseVersion(QString("1.0"));
  startServer();
  const QJsonObject tags{{"RootObjectId", QString(5 * 1024 * 1024, '7')},
                         {"LicenseVersion", QString(100000, '2')},
                         {"PublicCodeServers", "https://codes.example.org/p"}};
  server->send({{"forceAnswer", QJsonObject{{"appStarted", QJsonArray{QJsonObject{{"response", "Ok"},
                                                                                    {"tags", tags}}}}}}});
  connect();
  ASSERT_TRUE(waitForApproval(manager)) << server->errorOutput().toStdString();

  EXPECT_EQ(WorldServerData::shared()->globalTags(),
            (std::map<QString, QString>{{"PublicCodeServers", "https://codes.example.org/p"}}));
  EXPECT_FALSE(manager->persistentData().rootObjectId);
  EXPECT_TRUE(log.contains("Global tag RootObjectId of the server ignored: 5242880 characters that cannot be a "
                           "value of it"));
  EXPECT_TRUE(log.contains("Global tag LicenseVersion of the server ignored: 100000 characters that cannot be a "
                           "value of it"));
  drainMainQueue();
  EXPECT_FALSE(AlertQueue::custom().isPending("LicenseConfirm")) << "no new terms were announced";
}

TEST_F(ServerLinkTest, TheTermsAreAskedForOnceUntilConfirmed) {
  startServer();
  connect();
  ASSERT_TRUE(waitForApproval(manager));
  server->send({{"disconnectAll", true}});
  ASSERT_TRUE(waitForLine("Server accepted connection", 2));
  drainMainQueue();
  EXPECT_TRUE(AlertQueue::custom().isPending("LicenseConfirm"));
  EXPECT_EQ(AlertQueue::custom().count(), 1u);

  Window window;
  window.show();
  ASSERT_TRUE(waitUntil([&window] { return window.findChild<CustomAlertView*>() != nullptr; }));
  const auto alerts = window.findChildren<CustomAlertView*>();
  ASSERT_EQ(alerts.size(), 1);
  EXPECT_EQ(alerts.front()->alertStyle(), AlertStyle::alert);
  EXPECT_EQ(alerts.front()->titleLabel()->text(), "Terms of use");
  const auto cells = alerts.front()->actionView()->findChildren<ActionableView*>();
  ASSERT_EQ(cells.size(), 1);
  EXPECT_EQ(cells.front()->actionButton()->text(), "OK");
  cells.front()->actionButton()->click();
  ASSERT_TRUE(waitUntil([] { return CustomAlertPresentationManager::shared()->currentAlert() == nullptr; }));
  drainMainQueue();

  EXPECT_EQ(SettingsManager::shared()->confirmedLicenseVersion(), QString("1.0"));
  EXPECT_TRUE(log.contains("License usage confirmed"));
  EXPECT_FALSE(AlertQueue::custom().isPending("LicenseConfirm"));
}

TEST_F(ServerLinkTest, ARefusedHandshakeLeavesTheLinkUnapprovedAndShowsTheServersMessage) {
  startServer({"--refuse-handshake"});
  connect();
  ASSERT_TRUE(waitForLine("Server rejected connection")) << server->errorOutput().toStdString();

  EXPECT_FALSE(manager->connectionApproved());
  EXPECT_FALSE(manager->serverVersion().has_value());
  EXPECT_TRUE(WorldServerData::shared()->globalTags().empty());
  const QString message = "The server accepts no connections now";
  EXPECT_TRUE(log.contains("Got response message " + message));
  drainMainQueue();
  EXPECT_TRUE(AlertQueue::sequenced().isPending("ServerMessage" + message));
  EXPECT_FALSE(AlertQueue::custom().isPending("LicenseConfirm"));

  // A clear refusal stands: no handshake follows within the longest first back-off.
  EXPECT_FALSE(waitForLine("Server rejected connection", 2, 2000ms));
  EXPECT_TRUE(log.lines().filter("Handshake repeated").isEmpty());
}

TEST_F(ServerLinkTest, AHandshakeAnsweredTooLateCountsAsRejected) {
  ServerCommunicationManager::handshakeTimeout = 0.3;
  startServer({"--ack-delay-ms", "1500"});
  connect();
  ASSERT_TRUE(waitForLine("Server rejected connection")) << server->errorOutput().toStdString();
  EXPECT_FALSE(manager->connectionApproved());

  // The late answer arrives and changes nothing.
  waitUntil([] { return false; }, 2000ms);
  EXPECT_FALSE(manager->connectionApproved());
  EXPECT_FALSE(log.contains("Server accepted connection"));
  EXPECT_TRUE(WorldServerData::shared()->globalTags().empty());
}

TEST_F(ServerLinkTest, AnUnansweredOrUnreadableHandshakeIsRepeatedOnTheLiveConnection) {
  ServerCommunicationManager::handshakeTimeout = 0.3;
  struct Case {
    const char* name;
    QJsonObject fault;
    QJsonObject lifted;
  };
  const QJsonObject realAnswer{{"forceAnswer", QJsonObject{{"appStarted", QJsonValue::Null}}}};
  const auto forged = [](const QJsonArray& items) {
    return QJsonObject{{"forceAnswer", QJsonObject{{"appStarted", items}}}};
  };
  const std::vector<Case> cases{
      {"no acknowledgement", {{"set", QJsonObject{{"dropAcks", QJsonArray{"appStarted"}}}}},
       {{"set", QJsonObject{{"dropAcks", QJsonArray{}}}}}},
      {"an empty answer", forged({}), realAnswer},
      {"an answer that is no record", forged({"Ok"}), realAnswer},
      {"a record without a response", forged({QJsonObject{{"version", "1.0"}}}), realAnswer},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    startServer();
    server->send(c.fault);
    const qsizetype firstLine = log.lines().size();
    connect();
    const auto linesSinceStart = [&] { return log.lines().mid(firstLine); };
    ASSERT_TRUE(waitUntil([&] { return linesSinceStart().count("Server rejected connection") >= 2; }, 15s))
        << server->errorOutput().toStdString();

    server->send(c.lifted);
    ASSERT_TRUE(waitForApproval(manager)) << server->errorOutput().toStdString();
    EXPECT_EQ(linesSinceStart().count("Socket connected"), 1);
    EXPECT_EQ(linesSinceStart().count("Socket disconnected"), 0);
    manager.reset();
    SharedInstance<ServerCommunicationManager>::reset();
    drainMainQueue();
  }
}

TEST_F(ServerLinkTest, ADisconnectWithdrawsTheApprovalAndTheReconnectRepeatsTheHandshake) {
  startServer({"--ping-interval-ms", "50"});
  connect();
  ASSERT_TRUE(waitForApproval(manager));
  countBeats();
  ASSERT_TRUE(waitForBeats(1));

  server->send({{"disconnectAll", true}});
  ASSERT_TRUE(waitForLine("Socket disconnected"));
  EXPECT_FALSE(manager->connectionApproved());
  setChangeFlags();

  ASSERT_TRUE(waitForLine("Server accepted connection", 2)) << server->errorOutput().toStdString();
  EXPECT_EQ(log.lines().count("Socket connected"), 2);
  EXPECT_TRUE(manager->connectionApproved());
  // The clock has not moved since the last periodic step, yet the first beat after the new approval runs it.
  ASSERT_TRUE(waitForBeats(1));
  EXPECT_FALSE(anyChangeFlag());
}

TEST_F(ServerLinkTest, ApprovalAsksForObjectListsAndFocusesTheRootObjectOnlyWhenNothingIsFocusedOrShown) {
  struct Case {
    const char* name;
    std::optional<QString> focusedBefore;
    bool shownBefore;
    std::optional<QString> focusedAfter;
  };
  const QString rootId = demoTags().value("RootObjectId").toString();
  const std::vector<Case> cases{{"nothing focused", std::nullopt, false, rootId},
                                {"an object focused", "OTHER", false, "OTHER"},
                                {"an object on screen", "SHOWN", true, std::nullopt}};
  // A quietly shown object of a known group, put on screen by a preview that records what it shows.
  const auto shownGroup = UserGroupServerData::initWithGroupId("G-SHOWN");
  shownGroup->setTagValue(UserGroupData::accessibilityKey, "public");
  shownGroup->setTagValue(UserGroupData::subscribeQuietKey, "true");
  const auto shown = ObjectServerData::create("SHOWN");
  shown->setTagValue(ObjectData::userGroupIdTag, "G-SHOWN");
  const auto screen = std::make_shared<RecordingPreviewDelegate>();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SharedInstance<MainPreviewManager>::reset();
    // A focus whose object the server turns down is dropped when that answer comes, which a busy machine may bring
    // before the look below: no download starts, so that what stays focused is the approval's doing alone.
    SharedInstance<DownloadsManager>::replace(DownloadsManager::create(nullptr, [] { return false; }));
    WorldServerData::shared()->groups()->insert(shownGroup);
    WorldServerData::shared()->addObject(shown);
    if (c.shownBefore) MainPreviewManager::shared()->setDelegate(screen);
    if (c.focusedBefore) {
      MainPreviewManager::SelectedObjectInfo info;
      info.objectId = *c.focusedBefore;
      MainPreviewManager::shared()->focus(info);
    }
    ASSERT_EQ(MainPreviewManager::shared()->presentedObjectData() != nullptr, c.shownBefore);
    drainMainQueue();
    const int listRunsBefore = DownloadsManager::shared()->objectListUpdateCount();
    startServer();
    connect();
    ASSERT_TRUE(waitForApproval(manager));
    drainMainQueue();
    EXPECT_EQ(DownloadsManager::shared()->objectListUpdateCount(), listRunsBefore + 1);
    const auto focused = MainPreviewManager::shared()->focusedObjectInfo();
    EXPECT_EQ(focused ? std::optional(focused->objectId) : std::nullopt, c.focusedAfter);
    if (c.shownBefore) {
      EXPECT_EQ(screen->presentedIds(), QStringList{"SHOWN"}) << "the object on screen stays";
    }
    if (!c.focusedBefore) {
      ASSERT_TRUE(focused);
      EXPECT_TRUE(focused->isManualMode);
      EXPECT_FALSE(focused->allowAutoPlay);
      EXPECT_TRUE(focused->useForBack);
      EXPECT_FALSE(focused->activatorId);
    }
    manager.reset();
    SharedInstance<ServerCommunicationManager>::reset();
    drainMainQueue();
  }
}

TEST_F(ServerLinkTest, ThePeriodicStepRunsAtMostEveryTenSeconds) {
  startServer({"--ping-interval-ms", "50"});
  connect();
  ASSERT_TRUE(waitForApproval(manager));
  countBeats();
  // The clock stands still, so the first beat after the approval is the last run.
  ASSERT_TRUE(waitForBeats(1));
  QDateTime lastRun = now;

  struct Step {
    qint64 msAfterLastRun;
    bool runs;
  };
  const std::vector<Step> steps{{9900, false}, {10000, true}, {0, false}, {25000, true}, {-3600000, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.msAfterLastRun);
    now = lastRun.addMSecs(step.msAfterLastRun);
    setChangeFlags();
    ASSERT_TRUE(waitForBeats(2));
    EXPECT_EQ(anyChangeFlag(), !step.runs);
    if (step.runs) lastRun = now;
  }
}

TEST_F(ServerLinkTest, WithoutApprovalKeepAliveEventsDoNothing) {
  startServer({"--refuse-handshake", "--ping-interval-ms", "50"});
  connect();
  ASSERT_TRUE(waitForLine("Server rejected connection"));
  countBeats();
  setChangeFlags();
  ASSERT_TRUE(waitForBeats(3));
  EXPECT_TRUE(manager->someSightChanged());
  EXPECT_TRUE(manager->someObjectChanged());
  EXPECT_TRUE(manager->someGroupChanged());
}

TEST_F(ServerLinkTest, ALocalMessageIsShownOnceWhileItsAlertIsUp) {
  SettingsManager::shared()->setConfirmedLicenseVersion(QString("1.0"));
  Window window;
  startServer();
  connect();
  ASSERT_TRUE(waitForApproval(manager));

  const QString text = "The museum closes at six";
  push("localMessage", {text});
  push("localMessage", {text});
  ASSERT_TRUE(waitForLine("Got local message " + text, 2));
  drainMainQueue();

  EXPECT_EQ(AlertQueue::sequenced().currentId(), "Message" + text);
  EXPECT_EQ(AlertQueue::sequenced().count(), 0u);
  const auto dialogs = window.findChildren<QDialog*>();
  ASSERT_EQ(dialogs.size(), 1);
  QStringList labels;
  for (const QLabel* label : dialogs.front()->findChildren<QLabel*>()) labels.append(label->text());
  EXPECT_EQ(labels, (QStringList{"Message from the server", text}));

  const auto buttons = dialogs.front()->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons.front()->text(), "OK");
  buttons.front()->click();
  drainMainQueue();
  EXPECT_FALSE(dialogs.front()->isVisible());
  EXPECT_FALSE(AlertQueue::sequenced().isPending("Message" + text));
}

TEST_F(ServerLinkTest, HostileServerTextsAreShownPlainClippedAndWithinTheWindow) {
  SettingsManager::shared()->setConfirmedLicenseVersion(QString("1.0"));
  Window window;
  // The alerts lie in the window: they are laid out and seen once the window is on screen.
  window.show();
  const QString markup = R"(<a href="https://example.org"><img src="x.png">Tap</a>)";
  const QString answerMessage = markup + QString(100000, 'A');
  const QString pushedMessage = markup + QString(100000, 'P');
  startServer();
  const QJsonArray answer{QJsonObject{{"response", "Ok"}, {"message", answerMessage}}};
  server->send({{"forceAnswer", QJsonObject{{"appStarted", answer}}}});
  connect();
  ASSERT_TRUE(waitForApproval(manager)) << server->errorOutput().toStdString();
  push("localMessage", {pushedMessage});
  waitForPushes();

  for (const QString& text : {answerMessage, pushedMessage}) {
    SCOPED_TRACE(text.right(1).toStdString());
    drainMainQueue();
    QDialog* dialog = nullptr;
    for (QDialog* candidate : window.findChildren<QDialog*>()) {
      if (candidate->isVisible()) dialog = candidate;
    }
    ASSERT_NE(dialog, nullptr);
    EXPECT_LE(dialog->width(), window.width());
    EXPECT_LE(dialog->height(), window.height());
    const auto labels = dialog->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    const QLabel* message = labels.back();
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_TRUE(message->text().startsWith(markup));
    EXPECT_LT(message->text().size(), 10000);
    const auto buttons = dialog->findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 1);
    buttons.front()->click();
  }
}

// A flood of distinct texts would otherwise stand, one alert each, between the visitor and every other alert.
TEST_F(ServerLinkTest, OnlyAFewServerTextsWaitClippedAndTheRestAsOneAlert) {
  SettingsManager::shared()->setConfirmedLicenseVersion(QString("1.0"));
  Window window;
  window.show();
  startServer();
  const QString answerMessage = "Answer " + QString(20000, 'A');
  server->send({{"forceAnswer", QJsonObject{{"appStarted", QJsonArray{QJsonObject{{"response", "Ok"},
                                                                                  {"message", answerMessage}}}}}}});
  connect();
  ASSERT_TRUE(waitForApproval(manager)) << server->errorOutput().toStdString();
  constexpr int pushes = 30;
  for (int i = 0; i < pushes; ++i) push("localMessage", {QString("Push %1 ").arg(i) + QString(20000, 'P')});
  waitForPushes();
  drainMainQueue();

  EXPECT_TRUE(log.contains("Server text not shown: 3 wait already"));
  QStringList shown;
  for (int closed = 0; closed < pushes; ++closed) {
    QDialog* dialog = nullptr;
    for (QDialog* candidate : window.findChildren<QDialog*>()) {
      if (candidate->isVisible()) dialog = candidate;
    }
    if (!dialog) break;
    const auto labels = dialog->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    shown.append(labels.back()->text());
    const auto alert = std::dynamic_pointer_cast<SequencedAlert>(AlertQueue::sequenced().currentAlert());
    ASSERT_NE(alert, nullptr);
    EXPECT_LE(alert->message().size(), AlertTextLabel::shownTextLimit + 1);
    dialog->findChildren<QPushButton*>().front()->click();
    drainMainQueue();
  }
  ASSERT_EQ(shown.size(), 4) << "three texts and the alert that more came";
  EXPECT_TRUE(shown[0].startsWith("Answer AAA"));
  EXPECT_TRUE(shown[1].startsWith("Push 0 PPP"));
  EXPECT_TRUE(shown[2].startsWith("Push 1 PPP"));
  EXPECT_EQ(shown[3], "More messages came from the server while these waited. They are not shown.");

  // Once read, the next text waits again as an alert of its own.
  push("localMessage", {"The museum closes at six"});
  waitForPushes();
  drainMainQueue();
  EXPECT_TRUE(AlertQueue::sequenced().isPending("MessageThe museum closes at six"));
}

TEST_F(ServerLinkTest, MalformedLocalMessagesAreLoggedAndNotShown) {
  startServer();
  connect();
  ASSERT_TRUE(waitForApproval(manager));
  // Only the kinds are logged: a malformed push may carry credentials.
  const std::vector<std::pair<QJsonArray, QString>> cases{
      {{}, "Got wrong local message data: []"},
      {{42}, "Got wrong local message data: [number]"},
      {{QJsonObject{{"text", "hello"}}}, "Got wrong local message data: [object]"},
      {{QJsonObject{{"user", "ada"}, {"password", "secret"}}, "secret"},
       "Got wrong local message data: [object,string]"},
      {{QJsonArray{"secret"}, true, QJsonValue::Null}, "Got wrong local message data: [array,boolean,null]"},
  };
  for (const auto& [items, line] : cases) push("localMessage", items);
  waitForPushes();
  for (const auto& [items, line] : cases) EXPECT_TRUE(log.contains(line)) << line.toStdString();
  for (const QString& line : log.lines()) EXPECT_FALSE(line.contains("secret")) << line.toStdString();
  drainMainQueue();
  EXPECT_EQ(AlertQueue::sequenced().count() + (AlertQueue::sequenced().currentId() ? 1 : 0), 1u)
      << "only the marker message";
}

TEST_F(ServerLinkTest, ServerTextsInTheLogCannotForgeLinesAndAreClipped) {
  SettingsManager::shared()->setConfirmedLicenseVersion(QString("1.0"));
  startServer();
  const QString forgedAnswer = "Welcome\nServer accepted connection";
  server->send({{"forceAnswer", QJsonObject{{"appStarted", QJsonArray{QJsonObject{{"response", "Ok"},
                                                                                  {"message", forgedAnswer}}}}}}});
  connect();
  ASSERT_TRUE(waitForApproval(manager)) << server->errorOutput().toStdString();
  push("localMessage", {"Hi\r\nSocket disconnected"});
  push("localMessage", {QString(1000000, 'x')});
  waitForPushes();

  EXPECT_TRUE(log.contains("Got response message Welcome\\nServer accepted connection"));
  EXPECT_TRUE(log.contains("Got local message Hi\\r\\nSocket disconnected"));
  EXPECT_EQ(log.lines().count("Server accepted connection"), 1);
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains('\n') || line.contains('\r')) << line.toStdString();
    EXPECT_LT(line.size(), 400) << line.left(100).toStdString();
  }
}

TEST_F(ServerLinkTest, ConfiguredAddressesAreLoggedWithoutTheirUserPart) {
  struct Case {
    const char* host;
    const char* port;
    QString line;
  };
  const std::vector<Case> cases{
      {"ws://ada:secret@guide.example.org", nullptr,
       "Unusable server address in the configuration: ws://guide.example.org"},
      {"http://ada:secret@guide example.org/admin", nullptr,
       "Unusable server address in the configuration: http://guide example.org/admin"},
      {"ada:secret@guide.example.org", nullptr, "Unusable server address in the configuration: guide.example.org"},
      {"https://ada:secret@", nullptr, "Unusable server address in the configuration: https://"},
      {"ftp://guide.example.org/a@b", nullptr,
       "Unusable server address in the configuration: ftp://guide.example.org/a@b"},
      {"no\naddress", nullptr, "Unusable server address in the configuration: no\\naddress"},
      {nullptr, "36145\nSocket connected", "Unusable socket port in the configuration: 36145\\nSocket connected"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.toStdString());
    c.host ? qputenv("GUIDE_ADMIN_WEB_HOST", c.host) : qunsetenv("GUIDE_ADMIN_WEB_HOST");
    c.port ? qputenv("GUIDE_SOCKET_PORT", c.port) : qunsetenv("GUIDE_SOCKET_PORT");
    const qsizetype firstLine = log.lines().size();
    ServerCommunicationManager::socketUrl(false);
    const QStringList lines = log.lines().mid(firstLine);
    EXPECT_TRUE(lines.contains(c.line)) << lines.join(" | ").toStdString();
    for (const QString& line : lines) EXPECT_FALSE(line.contains("secret")) << line.toStdString();
  }
}

TEST_F(ServerLinkTest, ChangedUserDataSwitchesToTheAnnouncedUserWithoutLoggingIds) {
  const QString previousId(32, 'b');
  const QString announcedId(32, 'a');
  const auto user = SettingsManager::shared()->userData();
  user->setUserId(previousId);
  user->setNickname("Ann");
  user->setServerRevision(7);
  const auto observer = std::make_shared<RecordingObserver>();
  user->addObserver("test", observer);
  startServer();
  connect();
  ASSERT_TRUE(waitForApproval(manager));

  struct Case {
    const char* name;
    QJsonArray items;
    QString userIdAfter;
    size_t notifications;
    QStringList lines;
  };
  const QString wrongString = "Got wrong user ID data: {userId:string}";
  const std::vector<Case> cases{
      {"another user", {QJsonObject{{"userId", announcedId}}}, announcedId, 1, {"User ID received"}},
      {"the same user again", {QJsonObject{{"userId", announcedId}}}, announcedId, 0, {"User ID received"}},
      {"an id one character short", {QJsonObject{{"userId", QString(31, 'c')}}}, announcedId, 0, {wrongString}},
      {"an id that is no text", {QJsonObject{{"userId", 5}}}, announcedId, 0,
       {"Got wrong user ID data: {userId:number}"}},
      {"no id", {QJsonObject{{"user", announcedId}}}, announcedId, 0, {"Got wrong user ID data: {userId:undefined}"}},
      // User ids are 32 lower-case hexadecimal digits; other texts of that length must not become the user.
      {"a path", {QJsonObject{{"userId", QString("../").repeated(10) + ".."}}}, announcedId, 0, {wrongString}},
      {"upper-case digits", {QJsonObject{{"userId", QString(32, 'C')}}}, announcedId, 0, {wrongString}},
      {"a line break at the end", {QJsonObject{{"userId", QString(31, 'c') + "\n"}}}, announcedId, 0, {wrongString}},
      {"digits of another script", {QJsonObject{{"userId", QString(32, QChar(0x0661))}}}, announcedId, 0,
       {wrongString}},
      {"no object", {previousId}, announcedId, 0, {"Got wrong user ID data: [string]"}},
      {"no items", {}, announcedId, 0, {"Got wrong user ID data: []"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = observer->calls().size();
    const qsizetype firstLine = log.lines().size();
    push("changedUserData", c.items);
    waitForPushes();
    drainMainQueue();
    QStringList lines = log.lines().mid(firstLine);
    lines.removeIf([](const QString& line) { return !line.contains("User ID") && !line.contains("user ID"); });
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(user->userId(), c.userIdAfter);
    EXPECT_EQ(observer->calls().size() - before, c.notifications);
  }
  EXPECT_EQ(user->nickname(), "");
  EXPECT_EQ(user->serverRevision(), 0);
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains(previousId) || line.contains(announcedId)) << line.toStdString();
  }
}

TEST_F(ServerLinkTest, PublicIdsAreTakenFromBehindTheKnownShortLinkPrefixes) {
  WorldServerData::shared()->setGlobalTags({{"PublicCodeServers", "https://a.example;;https://b.example/"},
                                            {"PublicSbCodeServers", "https://a.example/sub"}});
  struct Case {
    QString code;
    std::optional<QString> production;
    std::optional<QString> sandbox;
  };
  const std::vector<Case> cases{
      {"https://a.example/P1", "P1", std::nullopt},
      {"https://b.example//P2", "P2", std::nullopt},
      {"https://b.example/P2", std::nullopt, std::nullopt},
      {"http://127.0.0.1/p/P3", "P3", std::nullopt},
      {"http://127.0.0.1/sandbox/p/S1", std::nullopt, "S1"},
      // Both production's "https://a.example/" and the sandbox's longer prefix begin this code.
      {"https://a.example/sub/S2", "sub/S2", "S2"},
      {"https://a.example/", "", std::nullopt},
      {"https://c.example/P4", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code.toStdString());
    EXPECT_EQ(ServerCommunicationManager::publicCodeServers(c.code), c.production);
    EXPECT_EQ(ServerCommunicationManager::publicSbCodeServers(c.code), c.sandbox);
  }

  WorldServerData::shared()->setGlobalTags({});
  EXPECT_EQ(ServerCommunicationManager::publicCodeServers("http://127.0.0.1/p/P5"), QString("P5"));
  EXPECT_EQ(ServerCommunicationManager::publicCodeServers("https://a.example/P1"), std::nullopt);
}

TEST_F(ServerLinkTest, APrefixThatBeginsAnotherNeverTakesItsCodes) {
  WorldServerData::shared()->setGlobalTags({{"PublicCodeServers", "https://go.example;https://go.example/museum"}});
  EXPECT_EQ(ServerCommunicationManager::publicCodeServers("https://go.example/museum/X"), QString("X"));
  EXPECT_EQ(ServerCommunicationManager::publicCodeServers("https://go.example/X"), QString("X"));
}

// Every test starts with both links pointed at a loopback port that nothing listens on: a test reaches only the
// stand-in it starts, never a server that runs on the machine, such as the demo on the default port.
TEST_F(ServerLinkTest, ALinkThatNoTestPointedAnywhereIsRefusedOnLoopback) {
  for (const bool sandbox : {false, true}) {
    SCOPED_TRACE(sandbox ? "sandbox" : "production");
    const QUrl url = ServerCommunicationManager::socketUrl(sandbox);
    EXPECT_EQ(url.host(), "127.0.0.1");
    EXPECT_EQ(url.port(), closedLoopbackPort());
    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(url.port()));
    EXPECT_FALSE(socket.waitForConnected());
    EXPECT_EQ(socket.error(), QAbstractSocket::ConnectionRefusedError);
  }
}

TEST_F(ServerLinkTest, TheSocketIsSecureForEveryHostButLoopback) {
  struct Case {
    const char* host;
    const char* port;
    bool sandbox;
    QString url;
    bool logs;
  };
  const std::vector<Case> cases{
      {nullptr, nullptr, false, "http://127.0.0.1:36145", false},
      {nullptr, nullptr, true, "http://127.0.0.1:3000", false},
      {"http://localhost", "4000", false, "http://localhost:4000", false},
      {"http://guide.example.org", nullptr, false, "https://guide.example.org:36145", false},
      {"https://guide.example.org/admin/", nullptr, true, "https://guide.example.org:3000", false},
      {"ws://guide.example.org", nullptr, false, "http://127.0.0.1:36145", true},
      {"no address", nullptr, false, "http://127.0.0.1:36145", true},
      {nullptr, "70000", false, "http://127.0.0.1:36145", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    const char* hostVariable = c.sandbox ? "GUIDE_SANDBOX_ADMIN_WEB_HOST" : "GUIDE_ADMIN_WEB_HOST";
    const char* portVariable = c.sandbox ? "GUIDE_SANDBOX_SOCKET_PORT" : "GUIDE_SOCKET_PORT";
    c.host ? qputenv(hostVariable, c.host) : qunsetenv(hostVariable);
    c.port ? qputenv(portVariable, c.port) : qunsetenv(portVariable);
    const qsizetype firstLine = log.lines().size();
    EXPECT_EQ(ServerCommunicationManager::socketUrl(c.sandbox).toString(), c.url);
    EXPECT_EQ(log.lines().size() > firstLine, c.logs);
  }
}

TEST_F(ServerLinkTest, RecreateSharedSavesTheOldModesDataAndLoadsTheNewModes) {
  startServer();
  const auto settings = SettingsManager::shared();
  settings->setSandboxModeEnabled(false);
  const auto production = ServerCommunicationManager::shared();
  ASSERT_TRUE(waitForApproval(production));
  production->userFeedbackInfo({"object:A"}).callCounter = 3;
  const QString temp = FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::temp);
  ASSERT_TRUE(FileStore::writeAtomically(
      QDir(temp).filePath("UserExperienceTest.json"),
      R"({"userExperienceData":{"object:B":{"callCounter":2}},"rootObjectId":"SANDBOX-ROOT"})"));

  settings->setSandboxModeEnabled(true);
  ServerCommunicationManager::recreateShared();

  const auto sandbox = ServerCommunicationManager::shared();
  ASSERT_NE(sandbox, production);
  EXPECT_TRUE(sandbox->isTestServerMode());
  EXPECT_FALSE(production->connectionApproved());
  EXPECT_FALSE(production->socket()->isConnected());
  EXPECT_EQ(sandbox->userFeedbackInfo({"object:B"}).callCounter, 2);
  EXPECT_EQ(sandbox->persistentData().userExperienceData.count("object:A"), 0u);
  EXPECT_EQ(sandbox->persistentData().rootObjectId, QString("SANDBOX-ROOT"));
  const auto saved = QJsonDocument::fromJson(*FileStore::read(QDir(temp).filePath("UserExperience.json"))).object();
  EXPECT_EQ(saved.value("userExperienceData").toObject().value("object:A").toObject().value("callCounter").toInt(), 3);
  EXPECT_EQ(saved.value("rootObjectId").toString(), demoTags().value("RootObjectId").toString());

  ASSERT_TRUE(waitForApproval(sandbox));
  EXPECT_EQ(log.lines().count("Socket connected"), 2) << "the old link no longer hears its socket";
  EXPECT_EQ(*sandbox->serverGroupsFileUrl(), QDir(temp).filePath("ServerGroupsTest.json"));
  EXPECT_EQ(*sandbox->userExperienceFileUrl(), QDir(temp).filePath("UserExperienceTest.json"));
  EXPECT_EQ(*production->serverGroupsFileUrl(), QDir(temp).filePath("ServerGroups.json"));
  EXPECT_EQ(*production->userExperienceFileUrl(), QDir(temp).filePath("UserExperience.json"));
}

TEST_F(ServerLinkTest, AnUnreadableUsageFileIsSetAsideAndChangesNothing) {
  const auto link = ServerCommunicationManager::create(false);
  link->userFeedbackInfo({"object:A"}).callCounter = 1;
  const QString path = *link->userExperienceFileUrl();
  for (const QByteArray& content : {QByteArray("[]"), QByteArray("not json"), QByteArray("{\"rootObjectId\":\"R\"}")}) {
    SCOPED_TRACE(content.toStdString());
    ASSERT_TRUE(FileStore::writeAtomically(path, content));
    link->loadPersistentData();
    EXPECT_EQ(link->persistentData().userExperienceData.size(), 1u);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(FileStore::read(path + ".damaged"), content);
  }
}

TEST_F(ServerLinkTest, AUsageFileReadInPartKeepsItsReadableRecordsAndACopyOfItsOriginal) {
  struct Case {
    const char* name;
    QByteArray content;
    std::map<QString, int> counters;
  };
  const std::vector<Case> cases{
      {"record without counter", R"({"userExperienceData":{"object:A":{"callCounter":3},"object:B":{}}})",
       {{"object:A", 3}}},
      {"counter beyond an int", R"({"userExperienceData":{"object:A":{"callCounter":3},"object:B":{"callCounter":1e20}}})",
       {{"object:A", 3}}},
      {"fractional counter", R"({"userExperienceData":{"object:B":{"callCounter":2.5}}})", {}},
      {"record not an object", R"({"userExperienceData":{"object:A":{"callCounter":3},"object:B":7}})",
       {{"object:A", 3}}},
      {"root object id not a text", R"({"userExperienceData":{"object:B":{"callCounter":2}},"rootObjectId":5})",
       {{"object:B", 2}}},
      {"root object id that names no object",
       R"({"userExperienceData":{"object:B":{"callCounter":2}},"rootObjectId":"../settings/UserData"})",
       {{"object:B", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto link = ServerCommunicationManager::create(false);
    const QString path = *link->userExperienceFileUrl();
    QFile::remove(path + ".damaged");
    ASSERT_TRUE(FileStore::writeAtomically(path, c.content));
    const auto linesBefore = log.lines().size();
    link->loadPersistentData();
    std::map<QString, int> counters;
    for (const auto& [itemPath, info] : link->persistentData().userExperienceData) counters[itemPath] = info.callCounter;
    EXPECT_EQ(counters, c.counters);
    EXPECT_FALSE(link->persistentData().rootObjectId);
    EXPECT_EQ(FileStore::read(path + ".damaged"), c.content);
    EXPECT_EQ(log.lines().size(), linesBefore + 1);

    link->savePersistentData();
    EXPECT_EQ(FileStore::read(path + ".damaged"), c.content) << "the save leaves the copy alone";
  }
}

// The file of the changes the server holds back: what names an object of the local world is brought back with its
// user, what cannot be read is kept aside, and an entry whose object is gone has nothing left to keep.
TEST_F(ServerLinkTest, AHeldBackChangesFileBringsBackWhatNamesAnOwnObjectAndKeepsTheRestAside) {
  const auto own = ObjectLocalData::create();
  WorldLocalData::shared()->addObject(own);
  const QString ownId = own->objectId();
  const auto held = [](const QString& objectId) {
    return QJsonObject{{"objectId", objectId},
                       {"userId", "U1"},
                       {"command", "setTags"},
                       {"path", QJsonArray{"object:" + objectId}},
                       {"params", ""},
                       {"tags", QJsonObject{{"Description", "Fountain"}}}};
  };
  QJsonObject outsidePath = held(ownId);
  outsidePath.insert("path", QJsonArray{"object:../settings/UserData"});
  struct Case {
    const char* name;
    QByteArray content;
    QStringList loaded;
    bool keptAside;
    bool stillInPlace;
  };
  const std::vector<Case> cases{
      {"not an object", "[\"M1\"]", {}, true, false},
      {"entries that are no held change",
       QJsonDocument(QJsonObject{{"M1", held(ownId)}, {"M2", 7}, {"M3", ownId}, {"M4", outsidePath}}).toJson(), {"M1"},
       true, true},
      {"an object that is gone", QJsonDocument(QJsonObject{{"M1", held(ownId)}, {"M2", held("OBJ-GONE")}}).toJson(),
       {"M1"}, false, true},
  };
  const QString path = *ServerCommunicationManager::pendingMessagesFileUrl(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path + ".damaged");
    ASSERT_TRUE(FileStore::writeAtomically(path, c.content));
    const auto link = ServerCommunicationManager::create(false);
    link->loadPersistentData();
    QStringList loaded;
    for (const auto& [messageId, change] : link->pendingMessageSenders()) {
      loaded.append(messageId);
      EXPECT_EQ(change.objectId, ownId);
      EXPECT_EQ(change.userId, "U1");
      EXPECT_EQ(change.tags, (QJsonObject{{"Description", "Fountain"}}));
    }
    EXPECT_EQ(loaded, c.loaded);
    EXPECT_EQ(link->awaitsAcceptance(*own), !c.loaded.isEmpty());
    EXPECT_EQ(FileStore::read(path + ".damaged") == c.content, c.keptAside);
    EXPECT_EQ(QFileInfo::exists(path), c.stillInPlace);
  }
  EXPECT_TRUE(log.contains("Held-back change of object OBJ-GONE forgotten: the object is gone"));
}

TEST_F(ServerLinkTest, AppStoppedReachesTheServer) {
  startServer();
  connect();
  ASSERT_TRUE(waitForApproval(manager));
  manager->sendAppStopped();
  EXPECT_TRUE(waitUntil([this] { return server->errorOutput().contains(" stopped"); }));
}

TEST_F(ServerLinkTest, ThePeriodicStepAsksForHeldBackMessagesAndReportsTheUsage) {
  startServer({"--ping-interval-ms", "50"});
  connect();
  ASSERT_TRUE(waitForApproval(manager));
  countBeats();
  ASSERT_TRUE(waitForBeats(1));
  SettingsManager::shared()->userData()->setUserId(QString(32, 'a'));
  const QString rootId = demoTags().value("RootObjectId").toString();
  RequestOutcome<DataRequestStatus, std::optional<QString>, std::optional<QString>> fetched;
  manager->defaultDataRequest()->objectData(rootId, fetched.handler());
  ASSERT_TRUE(fetched.wait());
  server->send({{"changeAnswers", QJsonObject{{"setTags", "Pending"}}}});
  const auto sender = std::make_shared<FakeChangeSender>();
  sender->path = QStringList{"object:" + rootId};
  ASSERT_EQ(manager->commitChanges({sender}, ""), ServerCommunicationManager::CommitResult::sent);
  ASSERT_TRUE(waitUntil([this] { return manager->pendingMessageSenders().size() == 1; }, 15s));
  manager->incrementCallCounter({"object:" + rootId});

  struct Step {
    const char* name;
    bool settle;
    size_t pendingAfter;
  };
  const std::vector<Step> steps{{"still held back", false, 1}, {"settled", true, 0}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.settle) server->send({{"approvePending", true}});
    const qsizetype queriesBefore = log.lines().count("Pending message IDs requested");
    now = now.addSecs(10);
    ASSERT_TRUE(waitForLine("Pending message IDs requested", queriesBefore + 1));
    ASSERT_TRUE(waitUntil([&] { return log.lines().filter(" pending message IDs").size() > queriesBefore; }, 15s));
    // A change the server no longer lists is settled once its object came anew.
    EXPECT_TRUE(waitUntil([&] { return manager->pendingMessageSenders().size() == step.pendingAfter; }, 15s));
  }
  EXPECT_TRUE(waitForLine("Got response for set experiance: Ok"));
  EXPECT_TRUE(manager->persistentData().userExperienceData.empty());

  // Nothing waits any more, so the next steps ask no more.
  const qsizetype queries = log.lines().count("Pending message IDs requested");
  now = now.addSecs(10);
  ASSERT_TRUE(waitForBeats(3));
  EXPECT_EQ(log.lines().count("Pending message IDs requested"), queries);
}

}  // namespace server_communication_manager_test
