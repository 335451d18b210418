#include "ui/map/PinsClusterAnnotationView.h"

#include "ui/map/MapMarkerStyle.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

double PinsClusterAnnotationView::radius(int memberCount) {
  return std::min(annotationRadius * std::pow(double(memberCount), 0.25), 3 * annotationRadius);
}

QImage PinsClusterAnnotationView::makeCountImage(int memberCount, double scale) {
  const double s = radius(memberCount);
  QImage image = MapMarkerStyle::transparentImage(2 * s, scale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(MapMarkerStyle::pinColor());
  painter.drawEllipse(QPointF(s, s), s, s);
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
