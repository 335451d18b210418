/*
 * Forwards questions and commands about sensed objects to the two sensing managers and keeps no
 * state of its own. Queries made through existing() answer empty, null or false while there is no
 * manager; the other calls rely on shared() returning one. Nothing here switches threads, so
 * main-thread calls must already come from there.
 */
#include "sensing/SensedPhysicalObjects.h"

#include "platform/app/SharedInstance.h"
#include "sensing/CameraViewInfo.h"
#include "sensing/DevicePositionManager.h"
#include "sensing/PhysicalObjectsManager.h"

QSet<QString> SensedPhysicalObjects::passiveEnteredSpotIds() const {
  const auto physicalObjects = SharedInstance<PhysicalObjectsManager>::existing();
  return physicalObjects ? physicalObjects->passiveEnteredSpotIds() : QSet<QString>();
}

// Null can mean no position manager, no last camera view, or a view without a location.
std::shared_ptr<ApproxLocation> SensedPhysicalObjects::lastCameraLocation() const {
  const auto positions = SharedInstance<DevicePositionManager>::existing();
  const auto view = positions ? positions->lastCameraView() : nullptr;
  return view ? view->location : nullptr;
}

QSet<int> SensedPhysicalObjects::activeBeaconIds() const {
  QSet<int> beaconIds;
  if (const auto positions = SharedInstance<DevicePositionManager>::existing()) {
    // Keeps just the map's keys: beacons under 3 and 7 give {3, 7}.
    for (const auto& [beaconId, beacon] : positions->activeBeacons()) beaconIds.insert(beaconId);
  }
  return beaconIds;
}

std::optional<QString> SensedPhysicalObjects::objectIdForPublicId(const QString& publicId) const {
  return PhysicalObjectsManager::shared()->objectIdForPublicId(publicId);
}

void SensedPhysicalObjects::mapPublicId(const QString& publicId, const QString& objectId) {
  PhysicalObjectsManager::shared()->mapPublicId(publicId, objectId);
}

void SensedPhysicalObjects::refreshActivators() { PhysicalObjectsManager::shared()->refreshActivators(); }

void SensedPhysicalObjects::sightPictureArrived(const QString& activatorId) {
  PhysicalObjectsManager::shared()->sightPictureArrived(activatorId);
}

// False does not prove the picture usable: its model may still be waiting to be built.
bool SensedPhysicalObjects::isUnusablePicture(const QString& activatorId) const {
  const auto physicalObjects = SharedInstance<PhysicalObjectsManager>::existing();
  return physicalObjects && physicalObjects->isUnusablePicture(activatorId);
}
