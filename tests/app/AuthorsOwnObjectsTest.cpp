#include "app/AppStartup.h"
#include "app/FirstStartVisitor.h"
#include "app/HomeScreens.h"
#include "app/ScopedEnvironment.h"

#include "core/FileStore.h"
#include "model/ActivatorData.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/app/UrlOpener.h"
#include "platform/capture/CodeReader.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RowActionsView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "support/ContentServerProcess.h"
#include "support/RecordingUrlOpener.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"
#include "support/UserGestures.h"
#include "ui/components/EnableCell.h"
#include "ui/components/HeaderButtonCollectionCell.h"
#include "ui/activators/ActivatorListModel.h"
#include "ui/activators/ActivatorsListViewController.h"
#include "ui/camera/CameraViewController.h"
#include "ui/components/HeaderView.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/ownobjects/ObjectsListView.h"
#include "ui/ownobjects/WorldDataViewController.h"
#include "ui/preview/PreviewDataModel.h"
#include "ui/preview/PreviewDataSource.h"
#include "ui/preview/PreviewViewController.h"
#include "ui/settings/DownloadsViewController.h"
#include "ui/settings/GeneralSettingsViewController.h"

#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPainter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <functional>
#include <optional>
#include <set>

namespace authors_own_objects_test {

using namespace std::chrono_literals;
using namespace HomeScreens;

namespace {

const QString adaId = QStringLiteral("0123456789abcdef0123456789abcdef");

std::shared_ptr<ObjectLocalData> localObject(const QString& objectId) {
  return std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
}

// The texts the dialog shows now, top to bottom.
QStringList shownTexts(QDialog* dialog) {
  QStringList texts;
  for (auto* label : dialog->findChildren<QLabel*>()) {
    if (label->isVisibleTo(dialog) && !label->text().isEmpty()) texts << label->text();
  }
  return texts;
}

// The guide as main starts it on an empty home, against a stand-in whose root object, the entrance hall, holds two
// pieces of the art walk: the oil lamp, with a place and a code, and the bronze bell, made later, with a trained
// picture and a beacon. Both are Ada's (ada@example.org, "password"), who administers the art walk; Ben
// (ben@example.org, "benjamin") may edit, extend and remove in it.
class AuthorsOwnObjectsTest : public ::testing::Test {
 protected:
  // Switches of the stand-in beside those every test here uses.
  explicit AuthorsOwnObjectsTest(const QStringList& serverSwitches = {})
      : server(QStringList{"--content", fixturePath("own-objects"), "--ping-interval-ms", "500"} + serverSwitches) {}

  void SetUp() override {
    ASSERT_TRUE(server.isListening()) << server.errorOutput().toStdString();
    // Ada stands in the hall, so that no notice about location access comes up.
    QFile sensors(temporaryHome.filePath("sensors.jsonl"));
    ASSERT_TRUE(sensors.open(QIODevice::WriteOnly));
    sensors.write(R"({"t": 0, "location": {"latitude": 48.1, "longitude": 11.5, "altitude": 520, )"
                  R"("horizontalAccuracy": 5, "verticalAccuracy": 3}})" "\n");
    sensors.close();
    startup.emplace(std::make_shared<AppServices>());
    startup->start();
    ASSERT_TRUE(waitUntil([&] {
      visitor.answer();
      return home().objectData() && home().objectData()->objectId() == "HALL";
    }, 60s));
  }
  void TearDown() override {
    if (!startup) return;
    quit(*startup);
    startup.reset();
    SharedInstances::resetAll();
  }

  PreviewViewController& home() { return *startup->home(); }
  QWidget& window() { return startup->window(); }

  // Ada signs in on the settings' general tab and switches on her own objects on the downloads tab.
  void signInWithOwnObjects() {
    ASSERT_NO_FATAL_FAILURE(signIn(window(), home(), "ada@example.org", "password", false));
    const auto settings = openSettings(home(), 2);
    ASSERT_TRUE(settings);
    const auto downloads = std::dynamic_pointer_cast<DownloadsViewController>(settings->selectedViewController());
    ASSERT_TRUE(downloads);
    const IndexPath myContent{static_cast<int>(DownloadsViewController::Section::myContent), 0};
    downloads->tableView()->scrollToRow(myContent);
    downloads->tableView()->layoutRows();
    auto* row = dynamic_cast<EnableCell*>(downloads->tableView()->cellForRow(myContent));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row->enableSwitch(), Qt::LeftButton);
    drainMainQueue();
    ASSERT_TRUE(SettingsManager::shared()->isShowMyObjectsEnabled());
    ASSERT_NO_FATAL_FAILURE(backHome(home()));
  }

