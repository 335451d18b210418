/*
 * Sizes and draws the bubbles for clusters of dots and keeps them by count. A new scale empties
 * the store, so it holds images of one scale at a time.
 */
#include "ui/map/PinsClusterAnnotationView.h"

#include "ui/map/MapMarkerStyle.h"
#include "ui/map/PinAnnotationView.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// Fourth root of the count, capped at three times the base: 16 dots give 20, 81 or more give 30.
double PinsClusterAnnotationView::radius(int memberCount) {
  return std::min(annotationRadius * std::pow(double(memberCount), 0.25), 3 * annotationRadius);
}

QImage PinsClusterAnnotationView::makeCountImage(int memberCount, double scale) {
  const double s = radius(memberCount);
  // A bigger dot of the same colour as a single spot's, with the count on it.
  QImage image = PinAnnotationView::makeDotImage(s, scale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  MapMarkerStyle::drawCount(painter, memberCount, s);
  return image;
}

QImage PinsClusterAnnotationView::image(int memberCount, double scale) {
  if (scale != _scale) {
    _images.clear();
    _scale = scale;
  }
  auto found = _images.constFind(memberCount);
  if (found == _images.constEnd()) found = _images.insert(memberCount, makeCountImage(memberCount, scale));
  return *found;
}
