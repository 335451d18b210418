/*
 * Watches the target's mouse events without consuming them. A left press starts a one-shot timer;
 * moving too far, releasing or hiding the widget stops it, and its timeout emits the place of the
 * press.
 */
#include "platform/ui/LongPressDetector.h"

#include <QMouseEvent>
#include <QWidget>

LongPressDetector::LongPressDetector(QWidget* target) : QObject(target) {
  _timer.setSingleShot(true);
  _timer.setInterval(minimumPressMilliseconds);
  connect(&_timer, &QTimer::timeout, this, [this] { emit longPressed(_pressPosition); });
  target->installEventFilter(this);
}

bool LongPressDetector::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) break;
      _pressPosition = mouse->position().toPoint();
      _timer.start();
      break;
    }
    case QEvent::MouseMove:
      // The distance is |dx| + |dy|: 6 across and 5 down make 11 and cancel, while exactly 10
      // still counts.
      if ((static_cast<QMouseEvent*>(event)->position().toPoint() - _pressPosition).manhattanLength() >
          allowableMovement) {
        _timer.stop();
      }
      break;
    case QEvent::MouseButtonRelease:
    case QEvent::Hide: _timer.stop(); break;
    default: break;
  }
  return QObject::eventFilter(watched, event);
}
