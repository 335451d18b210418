#pragma once

#include "model/AcquisitionInfo.h"
#include "model/LocationArea.h"

#include <QString>

#include <map>
#include <memory>
#include <optional>

class ObjectData;

// What the recogniser's callbacks on the capture queue know of the trained pictures: taken on the main thread
// from the objects, their activators' tags, the playing filter and the groups, and never changed afterwards, so
// that the capture queue reads it while the main thread goes on changing the models.
struct RecognitionSnapshot {
  struct Sight {
    QString objectId;
    // Only handed on with a sighting; its data are read here, never through it.
    std::weak_ptr<ObjectData> object;
    bool isObjectEnabled = false;
    // The object's own criteria do not fail the playing filter.
    bool passesPlayingFilter = false;
    // The activator's "ActivationObjectId".
    std::optional<QString> spotId;
    std::shared_ptr<const AcquisitionInfo> acquisition;
    // The object's "ObjectCoords".
    std::optional<LocationArea> objectArea;
  };

  // By model id, which is the sight activator's id.
  std::map<QString, Sight> sights;
};
