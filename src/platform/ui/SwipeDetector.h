#pragma once

#include <QObject>
#include <QPoint>
#include <optional>

class QWidget;

// Reports a quick drag to the left or downwards over a widget or anything on it that lets the press
// through, as the phone's swipes do. A drag counts only in the direction it mostly goes.
class SwipeDetector : public QObject {
  Q_OBJECT

 public:
  static constexpr int swipeDistance = 30;

  explicit SwipeDetector(QWidget* target);

 signals:
  void swipedLeft();
  void swipedDown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::optional<QPoint> _pressPosition;
};
