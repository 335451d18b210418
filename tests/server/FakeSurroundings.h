/*
 * Gives the download lists a camera position and a set of beacons chosen by the test. All other
 * queries answer with nothing, and the notifications are ignored.
 */
#pragma once

#include "model/ApproxLocation.h"
#include "server/PhysicalObjectsDelegate.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// The surroundings as sensing would report them to the downloads' lists.
class FakeSurroundings : public PhysicalObjectsDelegate {
 public:
  QSet<QString> passiveEnteredSpotIds() const override { return {}; }
  std::shared_ptr<ApproxLocation> lastCameraLocation() const override { return location; }
  QSet<int> activeBeaconIds() const override { return beaconIds; }
  std::optional<QString> objectIdForPublicId(const QString&) const override { return std::nullopt; }
  void mapPublicId(const QString&, const QString&) override {}
  void refreshActivators() override {}
  void sightPictureArrived(const QString&) override {}

  // Makes a new location each time, so one handed out earlier keeps its coordinates. Until the
  // first call lastCameraLocation returns null.
  void standAt(double latitude, double longitude) {
    location = ApproxLocation::create();
    location->latitude = latitude;
    location->longitude = longitude;
  }

  std::shared_ptr<ApproxLocation> location;
  QSet<int> beaconIds;
};
