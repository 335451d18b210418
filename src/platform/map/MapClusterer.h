#pragma once

#include "platform/map/MapAnnotation.h"

#include <QString>

#include <functional>
#include <vector>

// Groups annotations for one zoom level. The result depends on the zoom only, not on where the map
// looks, so that panning reuses it and clusters do not flicker while the map moves.
class MapClusterer {
 public:
  // How far the picture of a cluster of that many members of the clustering identifier reaches around its point.
  using ClusterReach = std::function<double(const QString& clusteringIdentifier, size_t memberCount)>;

  // Annotations are placed by falling priority (ties in list order); each joins the first item of its
  // clustering identifier whose circle its own circle overlaps, else it stands alone, unless it is below
  // the required priority and overlaps an item already placed: then it is hidden. Without a reach a cluster
  // reaches as far as its first member; with one, clusters reach as far as their pictures, and items of one
  // identifier whose circles then overlap merge, so that no two of them cover each other.
  static std::vector<MapItem> cluster(const std::vector<MapAnnotation>& annotations, double zoom,
                                      const ClusterReach& reach = {});
};
