#pragma once

#include "core/ApproxNumber.h"
#include "core/Vector3d.h"

#include <QPointF>

#include <memory>
#include <optional>
#include <utility>

class AcquisitionInfo;
class ApproxLocation;

// Where the back camera looks at one moment. World frame: x east, y north, z up, metres and radians. Frame
// points are pixels of the current camera frame (origin top left, y down) around the capture session's frame
// centre. A pose is never changed once published: readers on the capture thread share it with the main thread.
class CameraViewInfo {
 public:
  static std::shared_ptr<CameraViewInfo> create();
  static std::shared_ptr<CameraViewInfo> create(const CameraViewInfo& copying);

  // The unit direction of the ray through the frame point; absent when the axes give no direction.
  std::optional<Vector3d> rayDirection(double x, double y) const;
  // Absent for a direction behind the camera or across it.
  std::optional<QPointF> framePoint(const Vector3d& direction) const;
  // The points of a found picture or code on its vertical through its centre, placed relative to the camera at
  // the distance: (top, bottom).
  std::optional<std::pair<Vector3d, Vector3d>> relativePositions(double x, double y, double radius, double angle,
                                                                 double distance) const;
  // Whether a picture taken as the acquisition says, at the location (else where it was taken), can lie within
  // focus range from here; always, from a pose without a location.
  bool isWithinReach(const AcquisitionInfo& acquisition,
                     const std::shared_ptr<ApproxLocation>& pictureLocation = nullptr) const;
  // 0 to 1: how readily a picture may be accepted from here, by place and viewing direction.
  double locationAcceptance(const AcquisitionInfo& acquisition,
                            const std::shared_ptr<ApproxLocation>& pictureLocation = nullptr) const;
  // How a picture taken now through the aim circle of the camera screen is described.
  std::shared_ptr<AcquisitionInfo> acquisitionInfo() const;

  bool operator==(const CameraViewInfo& other) const;

  // The angle (radians) one pixel of the capture session's current frame spans; 0.001 without a capture
  // device or before the frame has a height.
  static double anglePerPixel();

  std::optional<ApproxNumber> focusedDistance;
  std::shared_ptr<ApproxLocation> location;
  Vector3d opticalAxis{1.0, 0.0, 0.0};
  Vector3d pixelXAxis{0.0, 1.0, 0.0};
  Vector3d pixelYAxis{0.0, 0.0, 1.0};
  // Radians; negative when unknown.
  double headingAccuracy = -1.0;

 private:
  CameraViewInfo() = default;
  CameraViewInfo(const CameraViewInfo&) = default;
};
