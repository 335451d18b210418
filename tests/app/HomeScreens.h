#pragma once

#include "app/AppStartup.h"
#include "core/Localization.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RowActionsView.h"
#include "platform/ui/TableView.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "support/UserGestures.h"
#include "ui/ownobjects/ObjectsListView.h"
#include "ui/preview/PreviewViewController.h"
#include "ui/settings/GeneralSettingsViewController.h"
#include "ui/settings/SettingsTabBarController.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

// What a person does on the guide as main starts it, from the home: its bar's buttons, the alerts that come up in
// the window, and the settings reached from the home.
namespace HomeScreens {

using namespace std::chrono_literals;

// As the visitor ends the guide: what it keeps is saved, and a next start reads it.
inline void quit(AppStartup& startup) {
  emit startup.lifecycle().willTerminate();
  startup.window().close();
  drainMainQueue();
}

inline QToolButton* buttonTitled(QWidget* view, const QString& title) {
  for (auto* button : view->findChildren<QToolButton*>()) {
    if (button->text() == title && button->isVisible()) return button;
  }
  return nullptr;
}

inline QDialog* visibleDialog(QWidget& window) {
  for (auto* dialog : window.findChildren<QDialog*>()) {
    if (dialog->isVisible()) return dialog;
  }
  return nullptr;
}

inline void press(QDialog* dialog, const QString& title) {
  for (auto* button : dialog->findChildren<QPushButton*>()) {
    if (button->text() == title) {
      button->click();
      break;
    }
  }
  drainMainQueue();
}

inline std::shared_ptr<ViewController> topScreen(const PreviewViewController& home) {
  const auto navigation = home.navigationController();
  return navigation ? navigation->topViewController() : nullptr;
}

// Waits for the dialog an alert is shown in, types the comment into its field if it asks for one, and presses OK.
inline void answerDialog(QWidget& window, const QString& comment = {}, const QString& picture = {}) {
  QDialog* dialog = nullptr;
  ASSERT_TRUE(waitUntil([&] { return (dialog = visibleDialog(window)) != nullptr; }));
  if (!comment.isEmpty()) {
    const auto fields = dialog->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), 1);
    QTest::keyClicks(fields.front(), comment);
  }
  if (!picture.isEmpty()) Screenshots::saveAtPhoneSizes(window, "authoring", picture);
  press(dialog, "OK");
}

// The settings from the home's bar, on the tab of that index.
inline std::shared_ptr<SettingsTabBarController> openSettings(PreviewViewController& home, size_t tab) {
  QToolButton* settingsButton = buttonTitled(home.view(), localizedString("settingsTab", "HomeView"));
  if (!settingsButton) return nullptr;
  settingsButton->click();
  drainMainQueue();
  const auto settings = std::dynamic_pointer_cast<SettingsTabBarController>(topScreen(home));
  if (!settings) return nullptr;
  settings->tabButtons().at(tab)->click();
  drainMainQueue();
  return settings;
}

// Back from a screen pushed over the home, with the bar's back button.
inline void backHome(PreviewViewController& home) {
  QToolButton* back = home.navigationController()->navigationBar()->backButton();
  ASSERT_NE(back, nullptr);
  back->click();
  ASSERT_TRUE(waitUntil([&] { return topScreen(home).get() == &home; }));
}

// The settings from the home's bar and the user row of the general tab tapped: the question it asks.
inline void askAtTheUserRow(QWidget& window, PreviewViewController& home, QDialog*& dialog) {
  const auto settings = openSettings(home, 1);
  ASSERT_TRUE(settings);
  const auto general = std::dynamic_pointer_cast<GeneralSettingsViewController>(settings->selectedViewController());
  ASSERT_TRUE(general);
  const int userSection = static_cast<int>(GeneralSettingsViewController::Section::userProfile);
  UserGestures::tapRow(*general->tableView(), {userSection, 0});
  ASSERT_TRUE(waitUntil([&] { return (dialog = visibleDialog(window)) != nullptr; }));
}

// The settings from the home's bar, the user row of the general tab, address and password; then back home.
inline void signIn(QWidget& window, PreviewViewController& home, const QString& email, const QString& password,
                   bool keepPictures) {
  QDialog* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(askAtTheUserRow(window, home, dialog));
  const auto fields = dialog->findChildren<QLineEdit*>();
  ASSERT_EQ(fields.size(), 2);
  QTest::keyClicks(fields[0], email);
  QTest::keyClicks(fields[1], password);
  if (keepPictures) Screenshots::saveAtPhoneSizes(window, "authoring", "01-sign-in");
  press(dialog, "OK");
  ASSERT_TRUE(waitUntil([] { return SettingsManager::shared()->userData()->userId().has_value(); }, 30s));
  drainMainQueue();
  if (keepPictures) Screenshots::saveAtPhoneSizes(window, "authoring", "02-signed-in");
  backHome(home);
}

// The settings from the home's bar, the user row of the general tab, the sign-out confirmed; then back home.
inline void signOut(QWidget& window, PreviewViewController& home) {
  QDialog* dialog = nullptr;
  ASSERT_NO_FATAL_FAILURE(askAtTheUserRow(window, home, dialog));
  press(dialog, "OK");
  ASSERT_TRUE(waitUntil([] { return !SettingsManager::shared()->userData()->userId().has_value(); }));
  backHome(home);
}

// Swipes the object's row of the own objects, right for the leading actions and left for the trailing ones, and taps
// the action.
inline void swipeAction(ObjectsListView& list, const QString& objectId, int dx, const QString& title) {
  TableView& table = *list.table();
  const int row = static_cast<int>(list.model()->objectIds().indexOf(objectId));
  ASSERT_GE(row, 0) << objectId.toStdString() << " is not listed";
  UserGestures::swipeRow(table, {0, row}, dx);
  for (auto* button : table.actionsView()->buttons()) {
    if (button->text() != title) continue;
    QTest::mouseClick(button, Qt::LeftButton);
    drainMainQueue();
    return;
  }
  FAIL() << "no swipe action " << title.toStdString();
}

}  // namespace HomeScreens
