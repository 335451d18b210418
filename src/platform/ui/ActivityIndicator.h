#pragma once

#include <QTimer>
#include <QWidget>

// A spinner that shows something is under way; hidden while stopped.
class ActivityIndicator : public QWidget {
  Q_OBJECT

 public:
  explicit ActivityIndicator(QWidget* parent = nullptr);

  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return _timer.isActive(); }

  QSize sizeHint() const override { return {28, 28}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QTimer _timer;
  int _angle = 0;
};
