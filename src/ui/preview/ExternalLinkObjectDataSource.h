/*
 * Supplies link tiles to a collection view and sizes each from its own text, so the height follows
 * from how the text wraps in the viewport's width at the time of asking.
 */
#pragma once

#include "platform/ui/CollectionViewCenteredTagsFlowLayout.h"
#include "ui/components/BaseCollectionViewDataSource.h"
#include "ui/preview/ExternalLinkCollectionViewCell.h"
#include "ui/preview/ExternalLinkCollectionViewCellDelegate.h"
#include "ui/preview/ObjectExternalLinkViewModel.h"

// The link tiles of the preview, each as high as its wrapped text; picking one runs its handler.
class ExternalLinkObjectDataSource
    : public BaseCollectionViewDataSource<ExternalLinkCollectionViewCell, ObjectExternalLinkViewModel,
                                          ExternalLinkCollectionViewCellDelegate> {
 public:
  using BaseCollectionViewDataSource::BaseCollectionViewDataSource;

  std::optional<QSize> sizeForItem(CollectionView& collection, const IndexPath& indexPath) override {
    const ObjectExternalLinkViewModel* viewModel = item(indexPath);
    if (!viewModel) return std::nullopt;
    // The layout's margin comes off both sides, so a tile in a narrow viewport still fits between
    // them; in a wide one sizeFor stops at tileWidth.
    return ExternalLinkCollectionViewCell::sizeFor(viewModel->description,
                                                   collection.viewport()->width() - 2 * CollectionViewCenteredTagsFlowLayout::margin);
  }
};
