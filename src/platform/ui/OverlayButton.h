#pragma once

#include <QPushButton>

// A round button that lies over a camera picture: its symbol white on a dark disc, readable over a bright
// picture and a dark one alike, one touch target across.
class OverlayButton : public QPushButton {
  Q_OBJECT

 public:
  explicit OverlayButton(const QIcon& icon, QWidget* parent = nullptr);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
