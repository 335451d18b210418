#include "app/AppStartup.h"

#include "app/FirstStartVisitor.h"
#include "app/HomeScreens.h"
#include "app/ScopedEnvironment.h"
#include "core/Localization.h"
#include "model/MediaEntryData.h"
#include "model/UserServerData.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/RowActionsView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/RowActionsView.h"
#include "platform/ui/TableView.h"
#include "playback/MainPreviewManager.h"
#include "server/ServerCommunicationManager.h"
#include "server/ServerDataRequest.h"
#include "settings/SettingsManager.h"
#include "support/ContentServerProcess.h"
#include "support/TestSupport.h"
#include "support/UserGestures.h"
#include "support/UserGestures.h"
#include "ui/preview/PreviewViewController.h"
#include "ui/settings/GeneralSettingsViewController.h"

#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace home_against_server_test {

using namespace std::chrono_literals;

namespace {

QStringList texts(QDialog* dialog) {
  QStringList found;
  for (auto* label : dialog->findChildren<QLabel*>()) {
    if (!label->text().isEmpty()) found.append(label->text());
  }
  return found;
}

// The platform alert that shows this text once it is on screen; the alerts before it (a machine without a location
// source asks for location access) are closed unread.
QDialog* dialogShowing(QWidget& window, const QString& text, std::chrono::milliseconds limit) {
  QDialog* found = nullptr;
  waitUntil([&] {
    for (auto* dialog : window.findChildren<QDialog*>()) {
      if (!dialog->isVisible()) continue;
      if (texts(dialog).contains(text)) found = dialog;
      else dialog->reject();
    }
    return found != nullptr;
  }, limit);
  return found;
}

void press(QDialog* dialog, const QString& title) {
  for (auto* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == title) button->click();
  }
  drainMainQueue();
}

// The guide, started as main starts it on a home of its own, against two stand-ins. The production server's root
// object is "HALL"; it also holds "ROOM" and "VASE", "CLOSED-TILE" of a group it does not give out, and below the
// hall "LESSON" of the private group "CLASS", whose member is pupil@example.org. The sandbox's root object is
// "SB-HALL"; it also holds "SB-ROOM". Every public group given out is shown without asking.
class HomeAgainstServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(production.isListening()) << production.errorOutput().toStdString();
    ASSERT_TRUE(sandbox.isListening()) << sandbox.errorOutput().toStdString();
  }
  void TearDown() override {
    if (startup) quit();
  }

  void start() {
    startup.emplace(std::make_shared<AppServices>());
    startup->start();
  }
  // As the visitor ends the guide: what it keeps is saved, and the next start reads it.
  void quit() {
    HomeScreens::quit(*startup);
    startup.reset();
    SharedInstances::resetAll();
  }

  PreviewViewController& home() { return *startup->home(); }
  QString shownId() {
    const auto shown = home().objectData();
    return shown ? shown->objectId() : QStringLiteral("nothing");
  }
  // Waits until the home shows the object, accepting the terms of a first start on the way.
  bool shows(const QString& objectId) {
    return waitUntil([&] {
      visitor.answer();
      return shownId() == objectId;
    }, 30s);
  }
  // As a tap on its tile does.
  static void choose(const QString& objectId) {
    MainPreviewManager::shared()->focusChosen(
        {objectId, std::nullopt, true, true, true, QDateTime::currentDateTimeUtc()});
  }
  static std::optional<QString> focusedId() {
    const auto& focused = MainPreviewManager::shared()->focusedObjectInfo();
    return focused ? std::optional(focused->objectId) : std::nullopt;
  }
  // As the sign-in row does with what the visitor typed; true once the user's groups are known.
  static bool signIn(const QString& email, const QString& passwordHash) {
    ServerCommunicationManager::shared()->defaultDataRequest()->userLogin(
        std::nullopt, email, passwordHash,
        [](DataRequestStatus, std::optional<QString>, std::optional<QString>, std::optional<QString>) {});
    return waitUntil([] { return !SettingsManager::shared()->userData()->groupRights().empty(); }, 15s);
  }
  static void signOut() {
    ServerCommunicationManager::shared()->defaultDataRequest()->userLogout(
        [](DataRequestStatus, std::optional<QString>) {});
  }
  // The object shown last when the previous run ended, as that run left it in the home's files.
  static void leaveLastShownObject(const QString& objectId) {
    const auto settings = SettingsManager::shared();
    settings->load();
    settings->setLastShownObjectId(objectId);
    settings->save();
    SharedInstances::resetAll();
  }
  // The title of the sheet that asks a visitor who is no member whether to follow a group.
  static bool asksToFollowAGroup() {
    return waitUntil([] {
      const auto* alert = CustomAlertPresentationManager::shared()->currentAlert();
      return alert && alert->isVisible() &&
             alert->titleLabel()->text() == localizedString("subscribeGroupAlertTitle", "HomeView");
    }, 15s);
  }

  TemporaryHome temporaryHome;
  ContentServerProcess production{
      QStringList{"--content", fixturePath("home-production"), "--ping-interval-ms", "500"}};
  ContentServerProcess sandbox{QStringList{"--content", fixturePath("home-sandbox"), "--ping-interval-ms", "500"}};
  ScopedEnvironment environment{{"GUIDE_SOCKET_PORT", QString::number(production.port())},
                                {"GUIDE_SANDBOX_SOCKET_PORT", QString::number(sandbox.port())},
                                {"GUIDE_SANDBOX_ACCESS_CODE", "SANDBOX"},
                                {"GUIDE_CAMERA_SOURCE", "none"},
                                {"LANGUAGE", "en"}};
  const Animations::Disabled noAnimations;
  FirstStartVisitor visitor;
  std::optional<AppStartup> startup;
};

