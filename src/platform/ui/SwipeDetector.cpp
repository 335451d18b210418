/*
 * Compares where the left button went down and came up, and passes every event on to its target.
 */
#include "platform/ui/SwipeDetector.h"

#include <QMouseEvent>
#include <QWidget>
#include <cstdlib>

// The target owns the detector, so both go together.
SwipeDetector::SwipeDetector(QWidget* target) : QObject(target) { target->installEventFilter(this); }

bool SwipeDetector::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) _pressPosition = mouse->globalPosition().toPoint();
      break;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (!_pressPosition || mouse->button() != Qt::LeftButton) break;
      const QPoint moved = mouse->globalPosition().toPoint() - *_pressPosition;
      _pressPosition.reset();
      // A move of (-40, 15) is a left swipe; (-40, 40) is an exact diagonal and counts as neither.
      if (-moved.x() >= swipeDistance && std::abs(moved.y()) < -moved.x()) emit swipedLeft();
      if (moved.y() >= swipeDistance && std::abs(moved.x()) < moved.y()) emit swipedDown();
      break;
    }
    // A press before hiding must not pair with a later release.
    case QEvent::Hide:
      _pressPosition.reset();
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}
