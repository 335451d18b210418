/*
 * Paints a rounded background with an optional border and can mask the widget to the same outline.
 * The fill and the mask both come from shape(), so they follow the same corners. The mask is a
 * stored region, so changes to the radius, the corners or the size rebuild it through updateClip.
 */
#include "platform/ui/RoundedPanel.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

RoundedPanel::RoundedPanel(QWidget* parent) : QWidget(parent) {}

void RoundedPanel::setBackgroundColor(const QColor& color) {
  _background = color;
  update();
}

void RoundedPanel::setBorder(const QColor& color, double width) {
  _borderColor = color;
  _borderWidth = width;
  update();
}

void RoundedPanel::setCornerRadius(double radius) {
  _radius = radius;
  updateClip();
  update();
}

// halfHeight is a marker, not a length: a panel 40 high then gets a radius of 20.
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
    // Adding a plain rectangle over the lower half fills in the bottom curves.
    path = path.united(lower);
  }
  return path;
}

void RoundedPanel::paintEvent(QPaintEvent* /*event*/) {
  const bool bordered = _borderWidth > 0 && _borderColor.alpha() > 0;
  if (_background.alpha() == 0 && !bordered) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillPath(shape(), _background);
  if (!bordered) return;
  // The line lies inside the edge, so that the clip and the widget's bounds keep all of it.
  const double inset = _borderWidth / 2;
  // A pen straddles its path, so a 2 pixel line is drawn 1 pixel in, and a radius of 12 becomes 11
  // to stay parallel to the edge.
  const double radius = std::max(0.0, cornerRadius() - inset);
  painter.setPen(QPen(_borderColor, _borderWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
}

void RoundedPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateClip();
}

void RoundedPanel::updateClip() {
  const double radius = cornerRadius();
  // Square corners need no mask, since Qt already clips children to the widget's rectangle.
  if (!_clips || radius <= 0 || rect().isEmpty()) {
    clearMask();
    return;
  }
  setMask(QRegion(shape().toFillPolygon().toPolygon()));
}
