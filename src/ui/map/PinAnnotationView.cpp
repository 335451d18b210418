/*
 * Draws the dot as one filled ellipse without an outline: a radius of 10 fills a square 20 wide,
 * edge to edge.
 */
#include "ui/map/PinAnnotationView.h"

#include "ui/map/MapMarkerStyle.h"

#include <QPainter>

QImage PinAnnotationView::makeDotImage(double radius, double scale) {
  QImage image = MapMarkerStyle::transparentImage(2 * radius, scale);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(MapMarkerStyle::pinColor());
  painter.drawEllipse(QPointF(radius, radius), radius, radius);
  return image;
}
