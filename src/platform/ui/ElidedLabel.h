#pragma once

#include <QLabel>

// Plain text on one line, or wrapped at words on up to a few lines, that ends in an ellipsis where it is too
// long for its width, instead of being cut inside a letter. The whole text stays the label's text (and its
// tool tip), so nothing of it is lost.
class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  // At most this many lines (1 unless set); a label of several lines is as high as that many lines.
  int maximumLineCount() const { return _maximumLineCount; }
  void setMaximumLineCount(int count);
  // What the label draws at its present width, its lines separated by line breaks.
  QString shownText() const;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;

 private:
  int _maximumLineCount = 1;
};
