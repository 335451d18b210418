#pragma once

#include "ui/components/BaseCollectionViewDataSource.h"
#include "ui/objects/ObjectChildrenCollectionViewCellDelegate.h"
#include "ui/objects/ObjectTileCell.h"
#include "ui/objects/ObjectTileViewModel.h"

// A grid of object tiles; tapping a tile runs its handler.
class ObjectsInTilesDataSource
    : public BaseCollectionViewDataSource<ObjectTileCell, ObjectTileViewModel, ObjectChildrenCollectionViewCellDelegate> {
 public:
  using BaseCollectionViewDataSource::BaseCollectionViewDataSource;
};