// The object on screen and the way back belong to the server left: the next start opens on the new server's root
// object, and the home button leads there.
TEST_F(HomeAgainstServerTest, AfterASwitchOfServerTheNextStartShowsTheNewServersRootObjectAndHomeLeadsThere) {
  start();
  ASSERT_TRUE(shows("HALL")) << shownId().toStdString();
  for (const char* objectId : {"ROOM", "VASE"}) {
    choose(objectId);
    ASSERT_TRUE(shows(objectId)) << shownId().toStdString();
  }
  ASSERT_TRUE(MainPreviewManager::shared()->canGoBack(false));

  ASSERT_TRUE(GeneralSettingsViewController::applySandboxCode(false, "SANDBOX"));
  ASSERT_TRUE(waitUntil([] {
    return SettingsManager::shared()->isSandboxModeEnabled() &&
           ServerCommunicationManager::shared()->connectionApproved();
  }, 15s));
  EXPECT_FALSE(MainPreviewManager::shared()->canGoBack(false)) << "the way back leads to the server left";
  quit();

  start();
  ASSERT_TRUE(shows("SB-HALL")) << shownId().toStdString() << ", waiting for "
                                << focusedId().value_or("nothing").toStdString();
  EXPECT_FALSE(home().homeButton()->isEnabled()) << "the home is shown";
  choose("SB-ROOM");
  ASSERT_TRUE(shows("SB-ROOM")) << shownId().toStdString();
  ASSERT_TRUE(waitUntil([&] { return home().homeButton()->isEnabled(); }));
  home().homeButton()->click();
  EXPECT_TRUE(shows("SB-HALL")) << shownId().toStdString();
}

// The visitor, in the map room, chooses an object that will not come in this run: the visitor is told, and the home
// button leads home. One that waits for a link that is down keeps waiting, and keeps the home button from leaving it.
TEST_F(HomeAgainstServerTest, AChosenObjectThatCannotComeIsToldAndLetsTheHomeButtonGoOneBehindALinkDownWaits) {
  struct Case {
    const char* name;
    QString objectId;
    std::function<void()> before;
    bool waits;
  };
  const std::vector<Case> cases{
      {"the server does not hold it", "GONE", [] {}, false},
      {"its group is not given out", "CLOSED-TILE", [] {}, false},
      {"its answer cannot be read",
       "MANGLED",
       [this] {
         const QJsonObject cutShort{{"response", "Ok"}, {"revision", 1}, {"data", "{\"objectId\": \"MANGLED\""}};
         production.send({{"forceAnswer", QJsonObject{{"objectData", QJsonArray{cutShort}}}}});
       },
       false},
      {"the link is down",
       "ELSEWHERE",
       [this] {
         production.send({{"set", QJsonObject{{"refuseHandshake", true}}}});
         production.send({{"disconnectAll", true}});
         ASSERT_TRUE(waitUntil([] { return !ServerCommunicationManager::shared()->connectionApproved(); }));
       },
       true},
  };
  start();
  ASSERT_TRUE(shows("HALL")) << shownId().toStdString();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    choose("ROOM");
    ASSERT_TRUE(shows("ROOM")) << shownId().toStdString();
    c.before();
    choose(c.objectId);
    const bool dropped = waitUntil([] { return !focusedId(); }, c.waits ? 3s : 15s);
    EXPECT_EQ(dropped, !c.waits) << "waiting for " << focusedId().value_or("nothing").toStdString();
    QDialog* told = dialogShowing(startup->window(), "This content cannot be played.", c.waits ? 1s : 5s);
    EXPECT_EQ(told != nullptr, !c.waits);
    if (told) {
      EXPECT_EQ(texts(told).value(0), "Attention");
      press(told, "OK");
    }
    home().homeButton()->click();
    EXPECT_TRUE(shows(c.waits ? "ROOM" : "HALL")) << shownId().toStdString();
    EXPECT_EQ(focusedId(), c.waits ? std::optional(c.objectId) : std::nullopt);
  }
}