  // The home's history button: the own objects over the camera screen.
  void openOwnObjects() {
    QToolButton* history = buttonTitled(home().view(), localizedString("historyTab", "HomeView"));
    ASSERT_NE(history, nullptr);
    history->click();
    drainMainQueue();
    stack = std::dynamic_pointer_cast<NavigationController>(home().presentedViewController());
    ASSERT_TRUE(stack);
    ownObjects = std::dynamic_pointer_cast<WorldDataViewController>(stack->topViewController());
    ASSERT_TRUE(ownObjects);
  }
  // Back from whatever the own objects show to the camera screen under them, and closed from there: the home again.
  void closeOwnObjects() {
    for (auto screen = stack->topViewController(); screen != ownObjects; screen = stack->topViewController()) {
      stack->navigationBar()->backButton()->click();
      drainMainQueue();
    }
    stack->navigationBar()->backButton()->click();
    drainMainQueue();
    const auto camera = std::dynamic_pointer_cast<CameraViewController>(stack->topViewController());
    ASSERT_TRUE(camera) << "the camera screen under the own objects";
    camera->closeButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !home().presentedViewController(); }));
  }
  // The published bell swiped from its row once its trained picture is here, and cloned: the clone's editor on top.
  void cloneTheBell() {
    ASSERT_TRUE(waitUntil([] { return QFile::exists(*ActivatorData::sightImageURL("BELL-SIGHT")); }, 15s));
    ASSERT_TRUE(offersClone("BELL"));
    ASSERT_NO_FATAL_FAILURE(swipeAction(list(), "BELL", 80, "Clone"));
    ASSERT_TRUE(waitUntil(
        [&] { return std::dynamic_pointer_cast<ObjectTabBarController>(stack->topViewController()) != nullptr; }));
  }
  ObjectsListView& list() {
    return *static_cast<ObjectsListView*>(ownObjects->tabView(WorldDataViewController::TabIndex::objects));
  }
  QStringList rows() { return list().model()->objectIds(); }
  // Her rights to create come with an answer of their own, which a slow link or a busy machine may bring after the
  // rows; until then a row offers no clone.
  bool offersClone(const QString& objectId) {
    return waitUntil([&] {
      const int row = static_cast<int>(rows().indexOf(objectId));
      if (row < 0) return false;
      const auto actions = list().model()->leadingActions(row);
      return std::find(actions.begin(), actions.end(), ObjectsListModel::SwipeAction::clone) != actions.end();
    });
  }
  void tapRowOf(const QString& objectId) {
    const int row = static_cast<int>(rows().indexOf(objectId));
    ASSERT_GE(row, 0) << objectId.toStdString() << " is not listed";
    UserGestures::tapRow(*list().table(), {0, row});
  }
  // The bar's button of that title, or with that accessible name.
  void pressBarButton(const QString& name) {
    for (auto* button : stack->navigationBar()->rightButtons()) {
      if (button->text() != name && button->accessibleName() != name) continue;
      button->click();
      drainMainQueue();
      return;
    }
    FAIL() << "no bar button " << name.toStdString();
  }
  QStringList headerIdentifiers() const {
    QStringList ids;
    for (const auto& button : ownObjects->headerView()->dataSource()) ids << button.identifier.value_or(QString());
    ids.sort();
    return ids;
  }
  // What the header says of the selection.
  QString selectionCount() const {
    for (auto* label : ownObjects->view()->findChildren<QLabel*>()) {
      if (label->isVisibleTo(ownObjects->view()) && label->text().endsWith(" selected")) return label->text();
    }
    return {};
  }
  void tapHeader(const QString& identifier) {
    const auto& buttons = ownObjects->headerView()->dataSource();
    for (size_t index = 0; index < buttons.size(); ++index) {
      if (buttons[index].identifier != identifier) continue;
      QTest::mouseClick(ownObjects->headerView()->cells().at(index), Qt::LeftButton);
      drainMainQueue();
      return;
    }
    FAIL() << "no header button " << identifier.toStdString();
  }
  // Merge from the header, confirmed.
  void tapMerge() {
    ASSERT_NO_FATAL_FAILURE(tapHeader("merge"));
    QDialog* confirmation = visibleDialog(window());
    ASSERT_NE(confirmation, nullptr);
    press(confirmation, "Merge");
  }
  void mergeLampAndBell() {
    pressBarButton("Select");
    ASSERT_NO_FATAL_FAILURE(tapRowOf("LAMP"));
    ASSERT_NO_FATAL_FAILURE(tapRowOf("BELL"));
    ASSERT_NO_FATAL_FAILURE(tapMerge());
  }
  // The lamp alone published with the comment.
  void publishLamp(const QString& comment) {
    pressBarButton("Select");
    ASSERT_NO_FATAL_FAILURE(tapRowOf("LAMP"));
    ASSERT_NO_FATAL_FAILURE(tapHeader("send"));
    ASSERT_NO_FATAL_FAILURE(publishedWith(comment));
  }
  // Every message of a publish answered by the stand-in.
  void publishedWith(const QString& comment) {
    ASSERT_NO_FATAL_FAILURE(answerDialog(window(), comment));
    ASSERT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->committingMessages().empty(); }, 60s));
  }

  // The payloads of the event the stand-in logged since it was asked to record them, in the order received.
  QList<QJsonObject> payloadsOf(const QString& event) {
    const QString prefix = "Payload of " + event + ": ";
    QList<QJsonObject> payloads;
    for (const QString& line : server.errorOutput().split('\n')) {
      if (line.startsWith(prefix)) payloads << QJsonDocument::fromJson(line.mid(prefix.size()).toUtf8()).object();
    }
    return payloads;
  }
  std::shared_ptr<GeneralSettingsViewController> openGeneralSettings() {
    const auto settings = openSettings(home(), 1);
    return settings ? std::dynamic_pointer_cast<GeneralSettingsViewController>(settings->selectedViewController())
                    : nullptr;
  }
  // The art walk's row of the general settings, once its group has come.
  IndexPath artWalkRow(const GeneralSettingsViewController& general) {
    EXPECT_TRUE(waitUntil([&] {
      return general.subscribedGroupIds().contains("GROUP-A") && (*WorldServerData::shared()->groups())["GROUP-A"];
    }, 15s));
    return {static_cast<int>(GeneralSettingsViewController::Section::userProfile),
            1 + static_cast<int>(general.subscribedGroupIds().indexOf("GROUP-A"))};
  }

  TemporaryHome temporaryHome;
  ContentServerProcess server;
  ScopedEnvironment environment{{"GUIDE_SOCKET_PORT", QString::number(server.port())},
                                {"GUIDE_GEOCODER_URL", QString("http://127.0.0.1:%1/reverse").arg(server.port())},
                                {"GUIDE_CAMERA_SOURCE", "none"},
                                {"GUIDE_SENSOR_SCRIPT", temporaryHome.filePath("sensors.jsonl")},
                                {"LANGUAGE", "en"}};
  const Animations::Disabled noAnimations;
  FirstStartVisitor visitor;
  std::optional<AppStartup> startup;
  std::shared_ptr<NavigationController> stack;
  std::shared_ptr<WorldDataViewController> ownObjects;
};

