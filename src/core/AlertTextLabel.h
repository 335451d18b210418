#pragma once

#include <QLabel>
#include <QString>

class QTextLayout;

// A title or message of an alert. Alert texts often come from the server or other users, so they are shown
// as plain text, never as markup, and at most shownTextLimit characters of them. Lines break at word
// boundaries, and inside a word too long for the width, so that no text can widen the alert beyond its window.
class AlertTextLabel : public QLabel {
 public:
  static constexpr qsizetype shownTextLimit = 3000;

  explicit AlertTextLabel(const QString& text, QWidget* parent = nullptr);

  // The text as shown: clipped to shownTextLimit characters and marked with an ellipsis.
  static QString shownText(const QString& text);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // Lays the text out in lines of the width; answers the height of all lines.
  qreal layOut(QTextLayout& layout, qreal width) const;
};
