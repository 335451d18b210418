#pragma once

#include <QPlainTextEdit>

// A plain-text area that takes no more than a number of user-perceived characters. Rich text pasted into
// it arrives as plain text. A limit below 0 means none.
class LimitedTextEdit : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit LimitedTextEdit(QWidget* parent = nullptr);

  int lengthLimit() const { return _limit; }
  void setLengthLimit(int limit);

 private:
  void enforceLimit();

  int _limit = -1;
  bool _enforcing = false;
};
