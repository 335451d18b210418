#pragma once

#include "model/PictureModelDelegate.h"
#include "server/PhysicalObjectsDelegate.h"

// The physical objects and device position managers behind what the server folder asks of sensing. It looks
// them up at each call: the surroundings are read from the managers that exist, the public ids make them.
class SensedPhysicalObjects : public PhysicalObjectsDelegate, public PictureModelDelegate {
 public:
  QSet<QString> passiveEnteredSpotIds() const override;
  std::shared_ptr<ApproxLocation> lastCameraLocation() const override;
  QSet<int> activeBeaconIds() const override;
  std::optional<QString> objectIdForPublicId(const QString& publicId) const override;
  void mapPublicId(const QString& publicId, const QString& objectId) override;
  void refreshActivators() override;
  void sightPictureArrived(const QString& activatorId) override;
  bool isUnusablePicture(const QString& activatorId) const override;
};
