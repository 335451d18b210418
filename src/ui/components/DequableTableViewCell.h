#pragma once

#include "ui/components/BaseTableViewCell.h"

// A row built in two steps once it exists: initializeCell (its own data sources and state), then
// setUpSubviews (its child widgets). A constructor cannot call the hooks of a subclass, so whoever makes
// the cell (the typed registration) calls setUp right after construction.
class DequableTableViewCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  explicit DequableTableViewCell(QWidget* parent = nullptr) : BaseTableViewCell(parent) {}

  // Runs both hooks, in order, once.
  void setUp() {
    if (_isSetUp) return;
    _isSetUp = true;
    initializeCell();
    setUpSubviews();
  }

 protected:
  virtual void initializeCell() {}
  virtual void setUpSubviews() {}

 private:
  bool _isSetUp = false;
};
