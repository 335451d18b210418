#pragma once

#include "model/ActivatorData.h"
#include "model/ApproxLocation.h"

#include <QPointF>
#include <QString>

#include <memory>
#include <optional>

// A picture whose model is to be built, as the main thread asked for it: what the builder needs, and where the
// picture hangs, which decides how soon the visitor needs it.
struct ModelRequest {
  QString activatorId;
  QString objectId;
  QPointF focusCenter;
  float focusRadius = 0;
  std::optional<QString> parentObjectId;
  // Read on the main thread only.
  std::shared_ptr<const ActivatorData::AcquisitionData> acquisition;
  // The object's place, where it has one.
  std::shared_ptr<ApproxLocation> objectLocation;
};