// A weak link: every file the stand-in serves comes half a minute after it was asked for.
class AuthorsOwnObjectsOnAWeakLinkTest : public AuthorsOwnObjectsTest {
 protected:
  AuthorsOwnObjectsOnAWeakLinkTest() : AuthorsOwnObjectsTest({"--file-ack-delay-ms", "30000"}) {}

  // The id of the object's own picture activator; empty without one.
  static QString sightOf(const QString& objectId) {
    for (const auto& [activatorId, activator] : localObject(objectId)->activators()) {
      if (activator && activator->activatorType() == ActivatorData::ActivatorType::sight) return activatorId;
    }
    return {};
  }
  // Answers the notice that a merge or clone waits for files; its text.
  QString noticeAnswered() {
    QDialog* notice = nullptr;
    EXPECT_TRUE(waitUntil([&] { return (notice = visibleDialog(window())) != nullptr; }));
    if (!notice) return {};
    const QString text = shownTexts(notice).join("\n");
    press(notice, "OK");
    return text;
  }
};

// The camera films a card, blank until the test puts a picture on it. The guide's admin web host is the stand-in, as
// the run command configures it: its QR-code pages show the links that lead to it.
class ObjectLinksTest : public AuthorsOwnObjectsTest {
 protected:
  QString cardPath() const { return temporaryHome.filePath("frames/card.png"); }
  QString blankCard() const {
    QDir().mkpath(temporaryHome.filePath("frames"));
    QImage card(720, 1280, QImage::Format_RGB32);
    card.fill(Qt::white);
    card.save(cardPath());
    return temporaryHome.filePath("frames");
  }

  // The activators tab of the object's editor, opened from the own objects, and its header button pressed.
  void pressInActivatorsTab(const QString& objectId, ActivatorListModel::HeaderAction action) {
    if (!std::dynamic_pointer_cast<ObjectTabBarController>(stack->topViewController())) {
      ASSERT_NO_FATAL_FAILURE(swipeAction(list(), objectId, 80, "Edit"));
      ASSERT_TRUE(waitUntil(
          [&] { return std::dynamic_pointer_cast<ObjectTabBarController>(stack->topViewController()) != nullptr; },
          30s));
    }
    const auto editor = std::dynamic_pointer_cast<ObjectTabBarController>(stack->topViewController());
    editor->tabButtons().at(ObjectTabBarController::activatorsTab)->click();
    drainMainQueue();
    const auto tab = std::static_pointer_cast<ActivatorsListViewController>(
        editor->viewControllers().at(ObjectTabBarController::activatorsTab));
    const auto& buttons = tab->headerView()->dataSource();
    const auto found = std::find_if(buttons.begin(), buttons.end(), [action](const HeaderView::HeaderButton& button) {
      return button.identifier == ActivatorListModel::identifier(action);
    });
    ASSERT_NE(found, buttons.end());
    tab->headerView()->selectItem(static_cast<int>(found - buttons.begin()));
    drainMainQueue();
  }
  void answerQrMenu(const QString& title) {
    ASSERT_NO_FATAL_FAILURE(pressInActivatorsTab("LAMP", ActivatorListModel::HeaderAction::showQrMenu));
    QDialog* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = visibleDialog(window())) != nullptr; }));
    press(menu, title);
  }
  // The picture of the QR-code page that the admin web host shows at the path of the address.
  QImage qrCodeOnPage(const QUrl& address) {
    QUrl onStandIn(QString("http://127.0.0.1:%1").arg(server.port()));
    onStandIn.setPath(address.path());
    onStandIn.setQuery(address.query(QUrl::FullyEncoded), QUrl::StrictMode);
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    const std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(onStandIn)));
    if (!waitUntil([&] { return reply->isFinished(); }) || reply->error() != QNetworkReply::NoError) return {};
    const QString page = QString::fromUtf8(reply->readAll());
    const QString marker = "src=\"data:image/gif;base64,";
    const qsizetype start = page.indexOf(marker);
    if (start < 0) return {};
    const qsizetype end = page.indexOf('"', start + marker.size());
    return QImage::fromData(QByteArray::fromBase64(page.mid(start + marker.size(), end - start - marker.size()).toLatin1()));
  }
  // Ada copies the lamp's link from its QR-code menu and opens its QR-code page; the page's code, held before the
  // camera, is scanned from the home's scan button.
  void scanTheLinkTheMenuCopies() {
    ASSERT_NO_FATAL_FAILURE(signInWithOwnObjects());
    const auto opener = std::make_shared<RecordingUrlOpener>();
    SharedInstance<UrlOpener>::replace(opener);
    ASSERT_NO_FATAL_FAILURE(openOwnObjects());
    ASSERT_NO_FATAL_FAILURE(answerQrMenu(localizedString("copyObjectLink", "ObjectDataView")));
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_EQ(copied, adminHost + "/play/?LAMP");
    ASSERT_NO_FATAL_FAILURE(answerQrMenu(localizedString("showObjectQrCode", "ObjectDataView")));
    ASSERT_FALSE(opener->opened.isEmpty());
    EXPECT_EQ(opener->opened.last().toString(), adminHost + "/qrcode?LAMP");
    const QImage code = qrCodeOnPage(opener->opened.last());
    ASSERT_FALSE(code.isNull()) << server.errorOutput().right(2000).toStdString();
    const auto read = CodeReader().read(code);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read.front().text, copied) << "the page shows the link the menu copies";
    QImage card(720, 1280, QImage::Format_RGB32);
    card.fill(Qt::white);
    QPainter(&card).drawImage(QRect(110, 390, 500, 500), code);
    ASSERT_TRUE(card.save(cardPath()));

    ASSERT_NO_FATAL_FAILURE(closeOwnObjects());
    ASSERT_TRUE(waitUntil([&] { return home().scanButton()->isEnabled(); }));
    home().scanButton()->click();
    EXPECT_TRUE(waitUntil([&] { return home().objectData() && home().objectData()->objectId() == "LAMP"; }, 30s))
        << "the home shows " << (home().objectData() ? home().objectData()->objectId().toStdString() : "nothing");
  }

  const QString adminHost = QString("http://127.0.0.1:%1").arg(server.port());
  ScopedEnvironment linkEnvironment{{"GUIDE_ADMIN_WEB_HOST", adminHost}, {"GUIDE_CAMERA_SOURCE", blankCard()}};
};


}  // namespace

