/*
 * Checks AcquisitionInfo: its starting values, the closest point on the optical axis, JSON in both
 * directions, exact and near equality, copying and use as a base class. Most tests start from
 * sample(), whose fields all differ from those of a fresh object, so a field that gets lost shows
 * up in a comparison. encoded() turns an object into JSON that tests compare, damage or decode
 * again. FocusedAcquisition stands in for a real subclass and shows that decode and encode work
 * through a base reference.
 */
#include "model/AcquisitionInfo.h"

#include "core/DecodingError.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// gtest finds the printers of outside types beside them, so they stay outside the file's namespace.
static void PrintTo(const Vector3d& v, std::ostream* out) { *out << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

namespace acquisition_info_test {

namespace {

// A subclass as the activator's acquisition data is: a focus circle on top, with keys of its own.
class FocusedAcquisition : public AcquisitionInfo {
 public:
  // Hides the create functions of the base, which would return a plain AcquisitionInfo without the
  // focus radius.
  static std::shared_ptr<FocusedAcquisition> create() {
    return std::shared_ptr<FocusedAcquisition>(new FocusedAcquisition());
  }

  void decode(const QJsonObject& json, const QStringList& codingPath) override {
    AcquisitionInfo::decode(json, codingPath);
    focusRadius = json.value("focusRadius").toDouble();
  }
  // Both levels write into the same object, so the subclass key ends up beside those of the base
  // and not nested under them.
  void encode(QJsonObject& json) const override {
    AcquisitionInfo::encode(json);
    json.insert("focusRadius", focusRadius);
  }

  double focusRadius = 0;
};

// The last two values are fixed, so locations made here differ only in position.
std::shared_ptr<ApproxLocation> deviceAt(double latitude, double longitude, double altitude) {
  return ApproxLocation::initFromLocation({latitude, longitude, altitude, 5, 3});
}

// Returns a new object on each call, so a test may change its sample without touching another.
std::shared_ptr<AcquisitionInfo> sample() {
  auto info = AcquisitionInfo::create();
  info->deviceLocation = deviceAt(48.137, 11.575, 519);
  info->opticalAxis = {0.5, -0.25, 1};
  info->headingAccuracy = 15;
  info->objectFovSize = 0.4;
  info->rotationAngle = 1.5;
  info->distanceToObject = ApproxNumber(2, 1.5, 3);
  return info;
}

QJsonObject encoded(const AcquisitionInfo& info) {
  QJsonObject json;
  info.encode(json);
  return json;
}

// Text that is not valid JSON gives an empty object here, so a typing error in a test would show
// up later as a missing key in decode.
QJsonObject parse(const char* text) { return QJsonDocument::fromJson(text).object(); }

TEST(AcquisitionInfoTest, StartsWithoutLocationAxisOrDistance) {
  const auto info = AcquisitionInfo::create();
  EXPECT_EQ(info->deviceLocation, nullptr);
  EXPECT_EQ(info->opticalAxis, Vector3d(0, 0, 0));
  EXPECT_EQ(info->headingAccuracy, -1);
  EXPECT_EQ(info->objectFovSize, 0);
  EXPECT_EQ(info->rotationAngle, 0);
  EXPECT_EQ(info->distanceToObject, std::nullopt);
}

TEST(AcquisitionInfoTest, ClosestPointOnOpticalAxis) {
  struct Case {
    const char* name;
    std::shared_ptr<ApproxLocation> device;
    Vector3d axis;
    Vector3d point;
    std::optional<Vector3d> closest;
  };
  // At latitude and longitude 0 the device lies on the x axis at 6371000 plus its altitude. In the
  // oblique row the unit axis is (-0.6, 0, 0.8) and the point is 50 away along z; the projection
  // is 50·0.8 = 40, which moves the result by (-24, 0, 32). The axis counts as a line in both
  // directions, so a point behind the camera has a closest point too. Without a device location or
  // a usable direction there is no result.
  const std::vector<Case> cases = {
      {"ahead", deviceAt(0, 0, 0), {0, 0, 2}, {6371000, 5, 100}, Vector3d(6371000, 0, 100)},
      {"behind the camera", deviceAt(0, 0, 0), {0, 0, 2}, {6371000, 5, -100}, Vector3d(6371000, 0, -100)},
      {"altitude counts", deviceAt(0, 0, 10), {0, 1, 0}, {0, 50, 0}, Vector3d(6371010, 50, 0)},
      {"oblique axis", deviceAt(0, 0, 0), {-3, 0, 4}, {6371000, 0, 50}, Vector3d(6371000 - 24, 0, 32)},
      {"zero axis", deviceAt(0, 0, 0), {0, 0, 0}, {6371000, 5, 100}, std::nullopt},
      {"axis too short", deviceAt(0, 0, 0), {0, 0, 1e-39}, {6371000, 5, 100}, std::nullopt},
      {"no device location", nullptr, {0, 0, 2}, {6371000, 5, 100}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = AcquisitionInfo::create();
    info->deviceLocation = c.device;
    info->opticalAxis = c.axis;
    const auto closest = info->closestPointOnOpticalAxis(c.point);
    ASSERT_EQ(closest.has_value(), c.closest.has_value());
    // Both sides are empty at this point, so there is nothing to dereference.
    if (!closest) continue;
    // Near 6.4 million, neighbouring doubles are about 1e-9 apart, so a much tighter tolerance
    // would fail on rounding alone.
    EXPECT_NEAR(closest->x, c.closest->x, 1e-6);
    EXPECT_NEAR(closest->y, c.closest->y, 1e-6);
    EXPECT_NEAR(closest->z, c.closest->z, 1e-6);
  }
}

TEST(AcquisitionInfoTest, JsonRoundTripWritesOptionalKeysOnlyWhenPresent) {
  const auto full = sample();
  const QJsonObject json = encoded(*full);
  // QJsonObject returns its keys sorted, so the expected list has to be alphabetical.
  EXPECT_EQ(json.keys(), QStringList({"deviceLocation", "distanceToObject", "headingAccuracy", "objectFovSize",
                                      "opticalAxis", "rotationAngle"}));
  EXPECT_EQ(json["opticalAxis"].toObject(), full->opticalAxis.toJson());
  EXPECT_EQ(json["distanceToObject"].toObject(), full->distanceToObject->toJson());
  auto decoded = AcquisitionInfo::create();
  decoded->decode(json);
  // The values stay doubles inside QJsonObject and never pass through text, so exact equality can
  // be expected.
  EXPECT_EQ(*decoded, *full);

  // An absent key and a null one must mean the same for the two optional fields.
  for (const char* text : {R"({"opticalAxis": {"x": 0, "y": 0, "z": 1}, "headingAccuracy": -1,
                              "objectFovSize": 0.5, "rotationAngle": 0})",
                           R"({"deviceLocation": null, "opticalAxis": {"x": 0, "y": 0, "z": 1}, "headingAccuracy": -1,
                              "objectFovSize": 0.5, "rotationAngle": 0, "distanceToObject": null})"}) {
    SCOPED_TRACE(text);
    // Starts from a filled object on purpose: decode has to clear the old location and distance,
    // not just skip them.
    auto bare = sample();
    bare->decode(parse(text));
    EXPECT_EQ(bare->deviceLocation, nullptr);
    EXPECT_EQ(bare->distanceToObject, std::nullopt);
    EXPECT_EQ(bare->objectFovSize, 0.5);
    EXPECT_EQ(encoded(*bare).keys(), QStringList({"headingAccuracy", "objectFovSize", "opticalAxis", "rotationAngle"}));
  }
}

TEST(AcquisitionInfoTest, DamagedJsonFailsAndChangesNothing) {
  struct Case {
    const char* name;
    std::function<void(QJsonObject&)> damage;
    DecodingError::Kind kind;
    QStringList codingPath;
  };
  const QStringList at = {"acquisitionData"};
  // The expected path depends on the damage. A missing key is reported at the object that should
  // hold it, while a null or a wrong type is reported at the key itself. A location without
  // altitude therefore ends at deviceLocation.
  const std::vector<Case> cases = {
      {"no heading accuracy", [](QJsonObject& json) { json.remove("headingAccuracy"); },
       DecodingError::Kind::keyNotFound, at},
      {"no optical axis", [](QJsonObject& json) { json.remove("opticalAxis"); }, DecodingError::Kind::keyNotFound, at},
      {"null optical axis", [](QJsonObject& json) { json["opticalAxis"] = QJsonValue(); },
       DecodingError::Kind::valueNotFound, at + QStringList{"opticalAxis"}},
      {"axis as text", [](QJsonObject& json) { json["opticalAxis"] = "0,0,1"; }, DecodingError::Kind::typeMismatch,
       at + QStringList{"opticalAxis"}},
      {"rotation as text", [](QJsonObject& json) { json["rotationAngle"] = "1.5"; }, DecodingError::Kind::typeMismatch,
       at + QStringList{"rotationAngle"}},
      {"location without altitude",
       [](QJsonObject& json) {
         // toObject returns a copy, so the changed location has to be stored back to take effect.
         QJsonObject location = json["deviceLocation"].toObject();
         location.remove("altitude");
         json["deviceLocation"] = location;
       },
       DecodingError::Kind::keyNotFound, at + QStringList{"deviceLocation"}},
      {"location as number", [](QJsonObject& json) { json["deviceLocation"] = 3; }, DecodingError::Kind::typeMismatch,
       at + QStringList{"deviceLocation"}},
      {"distance without max",
       [](QJsonObject& json) { json["distanceToObject"] = QJsonObject({{"value", 1}, {"min", 1}}); },
       DecodingError::Kind::keyNotFound, at + QStringList{"distanceToObject"}},
  };
  const QJsonObject valid = encoded(*sample());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each row keeps the damage from adding up.
    QJsonObject json = valid;
    c.damage(json);
    auto info = AcquisitionInfo::create();
    try {
      info->decode(json, at);
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), c.kind);
      EXPECT_EQ(error.codingPath(), c.codingPath);
    }
    // Comparing with a fresh object shows that a failed decode stores nothing. In the distance row
    // the other fields are valid and differ from the defaults, so assigning them before the
    // distance was read would be noticed here.
    EXPECT_EQ(*info, *AcquisitionInfo::create());
  }
}

