#pragma once

#include "platform/capture/VideoPreviewLayer.h"
#include "platform/ui/VideoPreviewView.h"

#include <cstddef>
#include <memory>
#include <vector>

// The outlined layers over the camera picture, bottom to top: the aim drawn dark, then light, the visible
// objects, the selected object and the object whose speak plays.
class CameraPreviewLayers {
 public:
  enum Layer : std::size_t { aimBlack, aim, objects, recognized, pointedObject, count };

  static std::vector<VideoPreviewView::ShapeLayer> make();
  // Every frame the camera captures goes to the view, whatever the recognition takes of them, for as long as
  // the answer is kept; none, with the reason printed, without a camera.
  static std::shared_ptr<VideoPreviewLayer> showLivePicture(VideoPreviewView& view);
  // Both aim layers as they breathe the given seconds after the screen appeared, centred in the view.
  static void drawAim(VideoPreviewView& view, double aimRelativeSize, double seconds);
};
