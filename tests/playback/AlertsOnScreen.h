#pragma once

#include "core/AlertQueue.h"
#include "platform/ui/ActionableView.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/Window.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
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
  static void press(QDialog* dialog, const QString& title) {
    for (auto* button : dialog->findChildren<QPushButton*>()) {
      if (button->text() == title) {
        button->click();
        break;
      }
    }
    drainMainQueue();
  }

  // One picture of the window with the custom alert on it at each phone size.
  void saveCustomAlert(const QString& state) {
    const auto presentation = CustomAlertPresentationManager::shared();
    for (const QSize& size : Screenshots::phoneSizes()) {
      window.resize(size);
      if (auto* shade = presentation->dimmedBlackView()) shade->setGeometry(window.rect());
      if (auto* alert = presentation->currentAlert()) alert->setGeometry(presentation->shownGeometry());
      Screenshots::save(window, QStringLiteral("MainPreview"), state);
    }
    window.resize(Window::openingSize);
  }
  // The platform alert is a window of its own: it is drawn over the shaded window, in its middle, as the
  // desktop shows it.
  void saveDialog(QDialog* dialog, const QString& state) {
    for (const QSize& size : Screenshots::phoneSizes()) {
      window.resize(size);
      dialog->setMaximumSize(size);
      dialog->adjustSize();
      QPixmap picture = window.grab();
      QPainter painter(&picture);
      painter.fillRect(picture.rect(), QColor(0, 0, 0, 90));
      const QPixmap alert = dialog->grab();
      painter.drawPixmap((picture.width() - alert.width()) / 2, (picture.height() - alert.height()) / 2, alert);
      painter.end();
      QLabel shown;
      shown.setPixmap(picture);
      shown.resize(size);
      Screenshots::save(shown, QStringLiteral("MainPreview"), state);
    }
    window.resize(Window::openingSize);
  }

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
