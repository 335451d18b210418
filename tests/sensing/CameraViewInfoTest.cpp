/*
 * Checks the geometry of a camera pose and the decisions built on it: rays through pixels and
 * back, positions at a distance, whether a trained picture is within reach, and how well its place
 * and direction fit. A pose holds its axes, location and accuracies, but frame centre and field of
 * view come from the shared camera manager, so the fixture installs one over a scripted device and
 * removes it afterwards. No frame is pushed, so the frame size keeps its default. Most tests set
 * the few fields they need and compare with values worked out by hand.
 */
#include "model/AcquisitionInfo.h"
#include "model/ApproxLocation.h"
#include "platform/app/SharedInstance.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "sensing/CameraManager.h"
#include "sensing/CameraViewInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace camera_view_info_test {

namespace {

constexpr double degree = std::numbers::pi / 180.0;
// Uses the same earth radius as the locations under test, so distances built from it agree with
// the ones they compute.
constexpr double metresPerDegreeOfLatitude = ApproxLocation::earthRadius * degree;
// The capture manager's frame before the first frame arrives: 1080 x 1920, centre (540, 960).
const QPointF frameCentre(540, 960);

void expectNear(const Vector3d& actual, const Vector3d& expected, double tolerance = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Moves only along a meridian, so the distance between two places is the difference of their
// arguments, with no cosine of the latitude: place(0) and place(19.9) lie 19.9 m apart.
std::shared_ptr<ApproxLocation> place(double metresNorth, double horizontalAccuracy = 0.0) {
  auto location = ApproxLocation::create();
  location->latitude = 48.0 + metresNorth / metresPerDegreeOfLatitude;
  location->longitude = 16.0;
  location->horizontalAccuracy = horizontalAccuracy;
  return location;
}

class CameraViewInfoTest : public ::testing::Test {
 protected:
  void SetUp() override { SharedInstance<CameraManager>::replace(CameraManager::create(device)); }
  void TearDown() override { SharedInstance<CameraManager>::reset(); }

  // Looking north with the frame's x to the east and y downwards.
  std::shared_ptr<CameraViewInfo> northPose(double u = 0.001) const {
    auto pose = CameraViewInfo::create();
    pose->opticalAxis = Vector3d(0, 1, 0);
    // The length u is the sideways offset per pixel at unit distance along the optical axis: at
    // 0.001, 100 pixels to the right become 0.1 to the east.
    pose->pixelXAxis = u * Vector3d(1, 0, 0);
    // Frame y grows downwards while z points up, hence the minus sign.
    pose->pixelYAxis = u * Vector3d(0, 0, -1);
    return pose;
  }

  // The manager shares this device, so a test can change its zoom and see the effect in the pose's
  // results.
  std::shared_ptr<ScriptedFrameSource> device = ScriptedFrameSource::create();
};

TEST_F(CameraViewInfoTest, DefaultPoseLooksAlongXThroughTheFrameCentre) {
  const auto pose = CameraViewInfo::create();
  // Exact comparison works here: at the centre both pixel offsets are zero, so the ray is the
  // optical axis itself.
  EXPECT_EQ(pose->rayDirection(frameCentre.x(), frameCentre.y()), Vector3d(1, 0, 0));
  EXPECT_EQ(pose->framePoint(Vector3d(1, 0, 0)), frameCentre);
  EXPECT_FALSE(pose->location);
  EXPECT_FALSE(pose->focusedDistance);
  EXPECT_EQ(pose->headingAccuracy, -1.0);
}

TEST_F(CameraViewInfoTest, RayThroughAKnownPixel) {
  const auto ray = northPose()->rayDirection(frameCentre.x() + 100, frameCentre.y() + 50);
  ASSERT_TRUE(ray);
  // 100 px and 50 px at 0.001 each give the offsets 0.1 and -0.05 beside the axis part 1; dividing
  // by the root of 1.0125 makes the length 1.
  expectNear(*ray, Vector3d(0.1, 1, -0.05) / std::sqrt(0.01 + 1 + 0.0025));
}

TEST_F(CameraViewInfoTest, RayAndFramePointInvertEachOtherOnOrthonormalPoses) {
  // The fixed seed gives the same sequence in every run, so a failing round can be repeated.
  std::mt19937 random(20240611);
  std::normal_distribution<double> gaussian;
  std::uniform_real_distribution<double> pixelSize(1e-4, 2e-3);
  std::uniform_real_distribution<double> frameX(0, 1080);
  std::uniform_real_distribution<double> frameY(0, 1920);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    // A random rotation from a random unit quaternion.
    double w = gaussian(random), x = gaussian(random), y = gaussian(random), z = gaussian(random);
    const double n = std::sqrt(w * w + x * x + y * y + z * z);
    w /= n, x /= n, y /= n, z /= n;
    // These three vectors are the columns of the rotation matrix: unit length and at right angles
    // to each other, up to rounding. That makes the pose orthonormal apart from the pixel scale.
    const Vector3d first(1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y));
    const Vector3d second(2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x));
    const Vector3d third(2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y));
    const double u = pixelSize(random);
    auto pose = CameraViewInfo::create();
    pose->opticalAxis = first;
    pose->pixelXAxis = u * second;
    pose->pixelYAxis = u * third;

    const QPointF point(frameX(random), frameY(random));
    const auto ray = pose->rayDirection(point.x(), point.y());
    ASSERT_TRUE(ray);
    EXPECT_NEAR(ray->length(), 1.0, 1e-12);
    // The factor 7.5 shows that a frame point depends on the direction alone and not on its
    // length.
    const auto back = pose->framePoint(*ray * 7.5);
    ASSERT_TRUE(back);
    // This tolerance is in pixels. It is wider than the one for the length, because going back
    // divides by a pixel size as small as 0.0001, which enlarges rounding errors.
    EXPECT_NEAR(back->x(), point.x(), 1e-7);
    EXPECT_NEAR(back->y(), point.y(), 1e-7);
  }
}

