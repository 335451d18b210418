#pragma once

#include "platform/ui/IndexPath.h"

#include <QMargins>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

// Places the items of a collection in lines, left to right, a new line when the next item does not fit;
// items of one line share its top. Sections follow one another, each with its insets.
class FlowLayout {
 public:
  struct Attributes {
    IndexPath indexPath;
    QRect frame;
  };
  using SizeForItem = std::function<QSize(const IndexPath&)>;

  virtual ~FlowLayout() = default;

  QSize itemSize = {50, 50};
  int minimumLineSpacing = 10;
  int minimumInteritemSpacing = 10;
  QMargins sectionInset;

  // The frames of every item for a collection of the given width, in item order.
  virtual std::vector<Attributes> layout(int width, const std::vector<int>& itemsPerSection,
                                         const SizeForItem& sizeForItem) const;
  static int contentHeight(const std::vector<Attributes>& attributes, const QMargins& lastInset);
};
