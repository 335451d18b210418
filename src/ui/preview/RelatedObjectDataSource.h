#pragma once

#include "ui/components/BaseTableViewDataSource.h"
#include "ui/components/RelatedObjectTableViewCell.h"
#include "ui/components/RelatedObjectTableViewCellDelegate.h"
#include "ui/components/RelatedObjectViewModel.h"

// The rows of the presented object's related objects. Picking one runs its handler whatever its lock: the
// focus that follows decides whether a locked object may be shown.
class RelatedObjectDataSource
    : public BaseTableViewDataSource<RelatedObjectTableViewCell, RelatedObjectViewModel, RelatedObjectTableViewCellDelegate> {
 public:
  using BaseTableViewDataSource::BaseTableViewDataSource;

  // Every row at least this high; a row whose lines need more grows rather than cutting them off.
  void setRowHeight(int height) { _rowHeight = height; }
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override {
    TableViewCell* cell = BaseTableViewDataSource::cellForRow(table, indexPath);
    cell->setMinimumHeight(_rowHeight);
    return cell;
  }

 private:
  int _rowHeight = 0;
};
