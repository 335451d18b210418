#include "platform/location/LocationFix.h"

#include <QGeoPositionInfo>

#include <cmath>

namespace {

// Qt reports a missing accuracy as NaN, which would poison every distance range built from it.
double accuracy(const QGeoPositionInfo& info, QGeoPositionInfo::Attribute attribute) {
  const double value = info.attribute(attribute);
  return std::isnan(value) ? -1.0 : value;
}

}  // namespace

LocationFix LocationFix::fromPositionInfo(const QGeoPositionInfo& info) {
  const QGeoCoordinate coordinate = info.coordinate();
  LocationFix fix{coordinate.latitude(), coordinate.longitude(), coordinate.altitude(),
                  accuracy(info, QGeoPositionInfo::HorizontalAccuracy),
                  accuracy(info, QGeoPositionInfo::VerticalAccuracy)};
  // A fix without a height counts as sea level, so a vertical accuracy would claim a height it does not have.
  if (std::isnan(fix.altitude)) {
    fix.altitude = 0.0;
    fix.verticalAccuracy = -1.0;
  }
  return fix;
}