TEST(AcquisitionInfoTest, NearEquality) {
  struct Case {
    const char* name;
    std::function<void(AcquisitionInfo&)> change;
    bool nearlyEqual;
  };
  // Rotation, heading accuracy and the axis pass just under 0.01 and fail just over it. The
  // location is judged more loosely, as a shift of 0.05 m in altitude still passes. An optional
  // part present on one side only makes the two differ.
  const std::vector<Case> cases = {
      {"unchanged", [](AcquisitionInfo&) {}, true},
      {"rotation by 0.005", [](AcquisitionInfo& i) { i.rotationAngle += 0.005; }, true},
      {"rotation by 0.02", [](AcquisitionInfo& i) { i.rotationAngle += 0.02; }, false},
      {"heading accuracy by 0.009", [](AcquisitionInfo& i) { i.headingAccuracy -= 0.009; }, true},
      {"heading accuracy by 0.011", [](AcquisitionInfo& i) { i.headingAccuracy -= 0.011; }, false},
      {"field of view by 0.02", [](AcquisitionInfo& i) { i.objectFovSize += 0.02; }, false},
      {"axis by 0.009", [](AcquisitionInfo& i) { i.opticalAxis.z += 0.009; }, true},
      {"axis by 0.011", [](AcquisitionInfo& i) { i.opticalAxis.z += 0.011; }, false},
      {"location by 0.05 m", [](AcquisitionInfo& i) { i.deviceLocation->altitude += 0.05; }, true},
      {"location accuracy by 0.2 m", [](AcquisitionInfo& i) { i.deviceLocation->verticalAccuracy += 0.2; }, false},
      {"location missing", [](AcquisitionInfo& i) { i.deviceLocation = nullptr; }, false},
      {"distance by 0.005", [](AcquisitionInfo& i) { i.distanceToObject->max += 0.005; }, true},
      {"distance by 0.02", [](AcquisitionInfo& i) { i.distanceToObject->min += 0.02; }, false},
      {"distance missing", [](AcquisitionInfo& i) { i.distanceToObject.reset(); }, false},
  };
  const auto reference = sample();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The copy has a location of its own, so changing its altitude leaves the reference as it was
    // for the next row.
    const auto other = AcquisitionInfo::create(*reference);
    c.change(*other);
    EXPECT_EQ(reference->isNearlyEqual(*other), c.nearlyEqual);
    // Asked in both directions, because the result must not depend on which side lacks a part.
    EXPECT_EQ(other->isNearlyEqual(*reference), c.nearlyEqual);
  }
  auto bare = AcquisitionInfo::create();
  EXPECT_TRUE(bare->isNearlyEqual(*AcquisitionInfo::create()));
  // Another type is never nearly equal, even when it is a part of the very same object.
  EXPECT_FALSE(reference->isNearlyEqual(reference->opticalAxis));
  EXPECT_FALSE(reference->isNearlyEqual(*reference->deviceLocation));
}

