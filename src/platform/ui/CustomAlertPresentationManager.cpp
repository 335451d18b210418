#include "platform/ui/CustomAlertPresentationManager.h"

#include "platform/app/SharedInstance.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/DimmedBackgroundView.h"
#include "platform/ui/Window.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>

#include <utility>

namespace {

// The application's window, as the alert queues find it: the first of our windows that is on screen.
QWidget* keyWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<Window*>(widget) && widget->isVisible()) return widget;
  }
  return nullptr;
}

}  // namespace

std::shared_ptr<CustomAlertPresentationManager> CustomAlertPresentationManager::shared() {
  return SharedInstance<CustomAlertPresentationManager>::get(
      [] { return std::make_shared<CustomAlertPresentationManager>(); });
}

bool CustomAlertPresentationManager::present(CustomAlertView* alert, Completion completion) {
  QWidget* window = keyWindow();
  if (!alert || !window || _currentAlert) return false;
  _currentAlert = alert;
  _dismissing = false;
  if (!_dimmedBlackView) {
    _dimmedBlackView = new DimmedBackgroundView;
    QObject::connect(_dimmedBlackView, &DimmedBackgroundView::resized, _dimmedBlackView, [weakSelf = weak_from_this()] {
      const auto self = weakSelf.lock();
      if (self && self->_currentAlert && !self->_dismissing) {
        self->_currentAlert->setGeometry(self->shownGeometry());
        if (!self->_dimmedBlackView->backing().isEmpty()) self->placeBacking();
      }
    });
  }
  if (QWidget* focused = window->focusWidget(); focused && !_dimmedBlackView->isAncestorOf(focused))
    _focusBefore = focused;
  _dimmedBlackView->cover(window);
  _dimmedBlackView->setLevel(0);
  _dimmedBlackView->show();
  _dimmedBlackView->raise();
  _dimmedBlackView->setFocus(Qt::OtherFocusReason);
  alert->setParent(_dimmedBlackView);
  alert->hide();
  Animations::animate(_dimmedBlackView, "level", 1.0, dimMilliseconds, QEasingCurve::InOutQuad,
                      then([completion = std::move(completion)](auto& self) { self.showAlert(completion); }));
  return true;
}

void CustomAlertPresentationManager::showAlert(Completion completion) {
  CustomAlertView* alert = _currentAlert;
  if (!alert) return;
  if (alert->alertStyle() == AlertStyle::alert) {
    alert->setGeometry(shownGeometry());
    placeBacking();
    _fade = new QGraphicsOpacityEffect(alert);
    _fade->setOpacity(0);
    alert->setGraphicsEffect(_fade);
    alert->show();
    alert->focusPreferredAction();
    Animations::animate(_fade, "opacity", 1.0, fadeMilliseconds, QEasingCurve::InQuad, [alert, completion](bool) {
      // Effects cost a render pass each paint; a shown card needs none.
      alert->setGraphicsEffect(nullptr);
      if (completion) completion();
    });
    return;
  }
  alert->setGeometry(hiddenSheetGeometry());
  alert->show();
  alert->focusPreferredAction();
  Animations::animate(alert, "geometry", shownGeometry(), sheetInMilliseconds, QEasingCurve::OutCubic,
                      then([completion](auto& self) {
                        // A sheet on its way would drag a plate behind it: it gets one where it rests.
                        if (!self._dismissing) self.placeBacking();
                        if (completion) completion();
                      }));
}

void CustomAlertPresentationManager::dismiss(Completion completion) {
  CustomAlertView* alert = _currentAlert;
  if (!alert || _dismissing) return;
  _dismissing = true;
  if (alert->alertStyle() == AlertStyle::sheet) {
    if (_dimmedBlackView) _dimmedBlackView->setBacking({}, 0);
    Animations::animate(alert, "geometry", hiddenSheetGeometry(), sheetOutMilliseconds, QEasingCurve::OutCubic,
                        then([completion = std::move(completion)](auto& self) {
                          Animations::animate(self._dimmedBlackView, "level", 0.0, fadeMilliseconds,
                                              QEasingCurve::InOutQuad,
                                              self.then([completion](auto& me) { me.finishDismissal(completion); }));
                        }));
    return;
  }
  _fade = new QGraphicsOpacityEffect(alert);
  alert->setGraphicsEffect(_fade);
  Animations::animate(_fade, "opacity", 0.0, fadeMilliseconds, QEasingCurve::InOutQuad, {});
  Animations::animate(_dimmedBlackView, "level", 0.0, fadeMilliseconds, QEasingCurve::InOutQuad,
                      then([completion = std::move(completion)](auto& self) { self.finishDismissal(completion); }));
}

void CustomAlertPresentationManager::finishDismissal(Completion completion) {
  const QPointer<CustomAlertView> alert = _currentAlert;
  _currentAlert = nullptr;
  _dismissing = false;
  std::function<void()> disappeared;
  if (alert) {
    disappeared = alert->takeDisappearanceHandler();
    alert->hide();
    alert->deleteLater();
  }
  // The shade goes with its alert: kept for the next one, it would outlive the window and the manager, whose
  // reset would leave it behind as a window of its own that nothing deletes.
  if (_dimmedBlackView) {
    _dimmedBlackView->hide();
    _dimmedBlackView->deleteLater();
    _dimmedBlackView = nullptr;
  }
  if (const QPointer<QWidget> before = std::exchange(_focusBefore, nullptr); before && before->isVisible())
    before->setFocus(Qt::OtherFocusReason);
  if (completion) completion();
  if (disappeared) disappeared();
}

void CustomAlertPresentationManager::placeBacking() {
  if (_dimmedBlackView) _dimmedBlackView->setBacking(shownGeometry(), CustomAlertView::cardCornerRadius);
}

std::function<void(bool)> CustomAlertPresentationManager::then(
    std::function<void(CustomAlertPresentationManager&)> step) {
  return [weakSelf = weak_from_this(), step = std::move(step)](bool) {
    if (const auto self = weakSelf.lock()) step(*self);
  };
}

QRect CustomAlertPresentationManager::shownGeometry() const {
  CustomAlertView* alert = _currentAlert;
  if (!alert || !_dimmedBlackView) return {};
  const QRect area = _dimmedBlackView->rect();
  if (alert->alertStyle() == AlertStyle::alert) {
    const int width = std::max(0, area.width() - 2 * cardSideMargin);
    const int height = std::min(alert->heightForWidth(width), area.height());
    return QRect(cardSideMargin, (area.height() - height) / 2, width, height);
  }
  const int width = std::max(0, area.width() - 2 * sheetSideMargin);
  const int height = std::min(alert->heightForWidth(width), area.height() - sheetBottomMargin);
  return QRect(sheetSideMargin, area.height() - sheetBottomMargin - height, width, height);
}

QRect CustomAlertPresentationManager::hiddenSheetGeometry() const {
  const QRect shown = shownGeometry();
  if (!_dimmedBlackView) return shown;
  return QRect(shown.left(), _dimmedBlackView->height() + sheetHiddenOffset, shown.width(), shown.height());
}
