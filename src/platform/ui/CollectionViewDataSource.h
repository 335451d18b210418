#pragma once

#include "platform/ui/IndexPath.h"

class CollectionView;
class CollectionViewCell;

// What a collection shows; cells are dequeued from the collection by reuse identifier.
class CollectionViewDataSource {
 public:
  virtual ~CollectionViewDataSource() = default;

  virtual int numberOfSections(CollectionView& /*collection*/) const { return 1; }
  virtual int numberOfItems(CollectionView& collection, int section) const = 0;
  virtual CollectionViewCell* cellForItem(CollectionView& collection, const IndexPath& indexPath) = 0;
};
