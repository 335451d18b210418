#include "platform/ui/DimmedBackgroundView.h"

#include "platform/ui/GlobalColor.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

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
