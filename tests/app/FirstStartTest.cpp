#include "app/AppStartup.h"

#include "app/FirstStartVisitor.h"
#include "app/HomeScreens.h"
#include "app/ScopedEnvironment.h"
#include "app/StillSensorScript.h"
#include "core/Localization.h"
#include "model/FilterData.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/EmptyStateView.h"
#include "platform/ui/ListPicker.h"
#include "platform/ui/TableView.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "support/ContentServerProcess.h"
#include "support/TestSupport.h"
#include "ui/components/ListPickerCell.h"
#include "ui/preview/PreviewViewController.h"
#include "ui/settings/GeneralFilterDataSource.h"
#include "ui/settings/GeneralFilterTableView.h"
#include "ui/settings/PlayingFilterViewController.h"
#include "ui/settings/SettingsTabBarController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace first_start_test {

using namespace std::chrono_literals;

namespace {

QString termsTitle() { return localizedString("confirmLicenseAlertTitle", "Settings"); }
QString groupQuestionTitle() { return localizedString("subscribeGroupAlertTitle", "HomeView"); }

// A loopback port nobody listens on now, for a stand-in that comes later.
quint16 unusedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// The kit's alert with this title once it is on screen.
CustomAlertView* alertTitled(const QString& title) {
  CustomAlertView* alert = nullptr;
  waitUntil([&] {
    alert = CustomAlertPresentationManager::shared()->currentAlert();
    return alert && alert->isVisible() && alert->titleLabel()->text() == title;
  }, 30s);
  return alert && alert->titleLabel()->text() == title ? alert : nullptr;
}

QString focusedTitle() {
  const auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
  return button ? button->text() : QStringLiteral("<no button>");
}

// A fresh home against the stand-in with the demo content, as the run command starts it, but with a quick ping; the
// guide as main starts it, with a sensor script so that no question about location access comes between.
class FirstStartTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (!startup) return;
    HomeScreens::quit(*startup);
    startup.reset();
    SharedInstances::resetAll();
  }

  void startServer() {
    server.emplace(QStringList{"--port", QString::number(port), "--ping-interval-ms", "500"});
    ASSERT_TRUE(server->isListening()) << server->errorOutput().toStdString();
  }
  void startGuide() {
    startup.emplace(std::make_shared<AppServices>());
    startup->start();
  }
  PreviewViewController& home() { return *startup->home(); }
  bool showsTheMuseum() {
    const auto shown = home().objectData();
    return shown && shown->objectId() == ServerCommunicationManager::shared()->persistentData().rootObjectId;
  }
  // A key as the keyboard sends it: to the window, which hands it to whatever has the focus.
  void press(Qt::Key key) {
    QTest::keyClick(startup->window().windowHandle(), key);
    drainMainQueue();
  }

  TemporaryHome temporaryHome;
  const quint16 port = unusedPort();
  std::optional<ContentServerProcess> server;
  ScopedEnvironment environment{{"GUIDE_SOCKET_PORT", QString::number(port)},
                                {"GUIDE_CAMERA_SOURCE", "none"},
                                {"GUIDE_SENSOR_SCRIPT", stillSensorScript(temporaryHome)},
                                {"LANGUAGE", "en"}};
  const Animations::Disabled noAnimations;
  std::optional<AppStartup> startup;
};

}  // namespace

// A desktop user who has tabbed to the home's History button when the terms come: the terms take the keys. Space there
// answers the terms and opens nothing under them; Tab stays on their answer, Enter gives it, Enter at the group's
// question takes the museum on, and the focus is back on History once the questions have gone.
TEST_F(FirstStartTest, TheQuestionsOfAFirstStartTakeTheKeysAndTabAndEnterAloneReachTheMuseum) {
  for (const bool spaceFirst : {true, false}) {
    SCOPED_TRACE(spaceFirst ? "Space at the terms" : "Tab and Enter");
    TemporaryHome freshHome;
    if (!server) {
      ASSERT_NO_FATAL_FAILURE(startServer());
    }
    startGuide();
    QApplication::setActiveWindow(&startup->window());
    QToolButton* history = HomeScreens::buttonTitled(home().view(), localizedString("historyTab", "HomeView"));
    ASSERT_NE(history, nullptr);
    history->setFocus(Qt::TabFocusReason);

    ASSERT_NE(alertTitled(termsTitle()), nullptr);
    EXPECT_EQ(focusedTitle(), "OK") << "the terms' answer has the focus";
    if (spaceFirst) {
      press(Qt::Key_Space);
      EXPECT_FALSE(home().presentedViewController()) << "the History stays shut under the terms";
      EXPECT_TRUE(SettingsManager::shared()->confirmedLicenseVersion().has_value()) << "Space gave the focused answer";
    } else {
      for (int tab = 0; tab < 3; ++tab) press(Qt::Key_Tab);
      EXPECT_EQ(focusedTitle(), "OK") << "Tab goes round the terms' one answer";
      press(Qt::Key_Return);
    }

    ASSERT_NE(alertTitled(groupQuestionTitle()), nullptr);
    EXPECT_EQ(focusedTitle(), localizedString("groupEnabled", "HomeView")) << "taking the museum on is the default";
    press(Qt::Key_Tab);
    EXPECT_EQ(focusedTitle(), localizedString("groupDisabled", "HomeView"));
    press(Qt::Key_Backtab);
    press(Qt::Key_Enter);
    EXPECT_TRUE(waitUntil([&] { return showsTheMuseum(); }, 30s));
    EXPECT_FALSE(home().presentedViewController());
    EXPECT_EQ(QApplication::focusWidget(), history) << "the focus is back where it was";

    HomeScreens::quit(*startup);
    startup.reset();
    SharedInstances::resetAll();
  }
}

