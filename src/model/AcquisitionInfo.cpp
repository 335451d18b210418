/*
 * Converts the record of how a picture was taken to and from JSON, compares two records exactly or
 * within a tolerance, and projects a point onto the camera's line of sight. Decoding reads each
 * value into a local through helpers that throw DecodingError with the path of the offending key,
 * and assigns the fields only once the last read has succeeded. Optional values that are absent
 * are left out when encoding, which decoding reads back as absent.
 */
#include "model/AcquisitionInfo.h"

#include "core/DecodingError.h"
#include "core/JsonDecoding.h"

#include <QJsonValue>

#include <cmath>

namespace {

const QString deviceLocationKey = QStringLiteral("deviceLocation");
const QString opticalAxisKey = QStringLiteral("opticalAxis");
const QString headingAccuracyKey = QStringLiteral("headingAccuracy");
const QString objectFovSizeKey = QStringLiteral("objectFovSize");
const QString rotationAngleKey = QStringLiteral("rotationAngle");
const QString distanceToObjectKey = QStringLiteral("distanceToObject");

// Absent for a missing key or a null.
std::optional<QJsonObject> optionalObject(const QJsonObject& json, const QString& key, const QStringList& codingPath) {
  const QJsonValue value = json.value(key);
  if (value.isUndefined() || value.isNull()) return std::nullopt;
  if (!value.isObject()) throw DecodingError::typeMismatch(QStringLiteral("Dictionary"), codingPath + QStringList{key});
  return value.toObject();
}

// A missing key and a null raise different errors here, while optionalObject() treats both as
// absent. With those two cases gone it either returns an object or throws, so its result can be
// dereferenced.
QJsonObject requiredObject(const QJsonObject& json, const QString& key, const QStringList& codingPath) {
  if (!json.contains(key)) throw DecodingError::keyNotFound(key, codingPath);
  if (json.value(key).isNull())
    throw DecodingError::valueNotFound(QStringLiteral("Dictionary"), codingPath + QStringList{key});
  return *optionalObject(json, key, codingPath);
}

// Compares the locations, not the pointers, because a copied record owns a separate instance. Two
// absent locations are equal, one absent and one present are not.
bool sameDeviceLocation(const std::shared_ptr<ApproxLocation>& a, const std::shared_ptr<ApproxLocation>& b) {
  if (a && b) return *a == *b;
  return !a && !b;
}

bool deviceLocationsSynchronized(const std::shared_ptr<ApproxLocation>& a, const std::shared_ptr<ApproxLocation>& b) {
  if (a && b) return a->isNearlyEqual(*b);
  return !a && !b;
}

}  // namespace

// Sharing the pointer would let a change to one record's public deviceLocation show up in its
// copy.
AcquisitionInfo::AcquisitionInfo(const AcquisitionInfo& other)
    : Synchronizable(other),
      deviceLocation(other.deviceLocation ? ApproxLocation::create(*other.deviceLocation) : nullptr),
      opticalAxis(other.opticalAxis),
      headingAccuracy(other.headingAccuracy),
      objectFovSize(other.objectFovSize),
      rotationAngle(other.rotationAngle),
      distanceToObject(other.distanceToObject) {}

std::shared_ptr<AcquisitionInfo> AcquisitionInfo::create() {
  // The constructors are protected, which std::make_shared could not reach.
  return std::shared_ptr<AcquisitionInfo>(new AcquisitionInfo());
}

std::shared_ptr<AcquisitionInfo> AcquisitionInfo::create(const AcquisitionInfo& copying) {
  return std::shared_ptr<AcquisitionInfo>(new AcquisitionInfo(copying));
}

void AcquisitionInfo::decode(const QJsonObject& json, const QStringList& codingPath) {
  const auto at = [&](const QString& key) { return codingPath + QStringList{key}; };
  const auto location = optionalObject(json, deviceLocationKey, codingPath);
  auto newDeviceLocation = location ? ApproxLocation::fromJson(*location, at(deviceLocationKey)) : nullptr;
  const Vector3d newOpticalAxis =
      Vector3d::fromJson(requiredObject(json, opticalAxisKey, codingPath), at(opticalAxisKey));
  const double newHeadingAccuracy = JsonDecoding::requiredDouble(json, headingAccuracyKey, codingPath);
  const double newObjectFovSize = JsonDecoding::requiredDouble(json, objectFovSizeKey, codingPath);
  const double newRotationAngle = JsonDecoding::requiredDouble(json, rotationAngleKey, codingPath);
  std::optional<ApproxNumber> newDistanceToObject;
  if (const auto distance = optionalObject(json, distanceToObjectKey, codingPath))
    newDistanceToObject.emplace(ApproxNumber::fromJson(*distance, at(distanceToObjectKey)));

  // The reads that can throw lie above this point; assigning earlier would leave a half-updated
  // record after an error.
  deviceLocation = std::move(newDeviceLocation);
  opticalAxis = newOpticalAxis;
  headingAccuracy = newHeadingAccuracy;
  objectFovSize = newObjectFovSize;
  rotationAngle = newRotationAngle;
  distanceToObject = newDistanceToObject;
}

void AcquisitionInfo::encode(QJsonObject& json) const {
  if (deviceLocation) json.insert(deviceLocationKey, deviceLocation->toJson());
  json.insert(opticalAxisKey, opticalAxis.toJson());
  json.insert(headingAccuracyKey, headingAccuracy);
  json.insert(objectFovSizeKey, objectFovSize);
  json.insert(rotationAngleKey, rotationAngle);
  if (distanceToObject) json.insert(distanceToObjectKey, distanceToObject->toJson());
}

// Projects the offset from the device to the point onto the unit axis. For an axis (0, 0, 2),
// normalized to (0, 0, 1), and an offset of (3, 4, 5), the dot product is 5 and the result lies 5
// along the axis. Without normalizing, the distance would come out multiplied by the squared axis
// length, here 20.
std::optional<Vector3d> AcquisitionInfo::closestPointOnOpticalAxis(const Vector3d& point) const {
  if (!deviceLocation) return std::nullopt;
  const auto direction = opticalAxis.normalized();
  if (!direction) return std::nullopt;
  const Vector3d origin = deviceLocation->earthCentredPosition();
  return origin + Vector3d::dot(*direction, point - origin) * *direction;
}

bool AcquisitionInfo::isNearlyEqual(const Synchronizable& other) const {
  const auto* info = dynamic_cast<const AcquisitionInfo*>(&other);
  if (!info || !deviceLocationsSynchronized(deviceLocation, info->deviceLocation)) return false;
  // The bound is strict and absolute: 1.0 and 1.005 are near, 1.0 and 1.02 are not. A NaN on
  // either side is near nothing.
  const auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
  return opticalAxis.isNearlyEqual(info->opticalAxis) && near(headingAccuracy, info->headingAccuracy) &&
         near(objectFovSize, info->objectFovSize) && near(rotationAngle, info->rotationAngle) &&
         synchronizableEqual(distanceToObject, info->distanceToObject);
}

// Doubles are compared exactly, so records that isNearlyEqual() accepts can still differ here.
bool AcquisitionInfo::operator==(const AcquisitionInfo& other) const {
  return sameDeviceLocation(deviceLocation, other.deviceLocation) && opticalAxis == other.opticalAxis &&
         headingAccuracy == other.headingAccuracy && objectFovSize == other.objectFovSize &&
         rotationAngle == other.rotationAngle && distanceToObject == other.distanceToObject;
}