// A pupil of the private class sees its lesson below the hall: the class counts as switched on for its member, so the
// lesson is shown when chosen, and its text comes with it. Switched off in the playing filter it is not;
// once the pupil signs out, the visitor is asked about the class as anybody is.
TEST_F(HomeAgainstServerTest, AMemberOfAPrivateGroupSeesItsObjectsUntilSwitchingItOffOrSigningOut) {
  start();
  ASSERT_TRUE(shows("HALL")) << shownId().toStdString();
  ASSERT_TRUE(signIn("pupil@example.org", "84b7416ca865741d7e85f645b9032ce2"));
  choose("LESSON");
  ASSERT_TRUE(shows("LESSON")) << shownId().toStdString() << ", waiting for "
                               << focusedId().value_or("nothing").toStdString();
  EXPECT_TRUE(waitUntil([] { return QFile::exists(*MediaEntryData::textFileURL("LESSON-TEXT")); }, 15s))
      << "its text is fetched with it";

  const auto filter = SettingsManager::shared()->playingFilter();
  filter->setGroupEnabled("CLASS", false);
  choose("HALL");
  ASSERT_TRUE(shows("HALL")) << shownId().toStdString();
  choose("LESSON");
  EXPECT_TRUE(waitUntil([] { return !focusedId(); }, 15s)) << "switched off, the class's lesson is not shown";
  EXPECT_EQ(shownId(), "HALL");

  filter->setGroupEnabled("CLASS", true);
  EXPECT_TRUE(filter->ownGroupIds().empty()) << "on is what a member's group is anyway";
  signOut();
  choose("LESSON");
  EXPECT_TRUE(asksToFollowAGroup()) << "signed out, the class is the visitor's to choose";
  EXPECT_EQ(shownId(), "HALL");
}

// The object the previous run showed last cannot come at this start: the server no longer holds it, or no longer
// gives out its group. The home shows the server's root object, as a start without a last object does.
TEST_F(HomeAgainstServerTest, AStartWhoseLastObjectCannotComeShowsTheRootObject) {
  for (const char* lastObjectId : {"GONE", "CLOSED-TILE"}) {
    SCOPED_TRACE(lastObjectId);
    leaveLastShownObject(lastObjectId);
    start();
    EXPECT_TRUE(shows("HALL")) << shownId().toStdString() << ", waiting for "
                               << focusedId().value_or("nothing").toStdString();
    EXPECT_FALSE(home().homeButton()->isEnabled()) << "the home is shown";
    quit();
  }
}

// A run that had the access code left the sandbox mode stored; this one has none. The server row's swipe action still
// leads back to the production server, asking for no code, and the home shows the production server's content. The
// way in asks for the code again, and without one configured nothing opens it.
TEST_F(HomeAgainstServerTest, TheSandboxIsLeftWithoutTheAccessCodeThatOnlyEnteringItNeeds) {
  const ScopedEnvironment noCode{{"GUIDE_SANDBOX_ACCESS_CODE", ""}};
  {
    const auto settings = SettingsManager::shared();
    settings->load();
    settings->setSandboxModeEnabled(true);
    settings->save();
    SharedInstances::resetAll();
  }
  start();
  ASSERT_TRUE(shows("SB-HALL")) << shownId().toStdString();
  // The settings' general tab, the server row swiped and its action pressed: the alert that asks.
  const auto openServerSwitch = [&]() -> QDialog* {
    const auto settings = HomeScreens::openSettings(home(), 1);
    const auto general = settings ? std::dynamic_pointer_cast<GeneralSettingsViewController>(
                                        settings->selectedViewController())
                                  : nullptr;
    if (!general) return nullptr;
    TableView& table = *general->tableView();
    UserGestures::swipeRow(table, {static_cast<int>(GeneralSettingsViewController::Section::application), 1}, -80);
    if (table.actionsView()->buttons().size() != 1) return nullptr;
    QTest::mouseClick(table.actionsView()->buttons().front(), Qt::LeftButton);
    drainMainQueue();
    return dialogShowing(startup->window(), localizedString("sandboxModeAlertMessage", "Settings"), 5s);
  };
  QDialog* dialog = openServerSwitch();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->findChildren<QLineEdit*>().isEmpty()) << "no access code is asked on the way out";
  press(dialog, "OK");
  ASSERT_TRUE(waitUntil([] {
    return !SettingsManager::shared()->isSandboxModeEnabled() &&
           ServerCommunicationManager::shared()->connectionApproved();
  }, 15s));
  EXPECT_FALSE(ServerCommunicationManager::shared()->isTestServerMode()) << "the link goes to the production server";
  ASSERT_NO_FATAL_FAILURE(HomeScreens::backHome(home()));

  dialog = openServerSwitch();
  ASSERT_NE(dialog, nullptr);
  const auto fields = dialog->findChildren<QLineEdit*>();
  ASSERT_EQ(fields.size(), 1) << "the way in asks for the code";
  QTest::keyClicks(fields.front(), "SANDBOX");
  press(dialog, "OK");
  EXPECT_FALSE(SettingsManager::shared()->isSandboxModeEnabled());
}

}  // namespace

}  // namespace home_against_server_test
