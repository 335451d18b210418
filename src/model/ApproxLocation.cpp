/*
 * Carries a sensor position between fixes, JSON and distance calculations. Both distance methods
 * turn the positions into earth-centred points, measure between those, and widen the result by the
 * accuracies of both ends. They treat the accuracies differently: distance() adds horizontal and
 * vertical parts, while distanceRange() combines them as a root of squares and can cap them. Lower
 * bounds stop at 0.
 */
#include "model/ApproxLocation.h"

#include "core/JsonDecoding.h"

#include <cmath>

namespace {

// Accuracies of 0 or less count as 10 m each, so horizontal 5 with vertical -1 gives 5 + 10 = 15.
double margin(const ApproxLocation& location) {
  const auto part = [](double accuracy) { return accuracy > 0.0 ? accuracy : 10.0; };
  return part(location.horizontalAccuracy) + part(location.verticalAccuracy);
}

// Not a number gives 0 as well.
double notBelowZero(double value) { return value >= 0.0 ? value : 0.0; }

}  // namespace

std::shared_ptr<ApproxLocation> ApproxLocation::create() {
  return std::shared_ptr<ApproxLocation>(new ApproxLocation());
}

std::shared_ptr<ApproxLocation> ApproxLocation::create(const ApproxLocation& copying) {
  return std::shared_ptr<ApproxLocation>(new ApproxLocation(copying));
}

std::shared_ptr<ApproxLocation> ApproxLocation::initFromLocation(const LocationFix& fix) {
  auto location = create();
  location->latitude = fix.latitude;
  location->longitude = fix.longitude;
  location->altitude = fix.altitude;
  location->horizontalAccuracy = fix.horizontalAccuracy;
  location->verticalAccuracy = fix.verticalAccuracy;
  return location;
}

std::shared_ptr<ApproxLocation> ApproxLocation::fromJson(const QJsonObject& json, const QStringList& codingPath) {
  const auto read = [&](const char* key) {
    // A missing key throws before the location is returned, so a partly filled one never reaches
    // the caller.
    return JsonDecoding::requiredDouble(json, QString::fromLatin1(key), codingPath);
  };
  auto location = create();
  location->latitude = read("latitude");
  location->longitude = read("longitude");
  location->altitude = read("altitude");
  location->horizontalAccuracy = read("horizontalAccuracy");
  location->verticalAccuracy = read("verticalAccuracy");
  return location;
}

QJsonObject ApproxLocation::toJson() const {
  // The keys must match those fromJson() reads. Negative accuracies are written as they are and so
  // survive a round trip.
  return {{QStringLiteral("latitude"), latitude},
          {QStringLiteral("longitude"), longitude},
          {QStringLiteral("altitude"), altitude},
          {QStringLiteral("horizontalAccuracy"), horizontalAccuracy},
          {QStringLiteral("verticalAccuracy"), verticalAccuracy}};
}

Vector3d ApproxLocation::earthCentredPosition() const {
  return Vector3d::fromLatitudeLongitude(latitude, longitude, altitude + earthRadius);
}

double ApproxLocation::distance(const ApproxLocation& other, ApproximationType type) const {
  const double d = Vector3d::distance(earthCentredPosition(), other.earthCentredPosition());
  switch (type) {
    case ApproximationType::average:
      return d;
    case ApproximationType::minimum:
      // With d = 100 and margins of 15 and 20 the minimum is 65 and the maximum 135; with d = 30
      // the minimum would be -5 and becomes 0.
      return notBelowZero(d - margin(*this) - margin(other));
    case ApproximationType::maximum:
      return d + margin(*this) + margin(other);
  }
  // Reached only for a value outside the enum, which is treated like the average.
  return d;
}

ApproxNumber ApproxLocation::distanceRange(const ApproxLocation& other, std::optional<double> accuracyCap) const {
  double a1 = horizontalAccuracy < 0.0 ? 10.0 : horizontalAccuracy;
  double a2 = other.horizontalAccuracy < 0.0 ? 10.0 : other.horizontalAccuracy;
  Vector3d p1;
  Vector3d p2;
  // One unknown vertical accuracy puts both points on the sphere of earthRadius, so that a
  // doubtful altitude cannot add to the distance. An accuracy of 0 counts as known here.
  if (verticalAccuracy < 0.0 || other.verticalAccuracy < 0.0) {
    p1 = Vector3d::fromLatitudeLongitude(latitude, longitude, earthRadius);
    p2 = Vector3d::fromLatitudeLongitude(other.latitude, other.longitude, earthRadius);
  } else {
    p1 = earthCentredPosition();
    p2 = other.earthCentredPosition();
    // Horizontal 3 and vertical 4 give 5. If the other side has 6 and 8, which give 10, a distance
    // of 100 ranges from 85 to 115.
    a1 = std::sqrt(a1 * a1 + verticalAccuracy * verticalAccuracy);
    a2 = std::sqrt(a2 * a2 + other.verticalAccuracy * other.verticalAccuracy);
  }
  // The cap applies to each side after the combination: a cap of 8 turns 5 and 10 into 5 and 8,
  // and the range becomes 87 to 113.
  if (accuracyCap) {
    if (a1 > *accuracyCap) a1 = *accuracyCap;
    if (a2 > *accuracyCap) a2 = *accuracyCap;
  }
  const double d = Vector3d::distance(p1, p2);
  return {d, notBelowZero(d - a1 - a2), d + a1 + a2};
}

bool ApproxLocation::isNearlyEqual(const Synchronizable& other) const {
  const auto* location = dynamic_cast<const ApproxLocation*>(&other);
  if (!location) return false;
  // The bound is strict, and a field that is not a number on either side makes the locations
  // differ.
  const auto near = [](double a, double b) { return std::abs(a - b) < 0.1; };
  return near(latitude, location->latitude) && near(longitude, location->longitude) &&
         near(altitude, location->altitude) && near(horizontalAccuracy, location->horizontalAccuracy) &&
         near(verticalAccuracy, location->verticalAccuracy);
}

bool ApproxLocation::operator==(const ApproxLocation& other) const {
  return latitude == other.latitude && longitude == other.longitude && altitude == other.altitude &&
         horizontalAccuracy == other.horizontalAccuracy && verticalAccuracy == other.verticalAccuracy;
}
