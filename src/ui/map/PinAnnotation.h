#pragma once

#include <QGeoCoordinate>

#include <memory>

class ApproxLocation;

// Where the device stood when an activator of an object was recorded.
class PinAnnotation {
 public:
  explicit PinAnnotation(const std::shared_ptr<ApproxLocation>& location);

  const QGeoCoordinate& coordinate() const { return _coordinate; }
  std::shared_ptr<ApproxLocation> location() const { return _location.lock(); }

 private:
  QGeoCoordinate _coordinate;
  std::weak_ptr<ApproxLocation> _location;
};
