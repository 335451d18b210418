#pragma once

#include "model/AcquisitionInfo.h"
#include "model/ActivatorData.h"

#include <QJsonObject>
#include <QPointF>

// The "acquisitionData" of a trained picture as the server sends it, taken where the device stood.
inline QJsonObject pictureAcquisitionJson(double latitude, double longitude) {
  auto info = AcquisitionInfo::create();
  info->deviceLocation = ApproxLocation::create();
  info->deviceLocation->latitude = latitude;
  info->deviceLocation->longitude = longitude;
  info->opticalAxis = Vector3d{0, 1, 0};
  info->objectFovSize = 0.5;
  QJsonObject acquisition;
  ActivatorData::AcquisitionData::create(*info, QPointF(320, 240), 100.0F)->encode(acquisition);
  return acquisition;
}