// The home's children row made the local copies of the lamp and the bell before Ada took them as hers: the own
// objects list them all the same, as the copies it makes itself.
TEST_F(AuthorsOwnObjectsTest, ObjectsWhoseCopiesTheHomeMadeFirstAreListedAsTheAuthors) {
  ASSERT_TRUE(waitUntil([] { return localObject("LAMP") && localObject("BELL"); }, 30s)) << "the hall's children row";
  for (const char* objectId : {"LAMP", "BELL"})
    ASSERT_FALSE(localObject(objectId)->lastAccessTime()) << objectId << " was never opened";
  ASSERT_NO_FATAL_FAILURE(signInWithOwnObjects());
  ASSERT_NO_FATAL_FAILURE(openOwnObjects());
  EXPECT_TRUE(rows().contains("LAMP") && rows().contains("BELL")) << rows().join(", ").toStdString();
}

// Merging the bell into the older lamp, then publishing both: the stand-in keeps the lamp with the bell's picture and
// beacon beside its own place and code, so that visitors still meet the bell's content where they met it before.
TEST_F(AuthorsOwnObjectsTest, AMergePublishedKeepsTheActivatorsOfTheObjectThatGoesOnTheServer) {
  ASSERT_NO_FATAL_FAILURE(signInWithOwnObjects());
  ASSERT_NO_FATAL_FAILURE(openOwnObjects());
  ASSERT_TRUE(rows().contains("LAMP") && rows().contains("BELL")) << rows().join(", ").toStdString();
  // The lists of Ada's objects bring the bell's trained picture as well.
  ASSERT_TRUE(waitUntil([] { return QFile::exists(*ActivatorData::sightImageURL("BELL-SIGHT")); }, 15s));
  ASSERT_NO_FATAL_FAILURE(mergeLampAndBell());
  ASSERT_TRUE(localObject("BELL")->isToBeDeleted()) << "the later object goes";
  EXPECT_EQ(localObject("LAMP")->activators().size(), 4u);

  ASSERT_NO_FATAL_FAILURE(swipeAction(list(), "BELL", 80, "Publish"));
  ASSERT_NO_FATAL_FAILURE(publishedWith("The bell hangs beside the lamp now"));
  ASSERT_NO_FATAL_FAILURE(publishLamp("The lamp and the bell are one piece"));

  EXPECT_TRUE(server.content("BELL").first.isEmpty()) << "the stand-in no longer holds the bell";
  const auto [lamp, files] = server.content("LAMP");
  std::multiset<QString> kinds;
  QString sightId;
  for (const auto& activator : lamp["activators"].toObject()) {
    const QJsonObject tags = activator.toObject()["tags"].toObject();
    if (tags.contains("ObjectCoords")) kinds.insert("place");
    if (tags["ForeignCode"].toString() == "ART-WALK-LAMP") kinds.insert("code");
    if (tags["BeaconId"].toString() == "7") kinds.insert("beacon");
    if (tags["ActivatorType"].toString() == "sight") {
      kinds.insert("picture");
      sightId = activator.toObject()["activatorId"].toString();
    }
  }
  EXPECT_EQ(kinds, (std::multiset<QString>{"place", "code", "picture", "beacon"}))
      << QJsonDocument(lamp).toJson().toStdString() << server.errorOutput().right(3000).toStdString();
  EXPECT_TRUE(files["sightImages"].toArray().contains(sightId)) << "the bell's trained picture came along";
}

// A clone of the published bell, swiped from its row, is a new object with the bell's trained picture and beacon under
// ids of its own, the picture's file with it.
TEST_F(AuthorsOwnObjectsTest, AClonedPublishedObjectTakesItsActivators) {
  ASSERT_NO_FATAL_FAILURE(signInWithOwnObjects());
  ASSERT_NO_FATAL_FAILURE(openOwnObjects());
  ASSERT_NO_FATAL_FAILURE(cloneTheBell());
  const auto clone = ownObjects->objectData();
  ASSERT_TRUE(clone);
  ASSERT_NE(clone->objectId(), "BELL");
  std::set<QString> kinds;
  for (const auto& [activatorId, activator] : clone->activators()) {
    ASSERT_TRUE(activator);
    EXPECT_FALSE(activatorId.startsWith("BELL-")) << "under an id of its own";
    const QString kind = activator->tagValue(ActivatorData::activatorTypeKey).value_or(QString());
    kinds.insert(kind);
    if (kind == "sight") {
      EXPECT_TRUE(QFile::exists(*ActivatorData::sightImageURL(activatorId)));
    }
  }
  EXPECT_EQ(kinds, (std::set<QString>{"sight", "location"}));
}

