#pragma once

#include "ui/components/BaseTableViewDataSource.h"
#include "ui/preview/ParentItemViewModel.h"
#include "ui/preview/ParentObjectTableViewCell.h"
#include "ui/preview/ParentObjectTableViewCellDelegate.h"

// The rows of the presented object's parents; picking one runs its handler.
class ParentObjectDataSource
    : public BaseTableViewDataSource<ParentObjectTableViewCell, ParentItemViewModel, ParentObjectTableViewCellDelegate> {
 public:
  using BaseTableViewDataSource::BaseTableViewDataSource;
};
