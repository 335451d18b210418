/*
 * Does the vector arithmetic that needs roots, angles or JSON; the header holds the plain
 * operators. Most results rest on length(), and normalized() and withLength() share one limit
 * below which a vector has no direction. The vertical axis depends on the use: y for points on the
 * sphere, z for view directions.
 */
#include "core/Vector3d.h"

#include "core/JsonDecoding.h"

#include <cmath>
#include <numbers>

namespace {

// The smallest normal float: shorter vectors are treated as having no direction.
constexpr double minimumLength = 0x1p-126;

double horizontalLength(const Vector3d& w) { return std::sqrt(w.x * w.x + w.y * w.y); }

}  // namespace

Vector3d Vector3d::fromLatitudeLongitude(double latitude, double longitude, double radius) {
  constexpr double radiansPerDegree = std::numbers::pi / 180.0;
  return fromLatitudeLongitudeRadians(latitude * radiansPerDegree, longitude * radiansPerDegree, radius);
}

// Latitude 0 and longitude 0 give (radius, 0, 0); longitude 90 degrees gives (0, 0, radius).
Vector3d Vector3d::fromLatitudeLongitudeRadians(double latitude, double longitude, double radius) {
  return {radius * std::cos(latitude) * std::cos(longitude), radius * std::sin(latitude),
          radius * std::cos(latitude) * std::sin(longitude)};
}

double Vector3d::length() const { return std::sqrt(lengthSquared()); }

double Vector3d::distance(const Vector3d& a, const Vector3d& b) { return std::sqrt(distanceSquared(a, b)); }

// Both vectors need a length: a zero vector makes this 0/0, which is NaN.
double Vector3d::cosAngle(const Vector3d& a, const Vector3d& b) { return dot(a, b) / (b.length() * a.length()); }

std::optional<Vector3d> Vector3d::normalized() const {
  const double l = length();
  // Written as a negation so that a NaN length also counts as no direction.
  if (!(l > minimumLength)) return std::nullopt;
  return *this / l;
}

Vector3d Vector3d::withLength(double newLength) const {
  const double l = length();
  if (!(l > minimumLength)) return {0.0, 0.0, newLength};
  return *this * (newLength / l);
}

Vector3d Vector3d::rotated(const RotationMatrix& m) const {
  return {m.m11 * x + m.m12 * y + m.m13 * z, m.m21 * x + m.m22 * y + m.m23 * z, m.m31 * x + m.m32 * y + m.m33 * z};
}

std::array<double, 3> Vector3d::viewDirectionMatch(const Vector3d& u, double angle, const Vector3d& v) {
  const double lengths = v.length() * u.length();
  const double cosFull = dot(u, v) / lengths;
  // Turning both vectors to the same heading makes their horizontal parts parallel, so the product
  // of their lengths replaces their dot product.
  const double cosAligned = (horizontalLength(u) * horizontalLength(v) + u.z * v.z) / lengths;
  if (!(angle >= 0.0)) return {cosAligned, cosFull, cosAligned};
  const auto blend = [&](double weight) { return (1.0 - weight) * cosAligned + weight * cosFull; };
  // The weight falls from 1 at angle 0 to 0 at pi. For u = (1, 0, 0), v = (0, 1, 0) and angle
  // pi/2, cosFull is 0 and cosAligned 1; the weights 0.854 and 0.5 give about (0.146, 0, 0.5).
  return {blend((std::cos(angle / 2.0) + 1.0) / 2.0), cosFull, blend((std::cos(angle) + 1.0) / 2.0)};
}

bool Vector3d::isNearlyEqual(const Synchronizable& other) const {
  const auto* vector = dynamic_cast<const Vector3d*>(&other);
  // The limit is on the squared distance, so vectors less than 0.01 apart match.
  return vector && distanceSquared(*this, *vector) < 1e-4;
}

QJsonObject Vector3d::toJson() const {
  return {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}, {QStringLiteral("z"), z}};
}

Vector3d Vector3d::fromJson(const QJsonObject& json, const QStringList& codingPath) {
  // Braces evaluate left to right, so with several keys missing x is reported first.
  return {JsonDecoding::requiredDouble(json, QStringLiteral("x"), codingPath),
          JsonDecoding::requiredDouble(json, QStringLiteral("y"), codingPath),
          JsonDecoding::requiredDouble(json, QStringLiteral("z"), codingPath)};
}
