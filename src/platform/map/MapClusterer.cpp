#include "platform/map/MapClusterer.h"

#include "platform/map/MapProjection.h"

#include <QHash>
#include <QLineF>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Items are found by the grid cells they touch, so that 10,000 markers cost no 10,000^2 comparisons.
class CellIndex {
 public:
  explicit CellIndex(double cellSize) : _cellSize(cellSize) {}

  template <class F>
  void forNear(const QPointF& point, double reach, F&& visit) const {
    const int x0 = cell(point.x() - reach), x1 = cell(point.x() + reach);
    const int y0 = cell(point.y() - reach), y1 = cell(point.y() + reach);
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y)
        if (const auto found = _cells.constFind(key(x, y)); found != _cells.constEnd())
          for (int item : *found)
            if (visit(item)) return;
  }

  void insert(const QPointF& point, int item) { _cells[key(cell(point.x()), cell(point.y()))].push_back(item); }

 private:
  int cell(double value) const { return static_cast<int>(std::floor(value / _cellSize)); }
  static quint64 key(int x, int y) { return (quint64(quint32(x)) << 32) | quint32(y); }

  double _cellSize;
  QHash<quint64, std::vector<int>> _cells;
};

}  // namespace

std::vector<MapItem> MapClusterer::cluster(const std::vector<MapAnnotation>& annotations, double zoom) {
  std::vector<int> order(annotations.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return annotations[a].displayPriority > annotations[b].displayPriority;
  });
  double maxRadius = 1;
  for (const auto& annotation : annotations) maxRadius = std::max(maxRadius, annotation.collisionRadius);

  std::vector<MapItem> items;
  std::vector<QPointF> seeds;  // where each item began: clusters grow around it, not around a moving mean
  CellIndex index(2 * maxRadius);
  for (int i : order) {
    const MapAnnotation& annotation = annotations[i];
    const QPointF point = MapProjection::worldPoint(annotation.coordinate, zoom);
    int joined = -1;
    bool covers = false;
    index.forNear(point, 2 * maxRadius, [&](int item) {
      if (QLineF(point, seeds[item]).length() >= annotation.collisionRadius + items[item].radius) return false;
      const MapAnnotation& first = annotations[items[item].members.front()];
      if (!annotation.clusteringIdentifier.isEmpty() && first.clusteringIdentifier == annotation.clusteringIdentifier) {
        joined = item;
        return true;
      }
      covers = true;
      return false;
    });
    if (joined >= 0) {
      items[joined].members.push_back(i);
    } else if (!covers || annotation.displayPriority >= MapAnnotation::requiredPriority) {
      items.push_back({{i}, annotation.coordinate, point, annotation.collisionRadius});
      seeds.push_back(point);
      index.insert(point, int(items.size()) - 1);
    }
  }
  for (MapItem& item : items) {
    if (!item.isCluster()) continue;
    QPointF sum;
    for (int member : item.members) sum += MapProjection::worldPoint(annotations[member].coordinate, zoom);
    item.worldPoint = sum / double(item.members.size());
    item.coordinate = MapProjection::coordinate(item.worldPoint, zoom);
  }
  return items;
}
