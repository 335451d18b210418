#pragma once

#include "platform/ui/FlowLayout.h"

// The grid of object tiles: a fixed number of columns whose tiles are as high as the aspect ratio makes
// them, lines 10 points apart and 10 points below the top.
class TileFlowLayout : public FlowLayout {
 public:
  // The margins the item width is measured within, as on the phone.
  static constexpr int layoutMargin = 8;

  TileFlowLayout(int columnsCount, float aspectRatio);

  int columnsCount() const { return _columnsCount; }
  float aspectRatio() const { return _aspectRatio; }
  void setAspectRatio(float aspectRatio) { _aspectRatio = aspectRatio; }

  // The tile size for a collection of that width.
  QSize tileSize(int width) const;
  std::vector<Attributes> layout(int width, const std::vector<int>& itemsPerSection,
                                 const SizeForItem& sizeForItem) const override;

 private:
  int _columnsCount;
  float _aspectRatio;
};
