/*
 * Paints an on/off switch as a pill with a knob; the checked state and the toggling on a click
 * come from QAbstractButton.
 */
#include "platform/ui/Switch.h"

#include <QPainter>

Switch::Switch(QWidget* parent) : QAbstractButton(parent) {
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Switch::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
  const double radius = track.height() / 2;
  QColor trackColor = isChecked() ? QColor(52, 199, 89) : palette().color(QPalette::Mid);
  if (!isEnabled()) trackColor.setAlphaF(0.4f);
  painter.setBrush(trackColor);
  painter.drawRoundedRect(track, radius, radius);
  // At height 30 the track is 28 high and the knob 24, leaving 2 pixels clear around it at
  // whichever end it sits.
  const double knob = track.height() - 4;
  const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
  painter.setBrush(Qt::white);
  painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}
