#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

class QWidget;

// Reports a press held still on a widget for half a second (a long press), as the phone's long-press
// gesture does. Moving more than a few points, or letting go earlier, is no long press.
class LongPressDetector : public QObject {
  Q_OBJECT

 public:
  static constexpr int minimumPressMilliseconds = 500;
  static constexpr int allowableMovement = 10;

  explicit LongPressDetector(QWidget* target);

  QTimer& timer() { return _timer; }

 signals:
  void longPressed(const QPoint& position);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTimer _timer;
  QPoint _pressPosition;
};
