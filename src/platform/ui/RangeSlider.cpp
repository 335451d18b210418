/*
 * Draws a track with two thumbs and lets the pointer move one of them. A press picks the thumb,
 * emits dragStarted and is then handled as a first move; each move sets a value and emits
 * valueChanged; the release forgets the thumb and emits dragEnded. valueAt and positionOf convert
 * between pixels and values in opposite directions, both keeping half a thumb free at each end.
 * The setters themselves emit nothing.
 */
#include "platform/ui/RangeSlider.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

RangeSlider::RangeSlider(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumHeight(thumbSize + 4);
  setCursor(Qt::PointingHandCursor);
}

// The chosen values are not clamped again here, so limits go in before values: under the default
// maximum of 1, setUpperValue(50) stores 1.
void RangeSlider::setMinimumValue(double value) {
  _minimum = value;
  update();
}

void RangeSlider::setMaximumValue(double value) {
  _maximum = value;
  update();
}

// The upper value is the stop, so when the whole range moves up, the upper value has to be set
// first.
void RangeSlider::setLowerValue(double value) {
  _lower = std::min(clamped(value), _upper);
  update();
}

void RangeSlider::setUpperValue(double value) {
  _upper = std::max(clamped(value), _lower);
  update();
}

void RangeSlider::updateLayerFrames() {
  ++_updates;
  update();
}

double RangeSlider::valueAt(int x) const {
  // At least 1, so that a widget no wider than a thumb does not divide by zero. At width 228 the
  // track is 200, and x 64 gives a share of (64 - 14) / 200 = 0.25.
  const int track = std::max(1, width() - thumbSize);
  const double share = std::clamp(double(x - thumbSize / 2) / track, 0.0, 1.0);
  return _minimum + share * (_maximum - _minimum);
}

QRect RangeSlider::thumbRect(double value) const {
  return QRect(positionOf(value) - thumbSize / 2, (height() - thumbSize) / 2, thumbSize, thumbSize);
}

int RangeSlider::positionOf(double value) const {
  const double span = _maximum - _minimum;
  // An empty range puts both thumbs at the left end.
  const double share = span > 0 ? (value - _minimum) / span : 0;
  return thumbSize / 2 + qRound(share * std::max(0, width() - thumbSize));
}

// std::clamp needs its low bound not to exceed the high one, so a maximum below the minimum is
// raised to it.
double RangeSlider::clamped(double value) const { return std::clamp(value, _minimum, std::max(_minimum, _maximum)); }

void RangeSlider::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int middle = height() / 2;
  painter.setPen(QPen(palette().color(QPalette::Mid), 2, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(thumbSize / 2, middle, width() - thumbSize / 2, middle);
  painter.setPen(QPen(palette().color(QPalette::Highlight), 4, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(positionOf(_lower), middle, positionOf(_upper), middle);
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.setBrush(Qt::white);
  painter.drawEllipse(lowerThumbRect().adjusted(1, 1, -1, -1));
  painter.drawEllipse(upperThumbRect().adjusted(1, 1, -1, -1));
}

void RangeSlider::mousePressEvent(QMouseEvent* event) {
  const int x = event->position().toPoint().x();
  // The nearer thumb moves; on a tie (thumbs on top of each other) the side of the press decides.
  const int toLower = std::abs(x - positionOf(_lower));
  const int toUpper = std::abs(x - positionOf(_upper));
  // Coinciding thumbs can only move apart, so the side of the press picks the one that is free to
  // go there.
  if (toLower < toUpper || (toLower == toUpper && x < positionOf(_lower))) {
    _dragged = Thumb::lower;
  } else {
    _dragged = Thumb::upper;
  }
  emit dragStarted();
  // Brings the thumb's centre under the pointer at once, without waiting for a move.
  mouseMoveEvent(event);
}

void RangeSlider::mouseMoveEvent(QMouseEvent* event) {
  if (_dragged == Thumb::none) return;
  const double value = valueAt(event->position().toPoint().x());
  if (_dragged == Thumb::lower) {
    setLowerValue(value);
  } else {
    setUpperValue(value);
  }
  emit valueChanged();
}

void RangeSlider::mouseReleaseEvent(QMouseEvent* /*event*/) {
  if (_dragged == Thumb::none) return;
  _dragged = Thumb::none;
  emit dragEnded();
}

void RangeSlider::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  update();
}
