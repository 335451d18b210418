#pragma once

#include <QLineEdit>

// A one-line text field that takes no more than a number of user-perceived characters; typed or pasted
// text beyond the limit is cut off. A limit below 0 means none.
class LimitedLineEdit : public QLineEdit {
  Q_OBJECT

 public:
  explicit LimitedLineEdit(QWidget* parent = nullptr);

  int lengthLimit() const { return _limit; }
  void setLengthLimit(int limit);

 private:
  void enforceLimit();

  int _limit = -1;
};
