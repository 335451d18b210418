/*
 * Turns sensor reports into a camera pose, a map of recently heard beacons and a proximity flag,
 * and passes changes on to weakly held delegates. Motion and location reports both start from the
 * last pose and replace a different part of it: motion brings new axes and keeps the location, a
 * location fix does the reverse. Each result is a new pose object swapped in under a mutex, while
 * the remaining state belongs to the main thread. State is stored before a delegate is called, so
 * the delegate reads the new values.
 */
#include "sensing/DevicePositionManager.h"

#include "core/Localization.h"
#include "core/PermissionRequests.h"
#include "core/SequencedAlert.h"
#include "model/ApproxLocation.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/MainThreadEnding.h"
#include "platform/app/OperationQueue.h"
#include "platform/app/SharedInstance.h"
#include "sensing/CameraManager.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionDelegate.h"
#include "sensing/DeviceProximityDelegate.h"

#include <QTimer>

#include <numbers>

namespace {

// Compared with a strict greater-than: a ranging result exactly 3.0 old still counts.
constexpr double beaconLifetime = 3.0;
constexpr int beaconTimerMilliseconds = 1000;
// A reading has to exceed this to be the strongest, so -99 can be chosen and -100 cannot.
constexpr int weakestStrongSignal = -100;
constexpr double slowMotionInterval = 1.0;
constexpr double fastMotionInterval = 0.01;

// Text that does not parse gives a null QUuid, which is how a bad setting is told from a good one.
QUuid configuredBeaconId() {
  const auto text = DefaultsStore::shared()->stringValue(DevicePositionManager::spotBeaconUuidKey);
  if (!text) return DevicePositionManager::defaultSpotBeaconUuid;
  const QUuid uuid(*text);
  if (!uuid.isNull()) return uuid;
  Log::print(QStringLiteral("The spot beacon UUID \"%1\" is not a UUID; the default one is ranged").arg(*text));
  return DevicePositionManager::defaultSpotBeaconUuid;
}

std::shared_ptr<AlertQueue::Alert> makeLocationAccessAlert() {
  return makeAccessRefusedAlert(QStringLiteral("requestLocationAccessAlertMessage"));
}

}  // namespace

// The sensors' sources are QObjects that need the main thread's event loop. The first use may come from the
// capture queue, which then waits for the main thread to make the manager; the shared slot is not held meanwhile,
// so the main thread may ask for it too.
std::shared_ptr<DevicePositionManager> DevicePositionManager::shared() {
  // Off the main thread the factory declines, so the lookup can only find a manager that exists
  // already; an empty result leads to the detour below.
  const auto makeOnMainThread = []() -> std::shared_ptr<DevicePositionManager> {
    if (!MainQueue::isMainThread()) return nullptr;
    return create(DeviceSensors::makeDefault(), configuredBeaconId());
  };
  if (auto manager = SharedInstance<DevicePositionManager>::get(makeOnMainThread)) return manager;
  std::shared_ptr<DevicePositionManager> manager;
  // The nested call runs on the main thread, where the factory no longer declines.
  MainQueue::sync([&manager] { manager = shared(); });
  return manager;
}

std::shared_ptr<DevicePositionManager> DevicePositionManager::create(std::shared_ptr<DeviceSensors> sensors,
                                                                     const QUuid& beaconId) {
  // The capture queue holds the manager while it searches a frame, and the beacon timer and the sensors' sources
  // belong to the main thread.
  auto manager = MainThreadEnding::share(new DevicePositionManager(std::move(sensors), beaconId));
  // Kept out of the constructor because weak_from_this() is empty until a shared_ptr owns the
  // manager, and the sensors would then have nobody to report to.
  manager->start();
  return manager;
}

// A default pose is there from the beginning, so code that dereferences lastCameraView() needs no
// null check before the first sensor report.
DevicePositionManager::DevicePositionManager(std::shared_ptr<DeviceSensors> sensors, const QUuid& beaconId)
    : _sensors(std::move(sensors)),
      _beaconId(beaconId),
      _motionQueue(OperationQueue::create()),
      _lastCameraView(CameraViewInfo::create()) {}

DevicePositionManager::~DevicePositionManager() {
  _sensors->setDelegate({});
  if (_isFollowingMotion) stopMotionUpdates();
  if (_isMonitoringProximity) _sensors->setProximityMonitoringEnabled(false);
}

void DevicePositionManager::start() {
  // The delegate comes before the updates are started, so that the first report already has a
  // receiver.
  _sensors->setDelegate(weak_from_this());
  _sensors->startUpdatingLocation();
  _sensors->startRangingBeacons({_beaconId, activationBeconMajorNumber, spotBeaconRegionIdentifier});
  _sensors->setDesiredAccuracy(DeviceSensors::DesiredAccuracy::nearestTenMeters);
  _sensors->setDeviceMotionUpdateInterval(slowMotionInterval);
}

