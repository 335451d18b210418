#pragma once

#include <QImage>
#include <QString>

// The small translucent dot where an activator of an object was recorded.
class PinAnnotationView {
 public:
  static inline const QString clusteringIdentifier = QStringLiteral("pinCluster");
  static constexpr double annotationRadius = 10;

  // A filled disc of the radius in the middle of a transparent square twice as wide.
  static QImage makeDotImage(double radius, double scale);
};
