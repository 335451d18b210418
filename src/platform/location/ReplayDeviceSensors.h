#pragma once

#include "platform/location/DeviceSensors.h"

#include <QElapsedTimer>

#include <memory>
#include <variant>
#include <vector>

class QTimer;

// Replays a sensor script: a JSON Lines file, one reading a line, "t" in seconds from the start:
//   {"t": 0, "location": {"latitude": 48.2, "longitude": 16.37, "altitude": 180,
//                          "horizontalAccuracy": 5, "verticalAccuracy": 3}}
//   {"t": 0.5, "heading": {"trueHeading": 90, "headingAccuracy": 10}}                        (degrees)
//   {"t": 1, "attitude": [m11, m12, m13, m21, m22, m23, m31, m32, m33]}
//   {"t": 1, "beacons": [{"major": 18247, "minor": 3, "rssi": -60, "proximity": 2, "accuracy": 1.5}]}
//   {"t": 2, "proximity": true}
// Only latitude and longitude of a location are required; a missing altitude is 0 and a missing accuracy
// unknown (-1). The attitude rows are the device axes in the frame x north, y west, z up. Beacon proximity is
// 0 unknown, 1 immediate, 2 near, 3 far; the beacons belong to the region being ranged. A line that cannot be
// read is logged and skipped; readings are replayed in time order.
//
// A reading is delivered only while its service runs (location updates, ranging, heading, device motion,
// proximity monitoring), as a device reports nothing from a sensor nobody listens to. Tests step the script
// with deliverUntil(); play() replays it in real time.
class ReplayDeviceSensors : public DeviceSensors {
 public:
  // An unreadable file is logged and replays nothing.
  static std::shared_ptr<ReplayDeviceSensors> create(const QString& scriptPath);
  ~ReplayDeviceSensors() override;

  // Delivers every reading up to the time (seconds from the start); the clock then stands there.
  void deliverUntil(double time);
  // Replays from the current script time on, speed times faster than real time.
  void play(double speed = 1.0);

  size_t readingCount() const { return _readings.size(); }
  std::optional<DesiredAccuracy> desiredAccuracy() const { return _desiredAccuracy; }
  std::optional<double> deviceMotionUpdateInterval() const { return _motionInterval; }
  bool isUpdatingHeading() const { return _isUpdatingHeading; }
  bool isDeviceMotionActive() const { return _motionHandler != nullptr; }
  bool isProximityMonitoringEnabled() const { return _isProximityMonitoringEnabled; }
  std::optional<BeaconRegion> rangedRegion() const { return _rangedRegion; }

  double currentTime() const override { return _time; }
  void startUpdatingLocation() override { _isUpdatingLocation = true; }
  void setDesiredAccuracy(DesiredAccuracy accuracy) override { _desiredAccuracy = accuracy; }
  void startRangingBeacons(const BeaconRegion& region) override { _rangedRegion = region; }
  void startUpdatingHeading() override { _isUpdatingHeading = true; }
  void stopUpdatingHeading() override;
  std::optional<Heading> heading() const override { return _heading; }
  bool isDeviceMotionAvailable() const override { return _hasAttitudes; }
  bool isMagneticNorthReferenceAvailable() const override { return true; }
  void setDeviceMotionUpdateInterval(double seconds) override { _motionInterval = seconds; }
  void startDeviceMotionUpdates(const std::shared_ptr<OperationQueue>& queue, bool magneticNorthReference,
                                MotionHandler handler) override;
  void stopDeviceMotionUpdates() override;
  void setProximityMonitoringEnabled(bool enabled) override { _isProximityMonitoringEnabled = enabled; }
  bool proximityState() const override { return _isProximityMonitoringEnabled && _isNear; }

 private:
  using Value = std::variant<LocationFix, Heading, RotationMatrix, std::vector<BeaconReading>, bool>;
  struct Reading {
    double time = 0.0;
    Value value;
  };

  ReplayDeviceSensors() = default;
  void load(const QString& scriptPath);
  static std::vector<Reading> readLine(const QByteArray& line);
  void deliver(const Value& value);
  void deliverAttitude(const RotationMatrix& attitude);
  void deliverProximity(bool isNear);

  std::vector<Reading> _readings;
  size_t _next = 0;
  double _time = 0.0;
  bool _hasAttitudes = false;

  bool _isUpdatingLocation = false;
  std::optional<DesiredAccuracy> _desiredAccuracy;
  std::optional<BeaconRegion> _rangedRegion;
  bool _isUpdatingHeading = false;
  std::optional<Heading> _heading;
  std::optional<double> _motionInterval;
  std::shared_ptr<OperationQueue> _motionQueue;
  MotionHandler _motionHandler;
  bool _isMagneticNorthReference = false;
  bool _isProximityMonitoringEnabled = false;
  bool _isNear = false;

  std::unique_ptr<QTimer> _playTimer;
  QElapsedTimer _playClock;
  double _playStartTime = 0.0;
  double _playSpeed = 1.0;
};