// With the lamp and the bell selected, a search for the lamp hides the bell's row: the header counts and offers what
// the rows shown selected allow (Edit, for the one object), and Remove marks the lamp alone.
TEST_F(AuthorsOwnObjectsTest, HeaderActionsReachOnlyTheRowsShownSelected) {
  ASSERT_NO_FATAL_FAILURE(signInWithOwnObjects());
  ASSERT_NO_FATAL_FAILURE(openOwnObjects());
  pressBarButton("Select");
  ASSERT_NO_FATAL_FAILURE(tapRowOf("LAMP"));
  ASSERT_NO_FATAL_FAILURE(tapRowOf("BELL"));
  EXPECT_FALSE(headerIdentifiers().contains("edit")) << "Edit opens one object";
  EXPECT_EQ(selectionCount(), "2 selected");
  Screenshots::saveAtPhoneSizes(window(), "OwnObjects", "selection-count");

  pressBarButton("Search");
  QTest::keyClicks(ownObjects->searchField(), "lamp");
  drainMainQueue();
  ASSERT_EQ(rows(), QStringList{"LAMP"});
  EXPECT_TRUE(headerIdentifiers().contains("edit"));
  EXPECT_FALSE(headerIdentifiers().contains("merge"));
  EXPECT_EQ(selectionCount(), "1 selected");
  ASSERT_NO_FATAL_FAILURE(tapHeader("remove"));
  QDialog* confirmation = visibleDialog(window());
  ASSERT_NE(confirmation, nullptr);
  press(confirmation, "OK");
  EXPECT_TRUE(localObject("LAMP")->isToBeDeleted());
  EXPECT_FALSE(localObject("BELL")->isToBeDeleted()) << "the hidden bell is left alone";
}

// Ada invites to the art walk from its group row: what is no address keeps OK disabled and says why, and an address
// typed with blanks around it goes out without them.
TEST_F(AuthorsOwnObjectsTest, AnInvitationGoesOnlyToAnAddress) {
  ASSERT_NO_FATAL_FAILURE(signIn(window(), home(), "ada@example.org", "password", false));
  server.send({{"recordPayloads", true}});
  const auto settings = openSettings(home(), 1);
  ASSERT_TRUE(settings);
  const auto general = std::dynamic_pointer_cast<GeneralSettingsViewController>(settings->selectedViewController());
  ASSERT_TRUE(general);
  ASSERT_TRUE(waitUntil([&] {
    return general->subscribedGroupIds().contains("GROUP-A") && (*WorldServerData::shared()->groups())["GROUP-A"];
  }, 15s)) << "the art walk's row, once its group has come";
  const int artRow = 1 + static_cast<int>(general->subscribedGroupIds().indexOf("GROUP-A"));
  TableView& table = *general->tableView();
  UserGestures::swipeRow(table, {static_cast<int>(GeneralSettingsViewController::Section::userProfile), artRow}, 80);
  ASSERT_EQ(table.actionsView()->buttons().size(), 1u);
  QTest::mouseClick(table.actionsView()->buttons().front(), Qt::LeftButton);
  drainMainQueue();
  QDialog* invite = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (invite = visibleDialog(window())) != nullptr; }));
  const auto fields = invite->findChildren<QLineEdit*>();
  ASSERT_EQ(fields.size(), 2);
  QPushButton* ok = nullptr;
  for (auto* button : invite->findChildren<QPushButton*>()) {
    if (button->text() == "OK") ok = button;
  }
  ASSERT_NE(ok, nullptr);
  const auto typeInvitation = [&](const QString& address, const QString& reason) {
    fields[0]->clear();
    QTest::keyClicks(fields[0], address);
    fields[1]->clear();
    QTest::keyClicks(fields[1], reason);
    drainMainQueue();
  };
  struct Case {
    QString address;
    QString reason;
    QString shownWhy;
  };
  const QString guides = "She guides tours";
  const QString domainWithDot = "An address has a domain with a dot after the @, as in example.org";
  const std::vector<Case> refused{
      {"grace.example.org", guides, "An address has an @, as in name@example.org"},
      {"grace@", guides, domainWithDot},
      {"grace@example", guides, domainWithDot},
      {"grace@example.", guides, domainWithDot},
      {"@example.org", guides, "An address has a name before the @"},
      {"grace@@example.org", guides, "An address has one @ only"},
      {"grace hopper@example.org", guides, "An address has no blanks"},
      {"grace@example.org", "why", "Say why you invite them in five characters or more"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE((c.address + " / " + c.reason).toStdString());
    typeInvitation(c.address, c.reason);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(shownTexts(invite).contains(c.shownWhy)) << shownTexts(invite).join(" | ").toStdString();
    if (&c == &refused.front()) Screenshots::saveAtPhoneSizes(window(), "GeneralSettings", "invite-no-address");
    QTest::mouseClick(ok, Qt::LeftButton);
    drainMainQueue();
    ASSERT_EQ(visibleDialog(window()), invite) << "the alert stays";
  }
  typeInvitation(" grace@example.org ", guides);
  EXPECT_TRUE(ok->isEnabled());
  EXPECT_EQ(shownTexts(invite), QStringList{"Invite someone to the group"}) << "nothing holds the invitation back";
  QTest::mouseClick(ok, Qt::LeftButton);
  drainMainQueue();
  QDialog* sent = nullptr;
  ASSERT_TRUE(waitUntil([&] {
    sent = visibleDialog(window());
    return sent && sent != invite;
  }, 15s));
  EXPECT_TRUE(shownTexts(sent).contains("The invitation was sent"));
  QList<QJsonObject> payloads;
  for (const QString& line : server.errorOutput().split('\n')) {
    if (line.startsWith("Payload of inviteToGroup: "))
      payloads << QJsonDocument::fromJson(line.mid(QString("Payload of inviteToGroup: ").size()).toUtf8()).object();
  }
  ASSERT_EQ(payloads.size(), 1) << "only the address went out";
  EXPECT_EQ(payloads.front()["email"].toString(), "grace@example.org");
  EXPECT_EQ(payloads.front()["groupId"].toString(), "GROUP-A");
}

