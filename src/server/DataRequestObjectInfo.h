#pragma once

#include "model/ApproxLocation.h"

#include <QtGlobal>

#include <memory>

// One entry of a server object list.
struct DataRequestObjectInfo {
  qint64 revisionNumber = 1;
  // The object-list request never fills it in.
  std::shared_ptr<ApproxLocation> location;
  double rank = 0.5;
};
