#pragma once

#include "model/ApproxLocation.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// What sensing knows about the visitor's surroundings, as the downloads and the server link ask for it. The
// sensing layer registers it; without it the surroundings are empty and public ids unknown.
class PhysicalObjectsDelegate {
 public:
  virtual ~PhysicalObjectsDelegate() = default;
  // The surroundings are only read: none of these starts sensing.
  virtual QSet<QString> passiveEnteredSpotIds() const = 0;
  virtual std::shared_ptr<ApproxLocation> lastCameraLocation() const = 0;
  virtual QSet<int> activeBeaconIds() const = 0;

  virtual std::optional<QString> objectIdForPublicId(const QString& publicId) const = 0;
  virtual void mapPublicId(const QString& publicId, const QString& objectId) = 0;
  // The objects, sights or groups changed on the server.
  virtual void refreshActivators() = 0;
  // A trained picture's file has been stored: the recogniser may look for it now.
  virtual void sightPictureArrived(const QString& activatorId) = 0;
};