// Ada types her address as it comes to her hands: the stand-in takes it whatever the case of its letters, as mail
// providers do, and the guide sends its domain in lower case, keeping the mailbox as typed.
TEST_F(AuthorsOwnObjectsTest, AnAddressSignsInWhateverTheCaseOfItsLetters) {
  server.send({{"recordPayloads", true}});
  for (const char* typed : {"Ada@example.org", "ada@Example.ORG"}) {
    SCOPED_TRACE(typed);
    ASSERT_NO_FATAL_FAILURE(signIn(window(), home(), typed, "password", false));
    EXPECT_EQ(SettingsManager::shared()->userData()->email(), "ada@example.org") << "as the server holds it";
    ASSERT_NO_FATAL_FAILURE(signOut(window(), home()));
  }
  QStringList sent;
  for (const auto& payload : payloadsOf("userLogin")) sent << payload["email"].toString();
  EXPECT_EQ(sent, (QStringList{"Ada@example.org", "ada@example.org"}));
}

// The answers of the account flows may come seconds after the request, when the server is slow or cannot be reached:
// Ada has gone back to the home meanwhile, and is told there all the same that it did not work.
TEST_F(AuthorsOwnObjectsTest, AFailedAccountRequestIsToldOverTheHomeTheUserWentBackTo) {
  struct Case {
    const char* name;
    // Sets the request going from the general settings; the dialog it confirms is answered after it.
    std::function<void(GeneralSettingsViewController&)> start;
    QString event;
    // Dropped without an answer when empty: the request fails once its wait is over.
    QJsonArray answer;
    QString told;
  };
  const auto typeInto = [&](const QStringList& texts) {
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleDialog(window())) != nullptr; }));
    const auto fields = dialog->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), texts.size());
    for (int index = 0; index < texts.size(); ++index) QTest::keyClicks(fields[index], texts[index]);
    press(dialog, "OK");
  };
  const auto confirm = [&] {
    QDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (dialog = visibleDialog(window())) != nullptr; }));
    press(dialog, "OK");
  };
  const auto tapUserRow = [](GeneralSettingsViewController& general) {
    const int userSection = static_cast<int>(GeneralSettingsViewController::Section::userProfile);
    UserGestures::tapRow(*general.tableView(), {userSection, 0});
  };
  const auto swipeArtWalk = [&](GeneralSettingsViewController& general, int dx) {
    TableView& table = *general.tableView();
    UserGestures::swipeRow(table, artWalkRow(general), dx);
    ASSERT_EQ(table.actionsView()->buttons().size(), 1u);
    QTest::mouseClick(table.actionsView()->buttons().front(), Qt::LeftButton);
    drainMainQueue();
  };
  const std::vector<Case> cases{
      {"sign-in",
       [&](GeneralSettingsViewController& general) {
         tapUserRow(general);
         typeInto({"ada@example.org", "password"});
       },
       "userLogin", {}, localizedString("loginErrorAlertLabel", "Settings")},
      {"invitation",
       [&](GeneralSettingsViewController& general) {
         ASSERT_NO_FATAL_FAILURE(swipeArtWalk(general, 80));
         typeInto({"grace@example.org", "She guides tours"});
       },
       "inviteToGroup", {}, localizedString("inviteToGroupFailedLabel", "Settings")},
      {"leaving the group",
       [&](GeneralSettingsViewController& general) {
         ASSERT_NO_FATAL_FAILURE(swipeArtWalk(general, -80));
         confirm();
       },
       "leaveGroup", {}, localizedString("leaveGroupFailedLabel", "Settings")},
      {"sign-out",
       [&](GeneralSettingsViewController& general) {
         tapUserRow(general);
         confirm();
       },
       "userLogout", QJsonArray{QJsonObject{{"response", "Failed"}, {"message", "The server is busy"}}},
       localizedString("serverMessage", "SyncFlagState")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.event != "userLogin" && !SettingsManager::shared()->userData()->userId()) {
      ASSERT_NO_FATAL_FAILURE(signIn(window(), home(), "ada@example.org", "password", false));
    }
    if (c.answer.isEmpty()) {
      server.send({{"set", QJsonObject{{"dropAcks", QJsonArray{c.event}}}}});
    } else {
      server.send({{"set", QJsonObject{{"ackDelayMs", 1500}}}});
      server.send({{"forceAnswer", QJsonObject{{c.event, c.answer}}}});
    }
    const auto general = openGeneralSettings();
    ASSERT_TRUE(general);
    ASSERT_NO_FATAL_FAILURE(c.start(*general));
    ASSERT_EQ(visibleDialog(window()), nullptr) << "the request is on its way";
    ASSERT_NO_FATAL_FAILURE(backHome(home()));
    // What the server said comes in an alert of its own, which is closed unread.
    QStringList seen;
    EXPECT_TRUE(waitUntil([&] {
      QDialog* shown = visibleDialog(window());
      if (!shown) return false;
      if (shownTexts(shown).contains(c.told)) return true;
      seen << shownTexts(shown);
      press(shown, "OK");
      return false;
    }, 15s)) << "told instead: " << seen.join(" | ").toStdString();
    EXPECT_EQ(topScreen(home()).get(), &home());
    while (QDialog* told = visibleDialog(window())) press(told, "OK");
    server.send({{"set", QJsonObject{{"dropAcks", QJsonArray{}}, {"ackDelayMs", 0}}}});
    server.send({{"forceAnswer", QJsonObject{{c.event, QJsonValue()}}}});
  }
}

