/*
 * Sets the styles of the outlines over the camera picture, redraws the two aim paths for a given
 * moment, and routes captured frames into the view.
 */
#include "ui/camera/CameraPreviewLayers.h"

#include "platform/app/Log.h"
#include "sensing/CameraManager.h"
#include "ui/camera/CameraAimRings.h"

#include <QPointer>

#include <algorithm>

std::vector<VideoPreviewView::ShapeLayer> CameraPreviewLayers::make() {
  // The last enumerator gives the size, five here, so a new layer must be added before it and
  // styled below.
  std::vector<VideoPreviewView::ShapeLayer> layers(count);
  layers[aimBlack] = {{}, QColor(29, 57, 57), 1, 0.5, false};
  layers[aim] = {{}, QColor(87, 170, 169), 3, 0.8, false};
  layers[objects] = {{}, QColor(0, 122, 255), 2, 0.8, false};
  layers[recognized] = {{}, Qt::white, 3, 0.6, false};
  layers[pointedObject] = {{}, QColor(52, 199, 89), 5, 1, false};
  return layers;
}

void CameraPreviewLayers::drawAim(VideoPreviewView& view, double aimRelativeSize, double seconds) {
  const QPointF centre = QRectF(view.rect()).center();
  const double side = std::min(view.width(), view.height());
  // The light rings read the same breath curve, shifted by a fixed offset.
  const double lightBreath = CameraAimRings::breathAt(seconds + CameraAimRings::lightRingsTimeOffset);
  view.setShapeLayerPath(aim, CameraAimRings::path(centre, side, aimRelativeSize, 1, lightBreath));
  const double darkBreath = CameraAimRings::breathAt(seconds);
  view.setShapeLayerPath(aimBlack, CameraAimRings::path(centre, side, aimRelativeSize, -1, darkBreath));
}

std::shared_ptr<VideoPreviewLayer> CameraPreviewLayers::showLivePicture(VideoPreviewView& view) {
  auto layer = CameraManager::shared()->makeVideoPreviewLayer();
  if (!layer) {
    Log::print(QStringLiteral("Cannot create the previev"));
    return nullptr;
  }
  // The handler can outlive the view, so it holds a guarded pointer that turns null with it.
  layer->setFrameHandler([target = QPointer(&view)](const QImage& frame) {
    if (target) target->setFrame(frame);
  });
  return layer;
}
