#pragma once

#include <QGeoCoordinate>
#include <QImage>
#include <QPointF>
#include <QString>

#include <vector>

// One marker on the map. Markers that share a clustering identifier merge into one cluster when their
// circles overlap; a marker below the required priority gives way to any marker it would cover.
struct MapAnnotation {
  static constexpr int requiredPriority = 1000;
  static constexpr int lowPriority = 250;
  static constexpr double defaultRadius = 10;

  QString id;
  QGeoCoordinate coordinate;
  QImage image;  // drawn centred on the coordinate; null gives the plain marker
  int displayPriority = requiredPriority;
  QString clusteringIdentifier;  // empty: never clusters
  double collisionRadius = defaultRadius;  // pixels

  static double radiusOf(const QImage& image);
};

// What the map shows for one place: a single marker, or a cluster of markers with one identifier.
struct MapItem {
  std::vector<int> members;  // indices into the map's annotations, highest priority first
  QGeoCoordinate coordinate;
  QPointF worldPoint;  // at the zoom the items were made for
  double radius = MapAnnotation::defaultRadius;

  bool isCluster() const { return members.size() > 1; }
};