std::shared_ptr<const CameraViewInfo> DevicePositionManager::lastCameraView() const {
  std::lock_guard lock(_poseMutex);
  return _lastCameraView;
}

// The lock covers the pointer, not the reading and rebuilding before it. Two callers that build on
// the last pose lose no change of each other because both run on the main thread.
void DevicePositionManager::publish(std::shared_ptr<const CameraViewInfo> pose) {
  std::lock_guard lock(_poseMutex);
  _lastCameraView = std::move(pose);
}

// Replacing one delegate with another restarts the timer but leaves the motion updates running;
// null ends both.
void DevicePositionManager::setDelegate(const std::shared_ptr<DevicePositionDelegate>& delegate) {
  _delegate = delegate;
  startBeaconTimer();
  if (delegate && !_isFollowingMotion) startMotionUpdates();
  if (!delegate && _isFollowingMotion) stopMotionUpdates();
}

// Relies on _delegate being set already. The timer lets beacons age out even when no further
// ranging result arrives to trigger a look.
void DevicePositionManager::startBeaconTimer() {
  _timer.reset();
  if (!delegate()) return;
  _timer = std::make_unique<QTimer>();
  // Capturing a plain this relies on the manager owning the timer: destroying the timer ends the
  // connection.
  QObject::connect(_timer.get(), &QTimer::timeout, [this] { updateActiveBeacons(); });
  _timer->start(beaconTimerMilliseconds);
}

// The flag is set even without device motion, because heading updates start regardless and have to
// be stopped later.
void DevicePositionManager::startMotionUpdates() {
  _isFollowingMotion = true;
  if (_sensors->isDeviceMotionAvailable()) {
    _sensors->startDeviceMotionUpdates(_motionQueue, _sensors->isMagneticNorthReferenceAvailable(),
                                       [weakSelf = weak_from_this()](const DeviceSensors::DeviceMotion& motion) {
                                         // The pose is rebuilt on the main thread, where the
                                         // delegate expects its calls. A motion still queued when
                                         // the manager goes is dropped through the weak pointer.
                                         MainQueue::async([weakSelf, motion] {
                                           if (const auto self = weakSelf.lock()) self->updateCameraPose(motion);
                                         });
                                       });
  }
  _sensors->startUpdatingHeading();
}

void DevicePositionManager::stopMotionUpdates() {
  _isFollowingMotion = false;
  _sensors->stopDeviceMotionUpdates();
  _sensors->stopUpdatingHeading();
}

void DevicePositionManager::updateCameraPose(const DeviceSensors::DeviceMotion& motion) {
  const auto current = lastCameraView();
  auto pose = CameraViewInfo::create();
  pose->focusedDistance = CameraManager::shared()->focusedDistance();
  // Motion knows nothing of the place; without this copy the next motion update would wipe out the
  // last location fix.
  pose->location = current->location;
  pose->headingAccuracy = headingAccuracy(motion.isMagneticNorthReference);
  const double u = CameraViewInfo::anglePerPixel();
  const RotationMatrix& m = motion.attitude;
  // Rows of the attitude are device axes in (north, west, up); the pose's frame is (east, north, up). The back
  // camera looks along the device's -z, pixels run along its +x and down its -y.
  pose->opticalAxis = Vector3d(m.m32, -m.m31, -m.m33);
  // With the identity attitude the device lies on its back, its x axis to the north: the optical
  // axis is (0, 0, -1), pixel x runs north as (0, u, 0) and pixel y east as (u, 0, 0).
  pose->pixelXAxis = u * Vector3d(-m.m12, m.m11, m.m13);
  pose->pixelYAxis = u * Vector3d(m.m22, -m.m21, -m.m23);
  if (*pose == *current) return;
  publish(std::move(pose));
  if (const auto target = delegate()) target->headingChanged();
}

// Gives -1 for unknown. Without a magnetic north reference the compass accuracy says nothing about
// the axes. The negated comparison also turns away NaN; 10 degrees become about 0.175 radians.
double DevicePositionManager::headingAccuracy(bool isMagneticNorthReference) const {
  if (!isMagneticNorthReference) return -1.0;
  const auto heading = _sensors->heading();
  if (!heading || !(heading->headingAccuracy >= 0.0)) return -1.0;
  return heading->headingAccuracy * std::numbers::pi / 180.0;
}

