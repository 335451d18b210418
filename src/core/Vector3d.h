#pragma once

#include "core/Synchronizable.h"
#include "platform/location/RotationMatrix.h"

#include <QJsonObject>
#include <QStringList>

#include <array>
#include <optional>

// The system's three-dimensional vector: camera axes, positions relative to the camera, directions of
// activators and points on the earth sphere (equator in the x-z plane, north pole on +y).
class Vector3d : public Synchronizable {
 public:
  Vector3d() = default;
  Vector3d(double x_, double y_, double z_) : x(x_), y(y_), z(z_) {}

  static Vector3d fromLatitudeLongitude(double latitude, double longitude, double radius);
  static Vector3d fromLatitudeLongitudeRadians(double latitude, double longitude, double radius);

  Vector3d operator+(const Vector3d& b) const { return {x + b.x, y + b.y, z + b.z}; }
  Vector3d operator-(const Vector3d& b) const { return {x - b.x, y - b.y, z - b.z}; }
  Vector3d& operator+=(const Vector3d& b) { return *this = *this + b; }
  Vector3d& operator-=(const Vector3d& b) { return *this = *this - b; }
  Vector3d operator*(double s) const { return {x * s, y * s, z * s}; }
  friend Vector3d operator*(double s, const Vector3d& a) { return a * s; }
  Vector3d operator/(double s) const { return {x / s, y / s, z / s}; }
  bool operator==(const Vector3d& b) const { return x == b.x && y == b.y && z == b.z; }

  static double dot(const Vector3d& a, const Vector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  double lengthSquared() const { return dot(*this, *this); }
  double length() const;
  static double distanceSquared(const Vector3d& a, const Vector3d& b) { return (b - a).lengthSquared(); }
  static double distance(const Vector3d& a, const Vector3d& b);
  static double cosAngle(const Vector3d& a, const Vector3d& b);
  // Absent for a vector too short to give a direction.
  std::optional<Vector3d> normalized() const;
  // A vector too short to give a direction becomes (0, 0, length).
  Vector3d withLength(double newLength) const;
  Vector3d rotated(const RotationMatrix& m) const;

  // How well the view direction v matches u, given the uncertainty angle (radians) of the headings:
  // (blend at half the angle, cosine of the full angle, blend at the full angle). A blend moves from the
  // full cosine (angle 0) to the cosine that only counts the difference of elevations (angle pi); a
  // negative or undefined angle gives that elevation-only cosine. x and y span the horizontal plane.
  static std::array<double, 3> viewDirectionMatch(const Vector3d& u, double angle, const Vector3d& v);

  // Squared distance below 1e-4.
  bool isNearlyEqual(const Synchronizable& other) const override;

  QJsonObject toJson() const;
  // All three keys are required; throws DecodingError.
  static Vector3d fromJson(const QJsonObject& json, const QStringList& codingPath = {});

  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

inline Vector3d operator*(const RotationMatrix& m, const Vector3d& a) { return a.rotated(m); }