TEST_F(CameraViewInfoTest, FramePointOfADirectionAcrossOrBehindTheCameraIsNone) {
  struct Case {
    const char* name;
    Vector3d direction;
  };
  // The default pose looks along x, so the first component is the forward part. It must be clearly
  // positive, since the projection divides by it: 1e-39 lies below the smallest normal float,
  // about 1.2e-38, and counts as no forward part at all.
  const std::vector<Case> cases = {
      {"at right angles", {0, 1, 0}},
      {"behind", {-1, 0.2, 0}},
      {"forward by less than the smallest normal float", {1e-39, 1, 0}},
      {"no direction", {0, 0, 0}},
  };
  const auto pose = CameraViewInfo::create();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(pose->framePoint(c.direction));
  }
}

TEST_F(CameraViewInfoTest, PixelAxesWithoutLengthGiveNoFramePoint) {
  // With pixel axes of length zero there is no scale to turn a direction into pixels, not even for
  // one straight along the optical axis.
  auto pose = northPose(0.0);
  EXPECT_FALSE(pose->framePoint(Vector3d(0, 1, 0)));
  // With the optical axis gone too, the vector through the centre is zero and cannot be brought to
  // length 1, so rays and the positions built on them have no value.
  pose->opticalAxis = Vector3d(0, 0, 0);
  EXPECT_FALSE(pose->rayDirection(frameCentre.x(), frameCentre.y()));
  EXPECT_FALSE(pose->relativePositions(frameCentre.x(), frameCentre.y(), 10, 0, 2));
}

