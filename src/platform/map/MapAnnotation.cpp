/*
 * Takes half a picture's longer side, in device-independent pixels, as collision radius.
 */
#include "platform/map/MapAnnotation.h"

#include <algorithm>

double MapAnnotation::radiusOf(const QImage& image) {
  if (image.isNull()) return defaultRadius;
  return std::max(image.width(), image.height()) / (2.0 * image.devicePixelRatio());
}
