#pragma once

#include "platform/ui/FlowLayout.h"

// A flow layout that centres every line as a block between margins of 8 points, its items packed with
// the interitem spacing (tags under an object).
class CollectionViewCenteredTagsFlowLayout : public FlowLayout {
 public:
  static constexpr int margin = 8;

  std::vector<Attributes> layout(int width, const std::vector<int>& itemsPerSection,
                                 const SizeForItem& sizeForItem) const override;

  // The centring itself, over the frames a flow layout made: a frame starts a new line when its top lies
  // at or below the bottom of every frame before it. A line wider than the room starts left of the
  // margin.
  static std::vector<QRect> centredRows(std::vector<QRect> frames, int spacing, int width);
};
