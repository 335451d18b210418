#pragma once

#include "platform/location/DeviceSensors.h"

#include <QElapsedTimer>

#include <memory>

class QGeoPositionInfoSource;

// Location from Qt Positioning. Qt Positioning has no compass, attitude, beacon radio or proximity sensor, so
// those report nothing. The desired accuracy becomes the preferred positioning methods: best for navigation asks
// for satellites, nearest ten metres for any method. Fixes arrive as often as the source makes them.
class PositioningDeviceSensors : public DeviceSensors {
 public:
  // Without a source (none installed) nothing is ever reported.
  static std::shared_ptr<PositioningDeviceSensors> create(std::unique_ptr<QGeoPositionInfoSource> source);
  // Replays an NMEA log as a simulation; an unreadable file is logged and reports nothing.
  static std::shared_ptr<PositioningDeviceSensors> createFromNmeaFile(const QString& path);
  static std::shared_ptr<PositioningDeviceSensors> createWithDefaultSource();
  ~PositioningDeviceSensors() override;

  double currentTime() const override;
  void startUpdatingLocation() override;
  void setDesiredAccuracy(DesiredAccuracy accuracy) override;
  void startRangingBeacons(const BeaconRegion&) override {}
  void startUpdatingHeading() override {}
  void stopUpdatingHeading() override {}
  std::optional<Heading> heading() const override { return std::nullopt; }
  bool isDeviceMotionAvailable() const override { return false; }
  bool isMagneticNorthReferenceAvailable() const override { return false; }
  void setDeviceMotionUpdateInterval(double) override {}
  void startDeviceMotionUpdates(const std::shared_ptr<OperationQueue>&, bool, MotionHandler) override {}
  void stopDeviceMotionUpdates() override {}
  void setProximityMonitoringEnabled(bool) override {}
  bool proximityState() const override { return false; }

 private:
  explicit PositioningDeviceSensors(std::unique_ptr<QGeoPositionInfoSource> source);
  void connectSource();

  std::unique_ptr<QGeoPositionInfoSource> _source;
  QElapsedTimer _clock;
};
