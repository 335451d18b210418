#pragma once

#include <QAbstractButton>

class QLabel;

// A button whose title wraps onto as many lines as it needs (a push button keeps to one line). The title
// is plain text. Focused, it lies on the accent's wash; pressed, it darkens.
class LabelButton : public QAbstractButton {
  Q_OBJECT

 public:
  explicit LabelButton(QWidget* parent = nullptr);

  QLabel* titleLabel() const { return _label; }
  void setTitle(const QString& title);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QLabel* _label;
};
