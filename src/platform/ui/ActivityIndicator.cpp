/*
 * A timer moves the start angle on and asks for a repaint, and each paint draws the arc from that
 * angle.
 */
#include "platform/ui/ActivityIndicator.h"

#include <QPainter>

ActivityIndicator::ActivityIndicator(QWidget* parent) : QWidget(parent) {
  // A spinner keeps its size wherever a layout has room to spare.
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  _timer.setInterval(50);
  connect(&_timer, &QTimer::timeout, this, [this] {
    // 30 degrees every 50 ms make a full turn in 600 ms.
    _angle = (_angle + 30) % 360;
    update();
  });
  setAccessibleName(QStringLiteral("In progress"));
  hide();
}

void ActivityIndicator::startAnimating() {
  _timer.start();
  show();
}

void ActivityIndicator::stopAnimating() {
  _timer.stop();
  hide();
}

void ActivityIndicator::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int side = std::min(width(), height()) - 6;
  const QRectF arc((width() - side) / 2.0, (height() - side) / 2.0, side, side);
  painter.setPen(QPen(palette().color(QPalette::Mid), 3, Qt::SolidLine, Qt::RoundCap));
  // Qt counts in sixteenths of a degree; the minus turns the arc clockwise, and 270 degrees leave
  // a gap of 90.
  painter.drawArc(arc, -_angle * 16, 270 * 16);
}
