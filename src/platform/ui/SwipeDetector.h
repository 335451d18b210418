#pragma once

#include <QObject>
#include <QPoint>
#include <optional>

class QWidget;

// Reports a quick drag to the left over a widget or anything on it that lets the press through, as the
// phone's left swipe does. A drag that goes mostly up or down is no swipe.
class SwipeDetector : public QObject {
  Q_OBJECT

 public:
  static constexpr int swipeDistance = 30;

  explicit SwipeDetector(QWidget* target);

 signals:
  void swipedLeft();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<QPoint> _pressPosition;
};