TEST_F(CameraViewInfoTest, RelativePositionsLieOnTheVerticalThroughTheCentre) {
  const auto pose = northPose();
  const double r = 100;
  const double distance = 4;
  struct Case {
    double angle;
    QPointF topPixel;
    QPointF bottomPixel;
  };
  // Angle 0: the top ray goes through (x, y + r), the bottom ray through (x, y - r).
  const std::vector<Case> cases = {
      {0.0, {540, 1060}, {540, 860}},
      {std::numbers::pi / 2, {440, 960}, {640, 960}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.angle);
    const auto positions = pose->relativePositions(540, 960, r, c.angle, distance);
    ASSERT_TRUE(positions);
    // Scales the ray to the given distance and then adds 0.2 to the north, which is also this
    // pose's optical axis. For pixel (540, 1060) the ray (0, 1, -0.1) becomes about (0, 3.980,
    // -0.398) and ends at (0, 4.180, -0.398).
    const auto atDistance = [&](QPointF pixel) {
      const Vector3d ray(0.001 * (pixel.x() - 540), 1, -0.001 * (pixel.y() - 960));
      return ray * (distance / ray.length()) + Vector3d(0, 0.2, 0);
    };
    expectNear(positions->first, atDistance(c.topPixel));
    expectNear(positions->second, atDistance(c.bottomPixel));
  }
}

