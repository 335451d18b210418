#pragma once

#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "playback/AlertsOnScreen.h"
#include "support/TestSupport.h"
#include "support/UserGestures.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

// The settings' screens in a window of the phone's size, in a navigation stack whose first screen hides the
// bar as the home does, with the alerts they queue really on screen.
class SettingsScreenFixture : public ::testing::Test {
 protected:
  void show(const std::shared_ptr<ViewController>& screen) {
    home = std::make_shared<ViewController>();
    navigation = NavigationController::create(home);
    navigation->setNavigationBarHidden(true);
    alerts.window.setRootViewController(navigation);
    alerts.window.resize(Window::openingSize);
    QApplication::setActiveWindow(&alerts.window);
    navigation->pushViewController(screen, false);
    drainMainQueue();
  }
  // Runs the call on a thread of its own, as an answer that arrives off the main thread does, and wipes the
  // stack the call used before that thread ends: whatever the call left to run later finds none of its locals.
  static void callFromAnotherThread(const std::function<void()>& call) {
    std::thread([&call] {
      call();
      wipeStack();
    }).join();
  }
  // Taps the row as a finger does.
  static void tap(TableView& table, const IndexPath& indexPath) { UserGestures::tapRow(table, indexPath); }
  // The titles of the buttons a swipe by dx reveals on the row, from the left.
  static QStringList swipedButtons(TableView& table, const IndexPath& indexPath, int dx) {
    table.hideActions();
    UserGestures::swipeRow(table, indexPath, dx);
    QStringList titles;
    if (!table.actionsView()->isVisible()) return titles;
    for (const auto* button : table.actionsView()->buttons()) titles.append(button->text());
    return titles;
  }
  // What the row's context menu offers, in its order.
  static QStringList menuTitles(TableView& table, const IndexPath& indexPath) {
    const std::unique_ptr<QMenu> menu(table.makeContextMenu(indexPath, nullptr));
    QStringList titles;
    if (!menu) return titles;
    for (const QAction* action : menu->actions()) titles.append(action->text());
    return titles;
  }
  // Types into the dialog's text fields, in order.
  static void type(QDialog* dialog, const QStringList& texts) {
    const auto fields = dialog->findChildren<QLineEdit*>();
    ASSERT_EQ(fields.size(), texts.size());
    for (int index = 0; index < texts.size(); ++index) {
      fields[index]->clear();
      QTest::keyClicks(fields[index], texts[index]);
    }
  }
  static bool isEnabled(QDialog* dialog, const QString& title) {
    for (auto* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == title) return button->isEnabled();
    }
    return false;
  }
  // The next alert's texts once it is on screen; it is closed with the button.
  QStringList answerAlert(const QString& button) {
    QDialog* dialog = alerts.dialog();
    if (!dialog) return {};
    const QStringList texts = AlertsOnScreen::texts(dialog);
    AlertsOnScreen::press(dialog, button);
    waitUntil([dialog] { return !dialog->isVisible(); });
    drainMainQueue();
    return texts;
  }

  // Every alert that comes up now, each closed with the button, with the texts they showed.
  QStringList answerAllAlerts(const QString& button) {
    QStringList texts;
    while (waitUntil([this] { return visibleDialog() != nullptr; }, std::chrono::milliseconds(1500))) {
      QDialog* dialog = visibleDialog();
      texts += AlertsOnScreen::texts(dialog);
      AlertsOnScreen::press(dialog, button);
      waitUntil([dialog] { return !dialog->isVisible(); });
      drainMainQueue();
    }
    return texts;
  }
  QDialog* visibleDialog() {
    for (auto* dialog : alerts.window.findChildren<QDialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }

  [[gnu::noinline]] static void wipeStack() {
    volatile unsigned char scratch[64 * 1024];
    for (auto& byte : scratch) byte = 0xa5;
  }

  TemporaryHome temporaryHome;
  AlertsOnScreen alerts;
  std::shared_ptr<ViewController> home;
  std::shared_ptr<NavigationController> navigation;
};
