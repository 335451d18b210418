/*
 * Converts between frame pixels and directions in space, and rates how well a stored acquisition
 * fits the current view. A pixel's ray is the optical axis plus its offset from the frame centre,
 * counted in steps of the two pixel axes; framePoint goes the opposite way. The pose is held in
 * the object, but frame size, zoom and aim size are read from the shared CameraManager at each
 * call, so results can change while the pose does not. locationAcceptance first asks isWithinReach
 * and compares headings only for places that pass.
 */
#include "sensing/CameraViewInfo.h"

#include "model/AcquisitionInfo.h"
#include "model/ApproxLocation.h"
#include "sensing/CameraManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The smallest normal float: shorter lengths and smaller dot products count as zero.
constexpr double minimumLength = 0x1p-126;
constexpr double fallbackAnglePerPixel = 0.001;
constexpr double accuracyCap = 300.0;
constexpr double defaultReach = 10.0;
constexpr double unknownCompassAcceptance = 0.8;
constexpr double aimRadiusPerShortSide = 0.375;
constexpr double cameraToLensOffset = 0.2;

// Compares the places themselves, not the pointers. Two missing places are equal, a missing and a
// known one are not.
bool equalLocations(const std::shared_ptr<ApproxLocation>& a, const std::shared_ptr<ApproxLocation>& b) {
  if (!a || !b) return !a && !b;
  return *a == *b;
}

}  // namespace

std::shared_ptr<CameraViewInfo> CameraViewInfo::create() {
  return std::shared_ptr<CameraViewInfo>(new CameraViewInfo());
}

std::shared_ptr<CameraViewInfo> CameraViewInfo::create(const CameraViewInfo& copying) {
  return std::shared_ptr<CameraViewInfo>(new CameraViewInfo(copying));
}

// The width that one pixel covers on a plane at distance 1, taken along the frame's height, its
// long side. A field of view of 60 degrees over 1920 pixels gives 2 * tan(30°) / 1920, about
// 0.0006; zoom 2 halves that.
double CameraViewInfo::anglePerPixel() {
  const auto camera = CameraManager::shared();
  const std::optional<double> fieldOfView = camera->videoFieldOfView();
  const double pixelsAcross = camera->lastFrameSize().height() * camera->videoZoomFactor();
  // A frame without a height yet would give an infinite angle and poison every pose built from it.
  if (!fieldOfView || !(pixelsAcross > 0.0)) return fallbackAnglePerPixel;
  return 2.0 * std::tan(*fieldOfView * std::numbers::pi / 180.0 / 2.0) / pixelsAcross;
}

std::optional<Vector3d> CameraViewInfo::rayDirection(double x, double y) const {
  const QPointF center = CameraManager::shared()->lastFrameCenter();
  return (opticalAxis + (x - center.x()) * pixelXAxis + (y - center.y()) * pixelYAxis).normalized();
}

std::optional<QPointF> CameraViewInfo::framePoint(const Vector3d& direction) const {
  const double s = Vector3d::dot(opticalAxis, direction);
  const double xLengthSquared = pixelXAxis.lengthSquared();
  const double yLengthSquared = pixelYAxis.lengthSquared();
  // Directions sideways or behind the camera have no point in the frame. The negated comparisons
  // also turn away NaN, and the length checks keep the divisions below from dividing by zero.
  if (!(s > minimumLength) || !(xLengthSquared > minimumLength) || !(yLengthSquared > minimumLength))
    return std::nullopt;
  const Vector3d u = direction / s;
  const QPointF center = CameraManager::shared()->lastFrameCenter();
  // The dot product over the squared length counts pixel steps: with an axis of length 0.001, an
  // offset of 0.1 along it is 0.1 * 0.001 / 0.000001 = 100 pixels from the centre.
  return QPointF(Vector3d::dot(u, pixelXAxis) / xLengthSquared + center.x(),
                 Vector3d::dot(u, pixelYAxis) / yLengthSquared + center.y());
}

