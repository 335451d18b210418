/*
 * Walks the sections from top to bottom with a running position, breaking lines by width, and
 * returns one frame per item. contentHeight then takes those frames to find how tall the
 * collection is.
 */
#include "platform/ui/FlowLayout.h"

#include <algorithm>

std::vector<FlowLayout::Attributes> FlowLayout::layout(int width, const std::vector<int>& itemsPerSection,
                                                       const SizeForItem& sizeForItem) const {
  std::vector<Attributes> attributes;
  int top = 0;
  for (int section = 0; section < static_cast<int>(itemsPerSection.size()); ++section) {
    top += sectionInset.top();
    const int left = sectionInset.left();
    const int right = width - sectionInset.right();
    int x = left;
    int lineTop = top;
    int lineBottom = top;
    for (int item = 0; item < itemsPerSection[static_cast<size_t>(section)]; ++item) {
      const IndexPath indexPath{section, item};
      const QSize size = sizeForItem ? sizeForItem(indexPath) : itemSize;
      // With width 320, no insets and the default sizes, the fifth item ends at 290; the sixth
      // would end at 350, so it starts a line at 60. An item at the left edge never wraps, so one
      // that is too wide leaves no empty line.
      if (x > left && x + size.width() > right) {
        x = left;
        lineTop = lineBottom + minimumLineSpacing;
      }
      attributes.push_back({indexPath, QRect(QPoint(x, lineTop), size)});
      x += size.width() + minimumInteritemSpacing;
      lineBottom = std::max(lineBottom, lineTop + size.height());
    }
    top = lineBottom + sectionInset.bottom();
  }
  return attributes;
}

int FlowLayout::contentHeight(const std::vector<Attributes>& attributes, const QMargins& lastInset) {
  int bottom = 0;
  // QRect's bottom is top + height - 1, hence the added 1.
  for (const Attributes& item : attributes) bottom = std::max(bottom, item.frame.bottom() + 1);
  return attributes.empty() ? 0 : bottom + lastInset.bottom();
}