// The object's link, as the QR-code menu copies it and its QR-code page on the stand-in shows it, opens the object when
// it is scanned from the home's scan button.
TEST_F(ObjectLinksTest, TheLinkTheQrMenuCopiesOpensItsObjectWhenScanned) {
  ASSERT_NO_FATAL_FAILURE(scanTheLinkTheMenuCopies());
}

// On one computer Ada starts an object (a clone of the bell) and marks her lamp for removal, publishes neither and
// signs out. Ben, who may edit the art walk, signs in: her unpublished work is not among his own objects, he has no
// right on it, and nothing of it goes out while he is signed in. Signed in again, Ada finds both, and publishes them.
TEST_F(AuthorsOwnObjectsTest, OneUsersUnpublishedWorkWaitsUnseenForItsAuthorToSignInAgain) {
  ASSERT_NO_FATAL_FAILURE(signInWithOwnObjects());
  ASSERT_NO_FATAL_FAILURE(openOwnObjects());
  ASSERT_NO_FATAL_FAILURE(cloneTheBell());
  const QString cloneId = ownObjects->objectData()->objectId();
  stack->navigationBar()->backButton()->click();
  drainMainQueue();
  ASSERT_NO_FATAL_FAILURE(swipeAction(list(), "LAMP", -80, "Remove"));
  if (QDialog* confirmation = visibleDialog(window())) press(confirmation, "OK");
  ASSERT_TRUE(localObject("LAMP")->isToBeDeleted());
  ASSERT_TRUE(rows().contains(cloneId) && rows().contains("LAMP"));
  ASSERT_NO_FATAL_FAILURE(closeOwnObjects());
  ASSERT_NO_FATAL_FAILURE(signOut(window(), home()));

  server.send({{"recordPayloads", true}});
  ASSERT_NO_FATAL_FAILURE(signIn(window(), home(), "ben@example.org", "benjamin", false));
  ASSERT_NO_FATAL_FAILURE(openOwnObjects());
  EXPECT_FALSE(rows().contains(cloneId)) << rows().join(", ").toStdString();
  EXPECT_FALSE(rows().contains("LAMP")) << rows().join(", ").toStdString();
  for (const QString& objectId : {cloneId, QString("LAMP")}) {
    const auto rights = localObject(objectId)->currentUserRights();
    EXPECT_FALSE(rights->canEdit() || rights->canExtend() || rights->canRemove()) << objectId.toStdString();
  }
  // Whatever asks to publish it while Ben is signed in sends nothing.
  EXPECT_EQ(ServerCommunicationManager::shared()->commitChanges({localObject(cloneId), localObject("LAMP")}, "Ben's"),
            ServerCommunicationManager::CommitResult::failed);
  drainMainQueue();
  EXPECT_TRUE(payloadsOf("addNew").isEmpty() && payloadsOf("remove").isEmpty());
  ASSERT_NO_FATAL_FAILURE(closeOwnObjects());
  ASSERT_NO_FATAL_FAILURE(signOut(window(), home()));

  ASSERT_NO_FATAL_FAILURE(signIn(window(), home(), "ada@example.org", "password", false));
  ASSERT_NO_FATAL_FAILURE(openOwnObjects());
  EXPECT_TRUE(rows().contains(cloneId) && rows().contains("LAMP")) << rows().join(", ").toStdString();
  EXPECT_TRUE(localObject("LAMP")->isToBeDeleted()) << "her change is there as she left it";
  ASSERT_NO_FATAL_FAILURE(swipeAction(list(), cloneId, 80, "Publish"));
  ASSERT_NO_FATAL_FAILURE(publishedWith("A bell for the bridge"));
  EXPECT_FALSE(server.content(cloneId).first.isEmpty()) << server.errorOutput().right(2000).toStdString();
}

// On one computer Ada rewrites the hall's title and adds a welcome to it, publishes neither and signs out. The home,
// on the hall, shows it as the server holds it to whoever is signed in then, nobody or Ben: her title is not there, nor
// is her welcome the text the player speaks. Signed in again, Ada finds her draft on the home as she left it.
TEST_F(AuthorsOwnObjectsTest, AnotherAuthorsDraftIsNotShownOnTheHome) {
  const QString draftTitle = QStringLiteral("Entrance hall, as Ada rewrites it");
  ASSERT_NO_FATAL_FAILURE(signIn(window(), home(), "ada@example.org", "password", false));
  const auto hall = localObject("HALL");
  ASSERT_TRUE(hall);
  hall->setTagValue("Description", draftTitle);
  const auto welcome = MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, std::nullopt, std::nullopt);
  welcome->setTagValue("Language", QStringLiteral("en"));
  hall->mediaContainer()->addMediaEntry(welcome);
  ASSERT_EQ(hall->authorId(), adaId);
  const auto shown = [&] { return ShownText::inSight(*home().view()).join(" | "); };
  const auto mainSpeak = [&] { return home().dataSource()->previewDataModel()->selectedMainSpeakId(); };
  ASSERT_TRUE(waitUntil([&] { return shown().contains(draftTitle); })) << shown().toStdString();

  struct Step {
    const char* who;
    std::function<void()> signIn;
    bool showsDraft;
  };
  const std::vector<Step> steps{
      {"nobody", [&] { signOut(window(), home()); }, false},
      {"Ben", [&] { signIn(window(), home(), "ben@example.org", "benjamin", false); }, false},
      {"Ada again",
       [&] {
         signOut(window(), home());
         signIn(window(), home(), "ada@example.org", "password", false);
       },
       true},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.who);
    ASSERT_NO_FATAL_FAILURE(step.signIn());
    ASSERT_TRUE(waitUntil([&] { return shown().contains(step.showsDraft ? draftTitle : QString("Entrance hall")); }))
        << shown().toStdString();
    EXPECT_EQ(shown().contains(draftTitle), step.showsDraft) << shown().toStdString();
    EXPECT_EQ(mainSpeak() == welcome->mediaId(), step.showsDraft) << "the welcome is what the player speaks";
    EXPECT_EQ(localObject("HALL")->tagValue("Description"), draftTitle) << "the draft stays on the device";
  }
}

