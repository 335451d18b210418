#include "platform/ui/DimmedBackgroundView.h"

#include "platform/ui/GlobalColor.h"

#include <QEvent>
#include <QPainter>

DimmedBackgroundView::DimmedBackgroundView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dimmedBackground"));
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
  return QWidget::eventFilter(watched, event);
}

void DimmedBackgroundView::paintEvent(QPaintEvent* /*event*/) {
  QColor shade = GlobalColor::dimColor();
  shade.setAlphaF(float(shade.alphaF() * _level));
  QPainter(this).fillRect(rect(), shade);
}
