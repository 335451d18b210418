#include "ui/camera/CameraPreviewLayers.h"

std::vector<VideoPreviewView::ShapeLayer> CameraPreviewLayers::make() {
  std::vector<VideoPreviewView::ShapeLayer> layers(count);
  layers[aimBlack] = {{}, QColor(29, 57, 57), 1, 0.5, false};
  layers[aim] = {{}, QColor(87, 170, 169), 3, 0.8, false};
  layers[objects] = {{}, QColor(0, 122, 255), 2, 0.8, false};
  layers[recognized] = {{}, Qt::white, 3, 0.6, false};
  layers[pointedObject] = {{}, QColor(52, 199, 89), 5, 1, false};
  return layers;
}
