#pragma once

#include <QTextEdit>

// A read-only text that is as tall as its text at the width it is given, for texts inside a scrolling
// page: the page scrolls, never the text itself, so nothing of it is ever out of reach. Whoever changes the
// text calls updateGeometry(), so that the page measures it again (measuring changes the document's width,
// so the view cannot follow its own document without measuring itself in a loop).
class FittedTextView : public QTextEdit {
  Q_OBJECT

 public:
  explicit FittedTextView(QWidget* parent = nullptr);

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
};
