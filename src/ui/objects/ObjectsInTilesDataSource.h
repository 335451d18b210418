#pragma once

#include "ui/components/BaseCollectionViewDataSource.h"
#include "ui/objects/ObjectChildrenCollectionViewCellDelegate.h"
#include "ui/objects/ObjectTileCell.h"
#include "ui/objects/ObjectTileViewModel.h"

// A grid of object tiles; tapping a tile runs its handler.
class ObjectsInTilesDataSource
    : public BaseCollectionViewDataSource<ObjectTileCell, ObjectTileViewModel, ObjectChildrenCollectionViewCellDelegate> {
 public:
  ObjectsInTilesDataSource(CollectionView& collection, std::optional<Items> items,
                           std::weak_ptr<ObjectChildrenCollectionViewCellDelegate> cellDelegate,
                           ObjectTileCell::TitlePlacement titlePlacement)
      : BaseCollectionViewDataSource(collection, std::move(items), std::move(cellDelegate)),
        _titlePlacement(titlePlacement) {}

  CollectionViewCell* cellForItem(CollectionView& collection, const IndexPath& indexPath) override {
    auto* cell = static_cast<ObjectTileCell*>(BaseCollectionViewDataSource::cellForItem(collection, indexPath));
    cell->setTitlePlacement(_titlePlacement);
    return cell;
  }

 private:
  ObjectTileCell::TitlePlacement _titlePlacement;
};
