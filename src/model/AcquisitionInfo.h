#pragma once

#include "core/ApproxNumber.h"
#include "core/Synchronizable.h"
#include "core/Vector3d.h"
#include "model/ApproxLocation.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <optional>

// How a picture of an object was taken: where the device was, where the camera looked and how far away the
// focused object was. Built by the camera geometry, by copying or by decoding, and only read afterwards.
class AcquisitionInfo : public Synchronizable {
 public:
  static std::shared_ptr<AcquisitionInfo> create();
  static std::shared_ptr<AcquisitionInfo> create(const AcquisitionInfo& copying);

  // Absent optional keys or nulls leave the optional fields absent; throws DecodingError and then leaves
  // the fields as they were. A subclass reads and writes its own keys in the same object.
  virtual void decode(const QJsonObject& json, const QStringList& codingPath = {});
  virtual void encode(QJsonObject& json) const;

  // The point of the optical axis, as a line through the device location, nearest to the earth-centred
  // point; it may lie behind the camera. Absent without a device location or a usable axis.
  std::optional<Vector3d> closestPointOnOpticalAxis(const Vector3d& point) const;

  // Only the fields of this class count, also for a subclass.
  bool isNearlyEqual(const Synchronizable& other) const override;
  bool operator==(const AcquisitionInfo& other) const;

  std::shared_ptr<ApproxLocation> deviceLocation;
  // In the earth-centred coordinates of ApproxLocation.
  Vector3d opticalAxis;
  double headingAccuracy = -1.0;
  double objectFovSize = 0.0;
  double rotationAngle = 0.0;
  std::optional<ApproxNumber> distanceToObject;

 protected:
  AcquisitionInfo() = default;
  // The device location is copied into a new instance.
  AcquisitionInfo(const AcquisitionInfo& other);
  AcquisitionInfo& operator=(const AcquisitionInfo&) = delete;
};
