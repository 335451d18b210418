#pragma once

#include <QImage>

#include <memory>

class CameraViewInfo;

// Receives the sampled camera frames (the camera screen that is showing).
class PreviewImageDelegate {
 public:
  virtual ~PreviewImageDelegate() = default;

  // Called on the queue "Preview Images" with the frame and the camera pose that was current when it came.
  virtual void onPreviewImage(const QImage& image, const std::shared_ptr<const CameraViewInfo>& pose) = 0;
};
