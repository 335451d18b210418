#pragma once

#include "platform/ui/VideoPreviewView.h"

#include <cstddef>
#include <vector>

// The outlined layers over the camera picture, bottom to top: the aim drawn dark, then light, the visible
// objects, the selected object and the object whose speak plays.
class CameraPreviewLayers {
 public:
  enum Layer : std::size_t { aimBlack, aim, objects, recognized, pointedObject, count };

  static std::vector<VideoPreviewView::ShapeLayer> make();
  // Both aim layers as they breathe the given seconds after the screen appeared, centred in the view.
  static void drawAim(VideoPreviewView& view, double aimRelativeSize, double seconds);
};
