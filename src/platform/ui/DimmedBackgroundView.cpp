#include "platform/ui/DimmedBackgroundView.h"

#include "platform/ui/GlobalColor.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

DimmedBackgroundView::DimmedBackgroundView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dimmedBackground"));
}

// A shade may go while it is shown: the base class's destructor still moves the focus off what the shade holds, and
// the focus handler belongs to the part of the shade that is gone by then.
DimmedBackgroundView::~DimmedBackgroundView() {
  disconnect(_focusGuard);
  qApp->removeEventFilter(this);
}

void DimmedBackgroundView::setLevel(double level) {
  _level = level;
  update();
}

void DimmedBackgroundView::cover(QWidget* window) {
  if (parentWidget()) parentWidget()->removeEventFilter(this);
  setParent(window);
  if (!window) return;
  setGeometry(window->rect());
  window->installEventFilter(this);
}

bool DimmedBackgroundView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(parentWidget()->rect());
    emit resized();
  }
  // A shortcut of the window counts wherever the focus is: one of a screen under the shade must not act.
  if (event->type() == QEvent::Shortcut) {
    const auto* shortcut = qobject_cast<QShortcut*>(watched);
    const QWidget* owner = shortcut ? qobject_cast<const QWidget*>(shortcut->parent()) : nullptr;
    if (owner && owner->window() == window() && !isAbove(owner)) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void DimmedBackgroundView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!_focusGuard) {
    _focusGuard = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget* previous, QWidget* current) { keepFocusAbove(previous, current); });
    qApp->installEventFilter(this);
  }
}

void DimmedBackgroundView::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  disconnect(_focusGuard);
  qApp->removeEventFilter(this);
}

bool DimmedBackgroundView::isAbove(const QWidget* widget) const {
  const QWidget* window = parentWidget();
  if (!window) return true;
  const QObjectList& stack = window->children();
  const qsizetype shade = stack.indexOf(this);
  for (; widget && widget != window; widget = widget->parentWidget()) {
    if (widget == this) return true;
    if (widget->parentWidget() == window) return stack.indexOf(widget) > shade;
  }
  return false;
}

void DimmedBackgroundView::keepFocusAbove(QWidget* previous, QWidget* current) {
  if (!current || !isVisible() || current->window() != window() || isAbove(current)) return;
  // Tab (or a click the shade let through to the window) would leave the alert: the focus goes back to
  // where it was on the alert, or to the alert on top.
  if (previous && previous->window() == window() && isAbove(previous)) {
    previous->setFocus(Qt::OtherFocusReason);
    return;
  }
  const QObjectList& stack = parentWidget()->children();
  for (qsizetype index = stack.size() - 1; index > stack.indexOf(this); --index) {
    auto* top = qobject_cast<QWidget*>(stack[index]);
    if (top && top->isVisible()) {
      top->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  setFocus(Qt::OtherFocusReason);
}

void DimmedBackgroundView::setBacking(const QRect& area, int cornerRadius) {
  _backing = area;
  _backingRadius = cornerRadius;
  update();
}

void DimmedBackgroundView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  if (!_backing.isEmpty()) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(_backing), _backingRadius, _backingRadius);
    painter.setOpacity(_level);
    painter.fillPath(plate, GlobalColor::backgroundColor());
    painter.setOpacity(1);
  }
  QColor shade = GlobalColor::dimColor();
  shade.setAlphaF(float(shade.alphaF() * _level));
  painter.fillRect(rect(), shade);
}
