#pragma once

#include "core/AlertQueue.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/Animations.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/Window.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// A window in which the queued alerts really appear, one after the other, as the user sees them.
class AlertsOnScreen {
 public:
  AlertsOnScreen() {
    window.resize(Window::openingSize);
    window.show();
  }

  // The custom alert on screen once it has come, else nullptr.
  CustomAlertView* customAlert() {
    waitUntil([] { return CustomAlertPresentationManager::shared()->currentAlert() != nullptr; });
    return CustomAlertPresentationManager::shared()->currentAlert();
  }
  // The titles of the alert's tappable cells, top to bottom, with whether each takes taps.
  static QStringList cellTitles(CustomAlertView* alert) {
    QStringList titles;
    for (auto* cell : alert->findChildren<ActionableView*>()) titles.append(cell->actionButton()->text());
    return titles;
  }
  static ActionableView* cell(CustomAlertView* alert, const QString& title) {
    for (auto* found : alert->findChildren<ActionableView*>()) {
      if (found->actionButton()->text() == title) return found;
    }
    return nullptr;
  }
  // Taps the cell and waits until the alert has gone.
  static void tap(ActionableView* cell) {
    QTest::mouseClick(cell->actionButton(), Qt::LeftButton);
    waitUntil([] { return CustomAlertPresentationManager::shared()->currentAlert() == nullptr; });
    drainMainQueue();
  }

  // The platform alert on screen once it has come, else nullptr.
  QDialog* dialog() {
    waitUntil([this] { return visibleDialog() != nullptr; });
    return visibleDialog();
  }
  static QStringList texts(QDialog* dialog) {
    QStringList found;
    for (auto* label : dialog->findChildren<QLabel*>()) {
      if (!label->text().isEmpty()) found.append(label->text());
    }
    return found;
  }
  static QStringList buttonTitles(QDialog* dialog) {
    QStringList titles;
    for (auto* button : dialog->findChildren<QPushButton*>()) titles.append(button->text());
    return titles;
  }
  static QColor buttonColour(QDialog* dialog, const QString& title) {
    for (auto* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == title) return button->palette().color(QPalette::ButtonText);
    }
    return {};
  }
  // Clicks the button and lets nothing else run: what its action did at once is seen before any answer it asked for.
  static void click(QDialog* dialog, const QString& title) {
    for (auto* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == title) {
        button->click();
        break;
      }
    }
  }
  static void press(QDialog* dialog, const QString& title) {
    click(dialog, title);
    drainMainQueue();
  }

  // One picture of the window at each phone size: the alerts lie in the window, over a shade, and follow
  // its size.
  void saveAlert(const QString& state) { Screenshots::saveAtPhoneSizes(window, QStringLiteral("MainPreview"), state); }

  const Animations::Disabled noAnimations;
  Window window;

 private:
  QDialog* visibleDialog() {
    for (auto* dialog : window.findChildren<QDialog*>()) {
      if (dialog->isVisible()) return dialog;
    }
    return nullptr;
  }
};
