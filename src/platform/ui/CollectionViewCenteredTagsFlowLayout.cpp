#include "platform/ui/CollectionViewCenteredTagsFlowLayout.h"

#include <algorithm>

namespace {

struct Row {
  int start;
  int end;
};

// The frame's top against the bottom of all frames so far: QRect's bottom is inclusive.
bool startsRow(const QRect& frame, int bottom) { return frame.top() >= bottom; }

}  // namespace

std::vector<FlowLayout::Attributes> CollectionViewCenteredTagsFlowLayout::layout(
    int width, const std::vector<int>& itemsPerSection, const SizeForItem& sizeForItem) const {
  auto attributes = FlowLayout::layout(width, itemsPerSection, sizeForItem);
  std::vector<QRect> frames;
  for (const auto& item : attributes) frames.push_back(item.frame);
  frames = centredRows(std::move(frames), minimumInteritemSpacing, width);
  for (size_t index = 0; index < attributes.size(); ++index) attributes[index].frame = frames[index];
  return attributes;
}

std::vector<QRect> CollectionViewCenteredTagsFlowLayout::centredRows(std::vector<QRect> frames, int spacing,
                                                                     int width) {
  // First pass: pack each line from the margin and measure it.
  std::vector<Row> rows;
  int x = margin;
  int bottom = -1;
  for (QRect& frame : frames) {
    if (startsRow(frame, bottom)) {
      x = margin;
      rows.push_back({margin, 0});
    }
    frame.moveLeft(x);
    x += frame.width() + spacing;
    bottom = std::max(bottom, frame.bottom() + 1);
    rows.back().end = x - spacing;
  }
  // Second pass: move every line to the middle.
  size_t row = 0;
  bottom = -1;
  for (QRect& frame : frames) {
    if (startsRow(frame, bottom)) {
      const Row& measured = rows[row++];
      x = margin + (width - margin - (measured.end - measured.start) - margin) / 2;
    }
    frame.moveLeft(x);
    x += frame.width() + spacing;
    bottom = std::max(bottom, frame.bottom() + 1);
  }
  return frames;
}