TEST(AcquisitionInfoTest, CopyOwnsItsDeviceLocation) {
  const auto original = sample();
  const auto copy = AcquisitionInfo::create(*original);
  EXPECT_EQ(*copy, *original);
  ASSERT_NE(copy->deviceLocation, nullptr);
  // Compares the pointers. Together with the equality above, this shows that == looks at the
  // contents of the location and not at its address.
  EXPECT_NE(copy->deviceLocation, original->deviceLocation);
  copy->deviceLocation->latitude = 0;
  EXPECT_EQ(original->deviceLocation->latitude, 48.137);
  EXPECT_FALSE(*copy == *original);
  // Copying must also cope with a missing location, which stays missing.
  EXPECT_EQ(AcquisitionInfo::create(*AcquisitionInfo::create())->deviceLocation, nullptr);
}

TEST(AcquisitionInfoTest, EqualityIsExact) {
  const auto reference = sample();
  const auto other = AcquisitionInfo::create(*reference);
  other->rotationAngle += 1e-9;
  EXPECT_FALSE(*reference == *other);
  EXPECT_TRUE(reference->isNearlyEqual(*other));
  // Puts the rotation back so that the distance is the only difference left for the last check.
  other->rotationAngle = reference->rotationAngle;
  other->distanceToObject = ApproxNumber(2, 1.5, 3.0000001);
  EXPECT_FALSE(*reference == *other);
}

TEST(AcquisitionInfoTest, SubclassAddsItsKeysButNotToTheComparison) {
  const QJsonObject base = encoded(*sample());
  QJsonObject json = base;
  json.insert("focusRadius", 40);
  auto first = FocusedAcquisition::create();
  AcquisitionInfo& asBase = *first;
  // Called through the base reference, so the radius is read only if decode is dispatched to the
  // subclass; encoded(asBase) below tests the same for encode.
  asBase.decode(json, {});
  EXPECT_EQ(first->focusRadius, 40);
  EXPECT_EQ(encoded(asBase), json);

  auto second = FocusedAcquisition::create();
  // The base JSON has no radius, so decode leaves 0 and the next line sets 80 against 40 in the
  // first object.
  second->decode(base, {});
  second->focusRadius = 80;
  EXPECT_TRUE(first->isNearlyEqual(*second));
  // A plain AcquisitionInfo also matches a subclass object, since only the fields of the base are
  // compared.
  EXPECT_TRUE(sample()->isNearlyEqual(*second));
}

}  // namespace

}  // namespace acquisition_info_test
