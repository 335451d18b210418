#pragma once

#include "platform/location/DeviceSensors.h"
#include "sensing/BeaconInfo.h"

#include <QSet>
#include <QString>
#include <QUuid>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class ApproxLocation;
class CameraViewInfo;
class DevicePositionDelegate;
class DeviceProximityDelegate;
class OperationQueue;
class QTimer;

// The single source of the device's physical situation: the camera pose, the spot beacons seen during the
// last three seconds, the nearest spot beacon and the proximity sensor. Lives on the main thread; only
// lastCameraView() may be read from other threads.
//
// The spot beacons' proximity UUID is read once, at creation, from the defaults key "SpotBeaconUuid"; without
// a valid UUID there, defaultSpotBeaconUuid is ranged.
class DevicePositionManager : public DeviceSensors::Delegate,
                              public std::enable_shared_from_this<DevicePositionManager> {
 public:
  using BeaconMap = std::map<int, BeaconInfo>;

  static constexpr quint16 activationBeconMajorNumber = 18247;
  static inline const QString spotBeaconUuidKey = QStringLiteral("SpotBeaconUuid");
  static inline const QUuid defaultSpotBeaconUuid = QUuid(QStringLiteral("477CB432-CF52-4C82-9321-C35688D26311"));
  static inline const QString spotBeaconRegionIdentifier = QStringLiteral("SpotBeacon");
  static inline const QString allowLocationAlertId = QStringLiteral("AllowLocation");

  // Made on the main thread, over DeviceSensors::makeDefault(), also when first asked for on another thread.
  static std::shared_ptr<DevicePositionManager> shared();
  // Starts location updates and beacon ranging at once; they run for the life of the manager.
  static std::shared_ptr<DevicePositionManager> create(std::shared_ptr<DeviceSensors> sensors, const QUuid& beaconId);
  ~DevicePositionManager() override;

  const QUuid& beaconId() const { return _beaconId; }
  // Safe on any thread; the pose is replaced, never changed.
  std::shared_ptr<const CameraViewInfo> lastCameraView() const;
  const BeaconMap& activeBeacons() const { return _activeBeacons; }
  // The minor number of the strongest beacon in immediate range in the last ranging result.
  std::optional<int> currentStrongnesSpotBeaconNumber() const { return _currentStrongnesSpotBeaconNumber; }
  bool isProximityOn() const { return _isProximityOn; }

  // While a delegate is set, heading and device-motion updates run and the beacons are refreshed every second.
  std::shared_ptr<DevicePositionDelegate> delegate() const { return _delegate.lock(); }
  void setDelegate(const std::shared_ptr<DevicePositionDelegate>& delegate);
  // While a delegate is set, the proximity sensor is monitored.
  std::shared_ptr<DeviceProximityDelegate> proximityDelegate() const { return _proximityDelegate.lock(); }
  void setProximityDelegate(const std::shared_ptr<DeviceProximityDelegate>& delegate);

  // One requester's wishes for the best location accuracy and fast device motion; the union of all wishes
  // applies. A requester withdraws with both flags false.
  void setAccuracyRequest(const QString& requesterId, bool location, bool motion);
  void proximityStateChanged();

  void didUpdateLocations(const std::vector<LocationFix>& locations) override;
  void didRangeBeacons(const std::vector<BeaconReading>& beacons, const DeviceSensors::BeaconRegion& region) override;
  void didChangeAuthorizationStatus(DeviceSensors::AuthorizationStatus status) override;
  void proximityStateDidChange() override { proximityStateChanged(); }

 private:
  struct RangingResult {
    double time = 0.0;
    BeaconMap beacons;
  };

  DevicePositionManager(std::shared_ptr<DeviceSensors> sensors, const QUuid& beaconId);
  void start();
  void startBeaconTimer();
  void startMotionUpdates();
  void stopMotionUpdates();
  void updateCameraPose(const DeviceSensors::DeviceMotion& motion);
  double headingAccuracy(bool isMagneticNorthReference) const;
  void updateActiveBeacons();
  void publish(std::shared_ptr<const CameraViewInfo> pose);

  const std::shared_ptr<DeviceSensors> _sensors;
  const QUuid _beaconId;
  const std::shared_ptr<OperationQueue> _motionQueue;

  mutable std::mutex _poseMutex;
  std::shared_ptr<const CameraViewInfo> _lastCameraView;

  BeaconMap _activeBeacons;
  std::weak_ptr<DevicePositionDelegate> _delegate;
  bool _isFollowingMotion = false;
  bool _isProximityOn = false;
  std::weak_ptr<DeviceProximityDelegate> _proximityDelegate;
  bool _isMonitoringProximity = false;
  std::unique_ptr<QTimer> _timer;
  std::optional<int> _currentStrongnesSpotBeaconNumber;
  QSet<QString> _locationAccuracyRequests;
  QSet<QString> _motionAccuracyRequests;
  std::deque<RangingResult> _lastBeacons;
};