// On the weak link Ada merges the bell into the lamp, and clones the bell, before the bell's trained picture has
// come: both wait, saying so, and fetch the picture first; nothing is copied and the bell stays. Once the picture is
// here, the same merge goes through and, published, the stand-in holds the picture in the lamp: the bell's removal
// never went out while the lamp lacked what it took over.
TEST_F(AuthorsOwnObjectsOnAWeakLinkTest, AMergeOrCloneWaitsForThePictureThatHasNotComeYet) {
  ASSERT_NO_FATAL_FAILURE(signInWithOwnObjects());
  ASSERT_NO_FATAL_FAILURE(openOwnObjects());
  ASSERT_TRUE(waitUntil([&] { return rows().contains("LAMP") && rows().contains("BELL"); }, 15s));
  ASSERT_TRUE(offersClone("BELL"));
  const QString picture = *ActivatorData::sightImageURL("BELL-SIGHT");
  ASSERT_FALSE(QFile::exists(picture)) << "the weak link holds the picture back";
  const QString bell = "“Bronze bell”";

  ASSERT_NO_FATAL_FAILURE(swipeAction(list(), "BELL", 80, "Clone"));
  EXPECT_EQ(noticeAnswered(), localizedString("cloneFilesMissingFormat", "ObjectDataView").arg(bell));
  EXPECT_EQ(std::dynamic_pointer_cast<ObjectTabBarController>(stack->topViewController()), nullptr)
      << "no clone opens";

  ASSERT_NO_FATAL_FAILURE(mergeLampAndBell());
  EXPECT_EQ(noticeAnswered(), localizedString("mergeFilesMissingFormat", "ObjectDataView").arg(bell));
  EXPECT_FALSE(localObject("BELL")->isToBeDeleted());
  EXPECT_TRUE(sightOf("LAMP").isEmpty()) << "nothing was copied into the lamp";

  ASSERT_TRUE(waitUntil([&] { return QFile::exists(picture); }, 90s)) << "fetched first";
  ASSERT_NO_FATAL_FAILURE(tapMerge());
  ASSERT_TRUE(localObject("BELL")->isToBeDeleted());
  const QString copiedSight = sightOf("LAMP");
  ASSERT_FALSE(copiedSight.isEmpty());
  EXPECT_TRUE(QFile::exists(*ActivatorData::sightImageURL(copiedSight)));

  ASSERT_NO_FATAL_FAILURE(swipeAction(list(), "BELL", 80, "Publish"));
  ASSERT_NO_FATAL_FAILURE(publishedWith("The bell hangs beside the lamp now"));
  ASSERT_NO_FATAL_FAILURE(publishLamp("The lamp and the bell are one piece"));
  EXPECT_TRUE(server.content("BELL").first.isEmpty());
  EXPECT_TRUE(server.content("LAMP").second["sightImages"].toArray().contains(copiedSight))
      << server.errorOutput().right(3000).toStdString();
}

// The fountain's recording and text are still on their way when Ada merges it with the older bench: the notice says
// so. Once both have come, the same merge, tapped again, folds the fountain into the bench, its code and its recording
// with their files.
TEST_F(AuthorsOwnObjectsOnAWeakLinkTest, AMergeTappedAgainOnceTheFilesHaveComeMerges) {
  ASSERT_NO_FATAL_FAILURE(signInWithOwnObjects());
  ASSERT_NO_FATAL_FAILURE(openOwnObjects());
  ASSERT_TRUE(waitUntil([&] { return rows().contains("FOUNTAIN") && rows().contains("BENCH"); }, 15s));
  const QString recording = *MediaEntryData::recordingFileURL("REC-FOUNTAIN");
  const QString text = *MediaEntryData::textFileURL("TXT-FOUNTAIN");
  ASSERT_FALSE(QFile::exists(recording) || QFile::exists(text)) << "the weak link holds the files back";

  pressBarButton("Select");
  ASSERT_NO_FATAL_FAILURE(tapRowOf("FOUNTAIN"));
  ASSERT_NO_FATAL_FAILURE(tapRowOf("BENCH"));
  ASSERT_NO_FATAL_FAILURE(tapMerge());
  EXPECT_EQ(noticeAnswered(), localizedString("mergeFilesMissingFormat", "ObjectDataView").arg("“Fountain”"));
  ASSERT_TRUE(waitUntil([&] { return QFile::exists(recording) && QFile::exists(text); }, 90s)) << "fetched first";

  ASSERT_NO_FATAL_FAILURE(tapMerge());
  EXPECT_TRUE(localObject("FOUNTAIN")->isToBeDeleted()) << "the later object goes";
  EXPECT_FALSE(localObject("BENCH")->isToBeDeleted());
  std::set<QString> codes;
  for (const auto& [activatorId, activator] : localObject("BENCH")->activators()) {
    if (activator) codes.insert(activator->tagValue(ActivatorData::foreignCodeKey).value_or(QString()));
  }
  EXPECT_EQ(codes, std::set<QString>{"ART-WALK-FOUNTAIN"});
  const auto& entries = localObject("BENCH")->mediaContainer()->mediaEntryTable();
  ASSERT_EQ(entries.size(), 1u) << "the fountain's recording came along";
  const auto& copy = entries.begin()->second;
  EXPECT_EQ(FileStore::read(*copy->mediaFileURL(copy->fileId())), FileStore::read(recording));
  EXPECT_EQ(FileStore::read(*MediaEntryData::textFileURL(copy->textFileId())), QByteArray("The fountain was built in 1890."));
}

}  // namespace authors_own_objects_test
