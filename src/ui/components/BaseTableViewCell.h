#pragma once

#include "platform/ui/TableViewCell.h"

// A row whose look does not change when it is selected; its content is clipped to the row.
class BaseTableViewCell : public TableViewCell {
  Q_OBJECT

 public:
  explicit BaseTableViewCell(QWidget* parent = nullptr) : TableViewCell(parent) { setUpAppearance(); }

 protected:
  void setUpAppearance() { setShowsSelection(false); }
};
