/*
 * Appends whatever is reported to public vectors in the order of arrival, for tests to compare
 * afterwards. Nothing here is locked, so reports and checks must not overlap on different threads.
 */
#pragma once

#include "platform/location/DeviceSensors.h"

#include <vector>

// Keeps what a sensor source reports.
class RecordingSensorsDelegate : public DeviceSensors::Delegate {
 public:
  void didUpdateLocations(const std::vector<LocationFix>& fixes) override {
    locations.insert(locations.end(), fixes.begin(), fixes.end());
  }
  void didRangeBeacons(const std::vector<BeaconReading>& beacons, const DeviceSensors::BeaconRegion& region) override {
    // Both vectors grow together: entry i of one belongs to entry i of the other.
    rangingResults.push_back(beacons);
    regionIdentifiers.push_back(region.identifier);
  }
  void didChangeAuthorizationStatus(DeviceSensors::AuthorizationStatus status) override {
    authorizationChanges.push_back(status);
  }
  void proximityStateDidChange() override { ++proximityChanges; }

  std::vector<LocationFix> locations;
  std::vector<std::vector<BeaconReading>> rangingResults;
  std::vector<QString> regionIdentifiers;
  std::vector<DeviceSensors::AuthorizationStatus> authorizationChanges;
  int proximityChanges = 0;
};