// Takes the first fix alone and reports it without comparing it with the previous one. An empty
// list still ages the beacons.
void DevicePositionManager::didUpdateLocations(const std::vector<LocationFix>& locations) {
  if (!locations.empty()) {
    const auto location = ApproxLocation::initFromLocation(locations.front());
    auto pose = CameraViewInfo::create(*lastCameraView());
    pose->location = location;
    publish(std::move(pose));
    if (const auto target = delegate()) target->locationChanged(location);
  }
  updateActiveBeacons();
}

// The strongest beacon is judged from this result alone, unlike the merged map. With immediate
// beacons at -70 and -55 and a farther one at -40, the one at -55 wins; the farther one is merely
// listed.
void DevicePositionManager::didRangeBeacons(const std::vector<BeaconReading>& beacons,
                                            const DeviceSensors::BeaconRegion&) {
  _currentStrongnesSpotBeaconNumber.reset();
  int bestSignal = weakestStrongSignal;
  BeaconMap result;
  for (const auto& beacon : beacons) {
    if (beacon.major != activationBeconMajorNumber || beacon.proximity == BeaconInfo::Proximity::unknown) continue;
    result.insert_or_assign(beacon.minor, BeaconInfo::fromReading(beacon));
    if (beacon.proximity == BeaconInfo::Proximity::immediate && beacon.rssi > bestSignal) {
      _currentStrongnesSpotBeaconNumber = beacon.minor;
      bestSignal = beacon.rssi;
    }
  }
  // Appending keeps the deque oldest first, which the removal from its front relies on.
  _lastBeacons.push_back({_sensors->currentTime(), std::move(result)});
  updateActiveBeacons();
}

void DevicePositionManager::updateActiveBeacons() {
  const double now = _sensors->currentTime();
  while (!_lastBeacons.empty() && now - _lastBeacons.front().time > beaconLifetime) _lastBeacons.pop_front();
  BeaconMap merged;
  for (const auto& result : _lastBeacons) {
    for (const auto& [number, info] : result.beacons) {
      const auto [seen, isNew] = merged.try_emplace(number, info);
      // The deque runs from old to new, so the receiver holds the older readings and the argument
      // is the newer one.
      if (!isNew) seen->second = seen->second.merged(info);
    }
  }
  if (merged == _activeBeacons) return;
  _activeBeacons = std::move(merged);
  if (const auto target = delegate()) target->beaconsChanged(_activeBeacons);
}

// Sets of ids make a repeated wish count once. If A and B both want fast motion and A withdraws,
// the interval stays at 0.01 until B withdraws too.
void DevicePositionManager::setAccuracyRequest(const QString& requesterId, bool location, bool motion) {
  if (location)
    _locationAccuracyRequests.insert(requesterId);
  else
    _locationAccuracyRequests.remove(requesterId);
  if (motion)
    _motionAccuracyRequests.insert(requesterId);
  else
    _motionAccuracyRequests.remove(requesterId);
  _sensors->setDesiredAccuracy(_locationAccuracyRequests.isEmpty() ? DeviceSensors::DesiredAccuracy::nearestTenMeters
                                                                   : DeviceSensors::DesiredAccuracy::bestForNavigation);
  _sensors->setDeviceMotionUpdateInterval(_motionAccuracyRequests.isEmpty() ? slowMotionInterval : fastMotionInterval);
}

void DevicePositionManager::setProximityDelegate(const std::shared_ptr<DeviceProximityDelegate>& delegate) {
  if (delegate == proximityDelegate()) return;
  _proximityDelegate = delegate;
  // Monitoring follows whether a delegate is set; the flag also covers a delegate that has gone away since.
  if (bool(delegate) == _isMonitoringProximity) return;
  _isMonitoringProximity = bool(delegate);
  _sensors->setProximityMonitoringEnabled(_isMonitoringProximity);
}

void DevicePositionManager::proximityStateChanged() {
  const bool isNear = _sensors->proximityState();
  // A repeated notification of the same state is told once; the flag is kept up even while no
  // delegate listens.
  if (isNear == _isProximityOn) return;
  _isProximityOn = isNear;
  const auto target = proximityDelegate();
  if (!target) return;
  if (isNear)
    target->onProximityOn();
  else
    target->onProximityOff();
}

void DevicePositionManager::didChangeAuthorizationStatus(DeviceSensors::AuthorizationStatus status) {
  if (status != DeviceSensors::AuthorizationStatus::restricted && status != DeviceSensors::AuthorizationStatus::denied)
    return;
  // The queue keeps one "AllowLocation" alert at most and always moves on to its next alert.
  enqueueSequencedAlert(allowLocationAlertId, makeLocationAccessAlert);
}
