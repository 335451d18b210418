#include "platform/ui/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

RoundedPanel::RoundedPanel(QWidget* parent) : QWidget(parent) {}

void RoundedPanel::setBackgroundColor(const QColor& color) {
  _background = color;
  update();
}

void RoundedPanel::setCornerRadius(double radius) {
  _radius = radius;
  updateClip();
  update();
}

double RoundedPanel::cornerRadius() const { return _radius == halfHeight ? height() / 2.0 : _radius; }

void RoundedPanel::setClipsToShape(bool clips) {
  _clips = clips;
  updateClip();
}

void RoundedPanel::setRoundsBottomCorners(bool rounds) {
  _roundsBottom = rounds;
  updateClip();
  update();
}

QPainterPath RoundedPanel::shape() const {
  const double radius = cornerRadius();
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), radius, radius);
  if (!_roundsBottom) {
    QPainterPath lower;
    lower.addRect(QRectF(0, height() / 2.0, width(), height() / 2.0));
    path = path.united(lower);
  }
  return path;
}

void RoundedPanel::paintEvent(QPaintEvent* /*event*/) {
  if (_background.alpha() == 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape(), _background);
}

void RoundedPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateClip();
}

void RoundedPanel::updateClip() {
  const double radius = cornerRadius();
  if (!_clips || radius <= 0 || rect().isEmpty()) {
    clearMask();
    return;
  }
  setMask(QRegion(shape().toFillPolygon().toPolygon()));
}
