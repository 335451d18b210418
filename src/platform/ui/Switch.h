#pragma once

#include <QAbstractButton>

// An on/off switch: a rounded track with a knob that sits on the right while on. A click or the space
// key flips it; toggled() reports the new state.
class Switch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit Switch(QWidget* parent = nullptr);

  QSize sizeHint() const override { return {51, 31}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
};