std::optional<std::pair<Vector3d, Vector3d>> CameraViewInfo::relativePositions(double x, double y, double radius,
                                                                               double angle, double distance) const {
  // The two points are opposite ends of a circle's diameter, with radius in pixels and angle in
  // radians. Around (540, 960) with radius 100, angle 0 gives (540, 1060) and (540, 860).
  const double s = std::sin(angle);
  const double c = std::cos(angle);
  const auto top = rayDirection(x - s * radius, y + c * radius);
  const auto bottom = rayDirection(x + s * radius, y - c * radius);
  if (!top || !bottom) return std::nullopt;
  const Vector3d offset = cameraToLensOffset * opticalAxis;
  return std::pair(top->withLength(distance) + offset, bottom->withLength(distance) + offset);
}

bool CameraViewInfo::isWithinReach(const AcquisitionInfo& acquisition,
                                   const std::shared_ptr<ApproxLocation>& pictureLocation) const {
  // Most desktops have no location source at all: there the pictures held are searched for by sight alone, and a
  // place only narrows the search where the device knows its own.
  if (!location) return true;
  const auto& picture = pictureLocation ? pictureLocation : acquisition.deviceLocation;
  if (!picture) return false;
  const double minimumDistance = picture->distanceRange(*location, accuracyCap).min;
  // Each unknown distance counts as 10. A focus distance of 2 and an unknown object distance reach
  // 12, so a place whose minimum distance is 15 is refused.
  const double reach = (focusedDistance ? focusedDistance->value : defaultReach) +
                       (acquisition.distanceToObject ? acquisition.distanceToObject->value : defaultReach);
  return reach >= minimumDistance;
}

double CameraViewInfo::locationAcceptance(const AcquisitionInfo& acquisition,
                                          const std::shared_ptr<ApproxLocation>& pictureLocation) const {
  if (!isWithinReach(acquisition, pictureLocation)) return 0.0;
  const double a = headingAccuracy;
  const double b = acquisition.headingAccuracy;
  // A negative accuracy marks a heading as unknown, and a combined error of half a turn or more
  // says nothing about direction. Both cases get the fixed acceptance instead of a comparison.
  if (a < 0.0 || b < 0.0 || a + b >= std::numbers::pi) return unknownCompassAcceptance;
  const double match = Vector3d::viewDirectionMatch(acquisition.opticalAxis, a + b, opticalAxis)[2];
  // A match of 0.75 or more gives 1, 0.5 gives 0.5, and 0.25 or less gives 0. The order of
  // arguments matters: std::min returns its first argument when the comparison fails, so a NaN
  // reaches the test below, while swapped arguments would turn it into 1.
  const double f = std::min(2.0 * match - 0.5, 1.0);
  // An axis without a direction gives no match at all rather than an undefined one.
  return f > 0.0 ? f : 0.0;
}

std::shared_ptr<AcquisitionInfo> CameraViewInfo::acquisitionInfo() const {
  auto info = AcquisitionInfo::create();
  info->deviceLocation = location;
  info->opticalAxis = opticalAxis;
  info->headingAccuracy = headingAccuracy;
  info->distanceToObject = focusedDistance;
  // The slope of the pixel x axis against the plane of x and y: 0 when the axis lies in that
  // plane, whatever its length.
  info->rotationAngle = std::atan2(pixelXAxis.z, std::hypot(pixelXAxis.x, pixelXAxis.y));
  const auto camera = CameraManager::shared();
  const QSizeF frame = camera->lastFrameSize();
  // The shorter side counts, so orientation does not matter: 1080 by 1920 at aim size 1 gives a
  // radius of 405. The 810 pixels across, at 0.0006 each, make a size of about 0.49.
  const double aimRadius = std::min(frame.width(), frame.height()) * aimRadiusPerShortSide * camera->aimRelativeSize();
  info->objectFovSize = aimRadius * 2.0 * anglePerPixel();
  return info;
}

bool CameraViewInfo::operator==(const CameraViewInfo& other) const {
  return focusedDistance == other.focusedDistance && equalLocations(location, other.location) &&
         opticalAxis == other.opticalAxis && pixelXAxis == other.pixelXAxis && pixelYAxis == other.pixelYAxis &&
         headingAccuracy == other.headingAccuracy;
}