// "Off" at the museum's first question hides all of the museum; the playing filter still lists it, switched off, and
// switching it on there brings the museum back (its question comes once more, the group still being unconfirmed).
TEST_F(FirstStartTest, AGroupAnsweredOffAtItsQuestionCanBeSwitchedOnAgainInThePlayingFilter) {
  ASSERT_NO_FATAL_FAILURE(startServer());
  startGuide();
  FirstStartVisitor visitor;
  ASSERT_TRUE(waitUntil([&] {
    visitor.answer();
    return visitor.answered().count("ok") > 0;
  }, 30s));
  CustomAlertView* question = alertTitled(groupQuestionTitle());
  ASSERT_NE(question, nullptr);
  const QString off = localizedString("groupDisabled", "HomeView");
  for (auto* cell : question->findChildren<ActionableView*>()) {
    if (cell->actionButton()->text() == off) cell->actionButton()->click();
  }
  ASSERT_TRUE(waitUntil([] { return !CustomAlertPresentationManager::shared()->currentAlert(); }));
  EXPECT_FALSE(showsTheMuseum());

  const auto settings = HomeScreens::openSettings(home(), 0);
  ASSERT_TRUE(settings);
  const auto playing = std::dynamic_pointer_cast<PlayingFilterViewController>(settings->selectedViewController());
  ASSERT_TRUE(playing);
  const auto& source = *playing->tableDataSource();
  const auto& groups = source.allContentFlags();
  const auto museum = std::find_if(groups.begin(), groups.end(),
                                   [](const auto& group) { return group.description == "City Museum guide"; });
  ASSERT_NE(museum, groups.end()) << "the museum's group is listed";
  EXPECT_EQ(museum->presetId, QString()) << "switched off";
  const auto& sections = source.displayedSections();
  const int content = static_cast<int>(std::find(sections.begin(), sections.end(), FilterData::FilterType::contentFlags) -
                                       sections.begin());
  const int pickerRow = 2 * static_cast<int>(museum - groups.begin()) + 1;
  TableView& table = *playing->tableView();
  table.scrollToRow({content, pickerRow});
  table.layoutRows();
  auto* picker = dynamic_cast<ListPickerCell*>(table.cellForRow({content, pickerRow}));
  ASSERT_NE(picker, nullptr);
  QTest::mouseClick(picker, Qt::LeftButton);
  ASSERT_TRUE(picker->picker()->isVisible());
  picker->picker()->selectRow(1);
  QTest::mouseClick(picker->picker()->doneButton(), Qt::LeftButton);
  drainMainQueue();
  HomeScreens::backHome(home());

  home().homeButton()->click();
  EXPECT_TRUE(waitUntil([&] {
    if (auto* again = CustomAlertPresentationManager::shared()->currentAlert(); again && again->isVisible()) {
      for (auto* cell : again->findChildren<ActionableView*>()) {
        if (cell->actionButton()->text() == localizedString("groupEnabled", "HomeView")) cell->actionButton()->click();
      }
    }
    return showsTheMuseum();
  }, 30s));
}

// A first start while the server cannot be reached: the home says so instead of bidding the visitor scan, and lets it
// go when the server comes, which brings the terms and the museum without a restart.
TEST_F(FirstStartTest, TheHomeSaysTheServerCannotBeReachedUntilItComesAndBringsTheMuseum) {
  startGuide();
  const QLabel* title = home().emptyView()->titleLabel();
  const QString unreachable = localizedString("serverUnreachableTitle", "HomeView");
  EXPECT_TRUE(waitUntil([&] { return title->isVisible() && title->text() == unreachable; }, 15s)) << title->text().toStdString();

  ASSERT_NO_FATAL_FAILURE(startServer());
  ASSERT_TRUE(waitUntil([] { return ServerCommunicationManager::shared()->connectionApproved(); }, 30s));
  EXPECT_EQ(title->text(), localizedString("nothingShownTitle", "HomeView")) << "said only while it lasts";
  FirstStartVisitor visitor;
  EXPECT_TRUE(waitUntil([&] {
    visitor.answer();
    return showsTheMuseum();
  }, 30s));
  EXPECT_EQ(visitor.answered().size(), 2u);
}

}  // namespace first_start_test
