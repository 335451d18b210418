#pragma once

#include "platform/map/MapAnnotation.h"

#include <vector>

// Groups annotations for one zoom level. The result depends on the zoom only, not on where the map
// looks, so that panning reuses it and clusters do not flicker while the map moves.
class MapClusterer {
 public:
  // Annotations are placed by falling priority (ties in list order); each joins the first item of its
  // clustering identifier whose circle its own circle overlaps, else it stands alone, unless it is below
  // the required priority and overlaps an item already placed: then it is hidden.
  static std::vector<MapItem> cluster(const std::vector<MapAnnotation>& annotations, double zoom);
};
