#include "ui/objects/TileFlowLayout.h"

#include <algorithm>
#include <cmath>

TileFlowLayout::TileFlowLayout(int columnsCount, float aspectRatio)
    : _columnsCount(std::max(1, columnsCount)), _aspectRatio(aspectRatio) {
  minimumLineSpacing = 10;
  minimumInteritemSpacing = 10;
  sectionInset = QMargins(0, minimumInteritemSpacing, 0, 0);
}

QSize TileFlowLayout::tileSize(int width) const {
  const int withinMargins = (width - 2 * layoutMargin) / _columnsCount;
  // Never wider than lets a whole line fit with its spacing: a grid must not fall back to fewer columns.
  const int fitting = (width - (_columnsCount - 1) * minimumInteritemSpacing) / _columnsCount;
  const int tileWidth = std::max(0, std::min(withinMargins, fitting));
  return {tileWidth, static_cast<int>(std::lround(tileWidth * static_cast<double>(_aspectRatio)))};
}

std::vector<FlowLayout::Attributes> TileFlowLayout::layout(int width, const std::vector<int>& itemsPerSection,
                                                           const SizeForItem& /*sizeForItem*/) const {
  const QSize size = tileSize(width);
  return FlowLayout::layout(width, itemsPerSection, [size](const IndexPath&) { return size; });
}