TEST_F(CameraViewInfoTest, ReachIsTheFocusedDistancePlusTheTrainedDistance) {
  struct Case {
    const char* name;
    double metresApart;
    std::optional<double> focused;
    std::optional<double> trained;
    double accuracy;
    bool withinReach;
  };
  // The cases fit 10 m for each distance that is missing: 10 + 10 = 20 with neither, 5 + 3 = 8
  // with both, 5 + 10 = 15 with the focus alone. Both location accuracies are taken off the
  // distance first, so 625 m leaves 25 m, which is beyond 20.
  const std::vector<Case> cases = {
      {"default reach 20 m, inside", 19.9, {}, {}, 0, true},
      {"default reach 20 m, outside", 20.1, {}, {}, 0, false},
      {"focused 5 + trained 3, inside", 7.9, 5.0, 3.0, 0, true},
      {"focused 5 + default 10, outside", 15.1, 5.0, {}, 0, false},
      // Each accuracy counts with 300 m at most: 619 - 2 x 300 = 19 m.
      {"accuracy capped, inside", 619, {}, {}, 1000, true},
      {"accuracy capped, outside", 625, {}, {}, 1000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pose = CameraViewInfo::create();
    pose->location = place(0, c.accuracy);
    // Value, minimum and maximum are the same, so the result does not depend on which of them the
    // reach uses.
    if (c.focused) pose->focusedDistance = ApproxNumber(*c.focused, *c.focused, *c.focused);
    auto acquisition = AcquisitionInfo::create();
    acquisition->deviceLocation = place(c.metresApart, c.accuracy);
    if (c.trained) acquisition->distanceToObject = ApproxNumber(*c.trained, *c.trained, *c.trained);
    EXPECT_EQ(pose->isWithinReach(*acquisition), c.withinReach);
  }
}

// A device that does not know where it is searches by sight alone; one that does needs a place for the picture.
TEST_F(CameraViewInfoTest, ReachNeedsAPictureLocationWhereThePoseHasOneAndPrefersTheGivenOne) {
  auto pose = CameraViewInfo::create();
  auto acquisition = AcquisitionInfo::create();
  acquisition->deviceLocation = place(5000);
  EXPECT_TRUE(pose->isWithinReach(*acquisition)) << "no pose location";
  acquisition->deviceLocation = nullptr;
  EXPECT_TRUE(pose->isWithinReach(*acquisition)) << "neither location";
  EXPECT_DOUBLE_EQ(pose->locationAcceptance(*acquisition), 0.8) << "no compass either";

  pose->location = place(0);
  acquisition->deviceLocation = nullptr;
  EXPECT_FALSE(pose->isWithinReach(*acquisition)) << "no picture location";
  // The place passed as second argument stands in for the picture's missing location.
  EXPECT_TRUE(pose->isWithinReach(*acquisition, place(5)));

  acquisition->deviceLocation = place(5);
  // The picture's own location, 5 m away, would be within reach; the given one at 500 m wins over
  // it.
  EXPECT_FALSE(pose->isWithinReach(*acquisition, place(500)));
}

TEST_F(CameraViewInfoTest, LocationAcceptanceByCompassAndViewingDirection) {
  struct Case {
    const char* name;
    double poseAccuracy;
    double pictureAccuracy;
    double angleBetweenAxes;  // degrees
    double metresApart;
    double acceptance;
  };
  // Being out of reach gives 0 whatever the compasses say. Within reach, an unknown compass,
  // marked -1, or two accuracies that add up to 3.2 give a flat 0.8, even at 90 degrees, where
  // known compasses would give 0. Otherwise the angle decides, rising evenly with the cosine
  // between the limits: at 60 degrees (0.5 - 0.25) / (0.75 - 0.25) = 0.5.
  const std::vector<Case> cases = {
      {"unknown pose compass", -1, 0.1, 90, 5, 0.8},
      {"unknown picture compass", 0.1, -1, 90, 5, 0.8},
      {"unknown compass out of reach", -1, -1, 0, 50, 0.0},
      {"compasses too vague together", 2.0, 1.2, 90, 5, 0.8},
      {"same axis", 0.2, 0.3, 0, 5, 1.0},
      {"known compass out of reach", 0, 0, 0, 50, 0.0},
      // With a + b = 0 only the full cosine counts: 1 up to acos(0.75), 0 beyond acos(0.25).
      {"41 degrees", 0, 0, 41, 5, 1.0},
      {"60 degrees", 0, 0, 60, 5, 0.5},
      {"76 degrees", 0, 0, 76, 5, 0.0},
      {"opposite", 0, 0, 180, 5, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto pose = northPose();
    pose->location = place(0);
    pose->headingAccuracy = c.poseAccuracy;
    auto acquisition = AcquisitionInfo::create();
    acquisition->deviceLocation = place(c.metresApart);
    acquisition->headingAccuracy = c.pictureAccuracy;
    const double a = c.angleBetweenAxes * degree;
    // The pose looks north, so the angle is measured from the y axis, and the product of the two
    // axes is exactly its cosine.
    acquisition->opticalAxis = Vector3d(std::sin(a), std::cos(a), 0);
    EXPECT_NEAR(pose->locationAcceptance(*acquisition), c.acceptance, 1e-9);
  }
}

TEST_F(CameraViewInfoTest, LocationAcceptanceFallsBetweenTheTwoLimitAngles) {
  auto pose = northPose();
  pose->location = place(0);
  pose->headingAccuracy = 0;
  auto acquisition = AcquisitionInfo::create();
  acquisition->deviceLocation = place(1);
  acquisition->headingAccuracy = 0;
  // Changes the one acquisition on every call, so each check sees just the angle it passes.
  const auto acceptanceAt = [&](double angle) {
    acquisition->opticalAxis = Vector3d(std::sin(angle), std::cos(angle), 0);
    return pose->locationAcceptance(*acquisition);
  };
  // On the flat sides of the limits a step of 1e-6 is enough, as the result there is exact. On the
  // slope the step is 1e-3, so that the change stands out clearly from rounding.
  EXPECT_DOUBLE_EQ(acceptanceAt(std::acos(0.75) - 1e-6), 1.0);
  EXPECT_LT(acceptanceAt(std::acos(0.75) + 1e-3), 1.0);
  EXPECT_GT(acceptanceAt(std::acos(0.25) - 1e-3), 0.0);
  EXPECT_EQ(acceptanceAt(std::acos(0.25) + 1e-6), 0.0);
}

TEST_F(CameraViewInfoTest, AnAcquisitionWithoutAnAxisIsNotAccepted) {
  auto pose = northPose();
  pose->location = place(0);
  pose->headingAccuracy = 0.1;
  // The picture is 1 m away and both compasses are known, so neither reach nor accuracy explains
  // the 0; the axis, which is left unset here, does.
  auto acquisition = AcquisitionInfo::create();
  acquisition->deviceLocation = place(1);
  acquisition->headingAccuracy = 0.1;
  EXPECT_EQ(pose->locationAcceptance(*acquisition), 0.0);
}

TEST_F(CameraViewInfoTest, AcquisitionInfoDescribesThePoseAndTheAimCircle) {
  auto pose = CameraViewInfo::create();
  pose->location = place(0);
  pose->focusedDistance = ApproxNumber(1.5, 1, 3);
  pose->headingAccuracy = 0.2;
  pose->opticalAxis = Vector3d(0, 0.8, -0.6);
  pose->pixelXAxis = 0.001 * Vector3d(0.6, 0, 0.8);

  const auto info = pose->acquisitionInfo();
  // Compares pointers: the acquisition refers to the pose's own location object.
  EXPECT_EQ(info->deviceLocation, pose->location);
  EXPECT_EQ(info->opticalAxis, pose->opticalAxis);
  EXPECT_EQ(info->headingAccuracy, 0.2);
  EXPECT_EQ(info->distanceToObject, pose->focusedDistance);
  // The angle comes from the z and x parts of the pixel x axis. The factor 0.001 cancels out,
  // which leaves about 0.927 rad.
  EXPECT_DOUBLE_EQ(info->rotationAngle, std::atan2(0.8, 0.6));
  // The aim circle has radius 0.375 x 1080 = 405 px; 60 degrees span the frame's 1920 px height.
  const double anglePerPixel = 2 * std::tan(30 * degree) / 1920;
  // 810 px is the diameter of the aim circle. At about 0.000601 per pixel the object spans about
  // 0.487.
  EXPECT_DOUBLE_EQ(info->objectFovSize, 810 * anglePerPixel);

  // The pose itself does not change. Its size halves because the zoom is read from the shared
  // manager's device at the time of the call.
  device->setVideoZoomFactor(2);
  EXPECT_DOUBLE_EQ(pose->acquisitionInfo()->objectFovSize, 405 * anglePerPixel);
}

TEST_F(CameraViewInfoTest, WithoutACaptureDeviceAPixelSpansAMilliradian) {
  // Takes the place of the manager installed by the fixture, whose teardown then removes this one.
  SharedInstance<CameraManager>::replace(CameraManager::create(nullptr));
  EXPECT_DOUBLE_EQ(CameraViewInfo::create()->acquisitionInfo()->objectFovSize, 810 * 0.001);
}

TEST_F(CameraViewInfoTest, EqualityComparesEveryField) {
  // Builds a new pose on every call, so a change made by one case does not reach the next.
  const auto base = [] {
    auto pose = CameraViewInfo::create();
    pose->location = place(0);
    pose->focusedDistance = ApproxNumber(2, 1, 4);
    return pose;
  };
  struct Case {
    const char* name;
    std::function<void(CameraViewInfo&)> change;
    bool equal;
  };
  // Locations are compared by content, so another object at the same place is still equal. Numbers
  // are compared without tolerance: a change of 1e-9 already counts as different.
  const std::vector<Case> cases = {
      {"an equal location in another object", [](CameraViewInfo& p) { p.location = place(0); }, true},
      {"no location", [](CameraViewInfo& p) { p.location = nullptr; }, false},
      {"another location", [](CameraViewInfo& p) { p.location = place(1); }, false},
      {"no focused distance", [](CameraViewInfo& p) { p.focusedDistance.reset(); }, false},
      {"another focus minimum", [](CameraViewInfo& p) { p.focusedDistance = ApproxNumber(2, 0.5, 4); }, false},
      {"another optical axis", [](CameraViewInfo& p) { p.opticalAxis.z = 1e-9; }, false},
      {"another pixel x axis", [](CameraViewInfo& p) { p.pixelXAxis.x = 1e-9; }, false},
      {"another pixel y axis", [](CameraViewInfo& p) { p.pixelYAxis.y = 1e-9; }, false},
      {"another heading accuracy", [](CameraViewInfo& p) { p.headingAccuracy = 0.1; }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto original = base();
    const auto changed = CameraViewInfo::create(*original);
    c.change(*changed);
    EXPECT_EQ(*original == *changed, c.equal);
    // Checked in both directions, so that equality is shown to be symmetric.
    EXPECT_EQ(*changed == *original, c.equal);
  }
}

}  // namespace

}  // namespace camera_view_info_test
