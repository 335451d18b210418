#pragma once

#include <QHash>
#include <QImage>

// A bubble for activator dots that lie too close together, with their count. Bubbles grow slowly with the
// count so that a crowded area does not cover the map.
class PinsClusterAnnotationView {
 public:
  static constexpr double annotationRadius = 10;

  static double radius(int memberCount);
  static QImage makeCountImage(int memberCount, double scale);

  // Each count is drawn once per scale.
  QImage image(int memberCount, double scale);

 private:
  QHash<int, QImage> _images;
  double _scale = 0;
};
