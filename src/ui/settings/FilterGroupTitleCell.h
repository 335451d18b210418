#pragma once

#include "ui/components/BaseTableViewCell.h"

class QLabel;

// The title of a group in the content section of a filter table: dimmed, it takes no taps.
class FilterGroupTitleCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  explicit FilterGroupTitleCell(QWidget* parent = nullptr);

  QLabel* textLabel() const { return _textLabel; }

 private:
  QLabel* _textLabel;
};
