#pragma once

#include "platform/location/BeaconReading.h"
#include "platform/location/LocationFix.h"
#include "platform/location/RotationMatrix.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OperationQueue;

// The device's location, compass, motion, beacon and proximity services. Location, ranging, authorization and
// proximity news reach the delegate on the main thread; device-motion updates run on the queue they were
// started with. A source that lacks a sensor simply never reports from it.
//
// makeDefault() chooses by the environment:
// - GUIDE_SENSOR_SCRIPT names a sensor script (JSON Lines, see ReplayDeviceSensors) that is replayed in real
//   time from the moment the source is made;
// - otherwise Qt Positioning serves the location: GUIDE_NMEA_FILE names an NMEA log replayed as a simulation,
//   else the system's default position source is used (PositioningDeviceSensors).
class DeviceSensors {
 public:
  enum class DesiredAccuracy { nearestTenMeters, bestForNavigation };
  enum class AuthorizationStatus { notDetermined, restricted, denied, authorized };

  // Degrees; a negative accuracy means the heading is not valid.
  struct Heading {
    double trueHeading = 0.0;
    double headingAccuracy = -1.0;
  };

  struct BeaconRegion {
    QUuid proximityUuid;
    quint16 major = 0;
    QString identifier;
  };

  // The attitude's rows are the device axes expressed in the reference frame: x to magnetic north, y to the
  // west, z up when isMagneticNorthReference, else a frame of arbitrary heading with z up.
  struct DeviceMotion {
    RotationMatrix attitude;
    bool isMagneticNorthReference = false;
  };
  using MotionHandler = std::function<void(const DeviceMotion& motion)>;

  class Delegate {
   public:
    virtual ~Delegate() = default;
    virtual void didUpdateLocations(const std::vector<LocationFix>& locations) = 0;
    virtual void didRangeBeacons(const std::vector<BeaconReading>& beacons, const BeaconRegion& region) = 0;
    virtual void didChangeAuthorizationStatus(AuthorizationStatus status) = 0;
    // Only while proximity monitoring is on.
    virtual void proximityStateDidChange() = 0;
  };

  static std::shared_ptr<DeviceSensors> makeDefault();
  virtual ~DeviceSensors() = default;

  void setDelegate(const std::weak_ptr<Delegate>& delegate) { _delegate = delegate; }

  // Seconds on the source's own steady clock (a replay runs on the script's time).
  virtual double currentTime() const = 0;

  virtual void startUpdatingLocation() = 0;
  virtual void setDesiredAccuracy(DesiredAccuracy accuracy) = 0;
  virtual void startRangingBeacons(const BeaconRegion& region) = 0;

  virtual void startUpdatingHeading() = 0;
  virtual void stopUpdatingHeading() = 0;
  // The latest heading while heading updates run.
  virtual std::optional<Heading> heading() const = 0;

  virtual bool isDeviceMotionAvailable() const = 0;
  virtual bool isMagneticNorthReferenceAvailable() const = 0;
  virtual void setDeviceMotionUpdateInterval(double seconds) = 0;
  // Starting again replaces the running updates.
  virtual void startDeviceMotionUpdates(const std::shared_ptr<OperationQueue>& queue, bool magneticNorthReference,
                                        MotionHandler handler) = 0;
  virtual void stopDeviceMotionUpdates() = 0;

  virtual void setProximityMonitoringEnabled(bool enabled) = 0;
  // Whether something is close to the screen; false while monitoring is off.
  virtual bool proximityState() const = 0;

 protected:
  std::shared_ptr<Delegate> delegate() const { return _delegate.lock(); }

 private:
  std::weak_ptr<Delegate> _delegate;
};
