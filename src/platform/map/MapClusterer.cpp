#include "platform/map/MapClusterer.h"

#include "platform/map/MapProjection.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

// Items are found by the grid cells they touch, so that 10,000 markers cost no 10,000^2 comparisons.
class CellIndex {
 public:
  explicit CellIndex(double cellSize) : _cellSize(cellSize) {}

  // Visits the items near the point until the visitor answers true. East and west meet at the date line, so a point
  // near one edge of the world also looks near the other (an item may then be visited twice).
  template <class F>
  void forNear(const QPointF& point, double reach, double worldSize, F&& visit) const {
    for (const double shift : {0.0, worldSize, -worldSize}) {
      const double x = point.x() + shift;
      if (shift != 0 && (x + reach < 0 || x - reach > worldSize)) continue;
      if (forNearIn(QPointF(x, point.y()), reach, visit)) return;
    }
  }

  void insert(const QPointF& point, int item) { _cells[key(cell(point.x()), cell(point.y()))].push_back(item); }

 private:
  template <class F>
  bool forNearIn(const QPointF& point, double reach, F& visit) const {
    const int x0 = cell(point.x() - reach), x1 = cell(point.x() + reach);
    const int y0 = cell(point.y() - reach), y1 = cell(point.y() + reach);
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y)
        if (const auto found = _cells.constFind(key(x, y)); found != _cells.constEnd())
          for (int item : *found)
            if (visit(item)) return true;
    return false;
  }
  int cell(double value) const { return static_cast<int>(std::floor(value / _cellSize)); }
  static quint64 key(int x, int y) { return (quint64(quint32(x)) << 32) | quint32(y); }

  double _cellSize;
  QHash<quint64, std::vector<int>> _cells;
};

// The way from one point to the other the short way round the globe.
QPointF offset(const QPointF& from, const QPointF& to, double worldSize) {
  return {std::remainder(to.x() - from.x(), worldSize), to.y() - from.y()};
}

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
  const double worldSize = MapProjection::worldSize(zoom);
  for (int i : order) {
    const MapAnnotation& annotation = annotations[i];
    const QPointF point = MapProjection::worldPoint(annotation.coordinate, zoom);
    int joined = -1;
    bool covers = false;
    index.forNear(point, 2 * maxRadius, worldSize, [&](int item) {
      const QPointF apart = offset(point, seeds[item], worldSize);
      if (std::hypot(apart.x(), apart.y()) >= annotation.collisionRadius + items[item].radius) return false;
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
    // Members on the far side of the date line count from the seed's side, and the mean goes back into the world.
    const QPointF seed = item.worldPoint;
    QPointF sum;
    for (int member : item.members)
      sum += offset(seed, MapProjection::worldPoint(annotations[member].coordinate, zoom), worldSize);
    const QPointF mean = seed + sum / double(item.members.size());
    item.worldPoint = QPointF(std::fmod(mean.x() + worldSize, worldSize), mean.y());
    item.coordinate = MapProjection::coordinate(item.worldPoint, zoom);
  }
  return items;
}
