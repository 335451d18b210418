#pragma once

#include <QLabel>

// One line of plain text that ends in an ellipsis where it is too long for its width, instead of being cut
// inside a letter. The whole text stays the label's text (and its tool tip), so nothing of it is lost.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  // What the label draws at its present width.
  QString shownText() const;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
};
