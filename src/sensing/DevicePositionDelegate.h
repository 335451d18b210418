#pragma once

#include "sensing/BeaconInfo.h"

#include <map>
#include <memory>

class ApproxLocation;

// Told of changes of the device's physical situation, on the main thread.
class DevicePositionDelegate {
 public:
  virtual ~DevicePositionDelegate() = default;

  // The camera pose was replaced by a different one; the new one is DevicePositionManager::lastCameraView().
  virtual void headingChanged() = 0;
  // The location is already part of the current camera pose.
  virtual void locationChanged(const std::shared_ptr<ApproxLocation>& location) = 0;
  // The new active beacons, by beacon number.
  virtual void beaconsChanged(const std::map<int, BeaconInfo>& beacons) = 0;
};
