#pragma once

#include "ui/components/BaseTableViewCell.h"

#include <optional>

class QLabel;

// The head row of a group of rows that opens and closes; its arrow shows what a tap will do.
class CollapsableCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  explicit CollapsableCell(QWidget* parent = nullptr);

  std::optional<bool> isOpen() const { return _isOpen; }
  void setOpen(bool open);
  QLabel* textLabel() const { return _textLabel; }
  // The asset name of the arrow shown; empty until the state is first set.
  QString accessoryImageName() const { return _accessoryName; }

 private:
  QLabel* _textLabel;
  QLabel* _arrow;
  std::optional<bool> _isOpen;
  QString _accessoryName;
};
