#pragma once

#include "platform/ui/IndexPath.h"

#include <QSize>

#include <optional>

class CollectionView;

// What a collection reports and asks beyond its content.
class CollectionViewDelegate {
 public:
  virtual ~CollectionViewDelegate() = default;

  virtual void didSelectItem(CollectionView& /*collection*/, const IndexPath& /*indexPath*/) {}
  // The size of one item; none: the layout's own item size.
  virtual std::optional<QSize> sizeForItem(CollectionView& /*collection*/, const IndexPath& /*indexPath*/) {
    return std::nullopt;
  }
};
