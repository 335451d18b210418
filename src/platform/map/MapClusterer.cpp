#include "platform/map/MapClusterer.h"

#include "platform/map/MapProjection.h"

#include <QHash>
#include <QSet>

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

double distance(const QPointF& from, const QPointF& to, double worldSize) {
  const QPointF apart = offset(from, to, worldSize);
  return std::hypot(apart.x(), apart.y());
}

// A cluster stands at the mean of its members. Members on the far side of the date line count from the side of the
// point it stood at, and the mean goes back into the world.
void centreOnMembers(MapItem& item, const std::vector<MapAnnotation>& annotations, double zoom) {
  const double worldSize = MapProjection::worldSize(zoom);
  const QPointF from = item.worldPoint;
  QPointF sum;
  for (int member : item.members)
    sum += offset(from, MapProjection::worldPoint(annotations[member].coordinate, zoom), worldSize);
  const QPointF mean = from + sum / double(item.members.size());
  item.worldPoint = QPointF(std::fmod(mean.x() + worldSize, worldSize), mean.y());
  item.coordinate = MapProjection::coordinate(item.worldPoint, zoom);
}

const QString& identifierOf(const MapItem& item, const std::vector<MapAnnotation>& annotations) {
  return annotations[item.members.front()].clusteringIdentifier;
}

// Clusters are drawn larger than their members, and grow as members join after their neighbours were placed: those
// whose pictures would overlap merge, until none do. Only a cluster that grew can cover a neighbour (two single markers
// that would have overlapped were clustered when placed), so each round looks around those alone.
void mergeOverlapping(std::vector<MapItem>& items, const std::vector<MapAnnotation>& annotations, double zoom,
                      const MapClusterer::ClusterReach& reach) {
  const double worldSize = MapProjection::worldSize(zoom);
  double largest = 1;
  for (const MapItem& item : items) largest = std::max(largest, item.radius);
  // A cluster that moved is found at its new point too; where it stood before, it is found again and measured anew.
  CellIndex index(2 * largest);
  std::vector<size_t> grown;
  for (size_t k = 0; k < items.size(); ++k) {
    index.insert(items[k].worldPoint, int(k));
    if (items[k].isCluster()) grown.push_back(k);
  }
  std::vector<bool> gone(items.size(), false);
  while (!grown.empty()) {
    std::vector<size_t> growing;
    for (const size_t k : grown) {
      const QString& identifier = identifierOf(items[k], annotations);
      if (gone[k] || identifier.isEmpty()) continue;
      std::vector<size_t> joining;
      index.forNear(items[k].worldPoint, items[k].radius + largest, worldSize, [&](int found) {
        const auto other = size_t(found);
        if (other == k || gone[other] || identifierOf(items[other], annotations) != identifier) return false;
        if (distance(items[k].worldPoint, items[other].worldPoint, worldSize) < items[k].radius + items[other].radius) {
          gone[other] = true;
          joining.push_back(other);
        }
        return false;
      });
      if (joining.empty()) continue;
      MapItem& item = items[k];
      for (const size_t other : joining)
        item.members.insert(item.members.end(), items[other].members.begin(), items[other].members.end());
      // Members keep the order of placement: by falling priority, ties in list order.
      std::sort(item.members.begin(), item.members.end(), [&](int a, int b) {
        const int pa = annotations[size_t(a)].displayPriority, pb = annotations[size_t(b)].displayPriority;
        return pa != pb ? pa > pb : a < b;
      });
      centreOnMembers(item, annotations, zoom);
      item.radius = std::max(item.radius, reach(identifier, item.members.size()));
      largest = std::max(largest, item.radius);
      index.insert(item.worldPoint, int(k));
      growing.push_back(k);
    }
    grown = std::move(growing);
  }
  std::vector<MapItem> kept;
  kept.reserve(items.size());
  for (size_t k = 0; k < items.size(); ++k)
    if (!gone[k]) kept.push_back(std::move(items[k]));
  items = std::move(kept);
}

}  // namespace

std::vector<MapItem> MapClusterer::cluster(const std::vector<MapAnnotation>& annotations, double zoom,
                                           const ClusterReach& reach) {
  std::vector<int> order(annotations.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return annotations[a].displayPriority > annotations[b].displayPriority;
  });
  double largest = 1;
  for (const auto& annotation : annotations) largest = std::max(largest, annotation.collisionRadius);
  // Cells as large as the largest cluster can grow, so that a look around a point stays within a few of them.
  double cellSize = 2 * largest;
  if (reach) {
    QSet<QString> identifiers;
    for (const auto& annotation : annotations) identifiers.insert(annotation.clusteringIdentifier);
    for (const QString& identifier : identifiers)
      cellSize = std::max(cellSize, 2 * reach(identifier, annotations.size()));
  }

  std::vector<MapItem> items;  // each at the point where it began: clusters grow around it, not around a moving mean
  CellIndex index(cellSize);
  const double worldSize = MapProjection::worldSize(zoom);
  for (int i : order) {
    const MapAnnotation& annotation = annotations[i];
    const QPointF point = MapProjection::worldPoint(annotation.coordinate, zoom);
    int joined = -1;
    bool covers = false;
    index.forNear(point, annotation.collisionRadius + largest, worldSize, [&](int item) {
      if (distance(point, items[item].worldPoint, worldSize) >= annotation.collisionRadius + items[item].radius)
        return false;
      const QString& identifier = annotation.clusteringIdentifier;
      if (!identifier.isEmpty() && identifierOf(items[item], annotations) == identifier) {
        joined = item;
        return true;
      }
      covers = true;
      return false;
    });
    if (joined >= 0) {
      MapItem& cluster = items[joined];
      cluster.members.push_back(i);
      if (reach)
        cluster.radius = std::max(cluster.radius, reach(annotation.clusteringIdentifier, cluster.members.size()));
      largest = std::max(largest, cluster.radius);
    } else if (!covers || annotation.displayPriority >= MapAnnotation::requiredPriority) {
      items.push_back({{i}, annotation.coordinate, point, annotation.collisionRadius});
      index.insert(point, int(items.size()) - 1);
    }
  }
  for (MapItem& item : items)
    if (item.isCluster()) centreOnMembers(item, annotations, zoom);
  if (reach) mergeOverlapping(items, annotations, zoom, reach);
  return items;
}
