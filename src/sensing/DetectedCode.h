#pragma once

#include "core/Vector3d.h"

#include <QDateTime>

// One sighting of a code; a code counts with quality 1 and fades like a picture sighting.
struct DetectedCode {
  QDateTime recogTime;
  Vector3d topObjectRelPos;
  Vector3d bottomObjectRelPos;
  // EAN-13; a QR code otherwise.
  bool isBarcode = false;
};
