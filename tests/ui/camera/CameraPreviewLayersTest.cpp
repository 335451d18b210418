/*
 * Draws the camera preview with its overlay layers over a made-up frame at several phone sizes,
 * checks one pixel of the played circle and saves a screenshot of each size. The view gets its
 * frame and layers once; after each resize the paths are computed anew from the view's geometry
 * and put into the layers by name, and then the view is grabbed.
 */
#include "ui/camera/CameraPreviewLayers.h"

#include "sensing/VisibleObjectData.h"
#include "support/Screenshots.h"
#include "ui/camera/CameraAimRings.h"
#include "ui/camera/CameraOverlayPaths.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace camera_preview_layers_test {

namespace {

// A grey portrait frame with three framed pictures on the wall.
QImage wallFrame() {
  QImage frame(1080, 1920, QImage::Format_RGB32);
  frame.fill(QColor(90, 85, 80));
  QPainter painter(&frame);
  for (const QRect& picture : {QRect(140, 300, 300, 380), QRect(640, 820, 300, 380), QRect(240, 1300, 360, 280)})
    painter.fillRect(picture, QColor(170, 130, 60));
  return frame;
}

std::shared_ptr<VisibleObjectData> visibleAt(QPointF position, double size) {
  return VisibleObjectData::create({}, position, size, 0, VisibleObjectData::ObjectType::physicalObject, "ACT");
}

// Lays the overlays out for the view's present size, as the screen does on every redraw.
void layOut(VideoPreviewView& view, const PhysicalObjectsManager::VisibleObjects& visible) {
  const auto paths = CameraOverlayPaths::make(visible, view.frame().size(), view.previewGeometry(), view.width(),
                                              QStringLiteral("SELECTED"), QStringLiteral("PLAYED"));
  view.setShapeLayerPath(CameraPreviewLayers::objects, paths.objects);
  // The layer names differ from the path names: the selected object goes into "recognized" and the
  // played one into "pointedObject".
  view.setShapeLayerPath(CameraPreviewLayers::recognized, paths.selected);
  view.setShapeLayerPath(CameraPreviewLayers::pointedObject, paths.played);
  const QPointF centre = QRectF(view.rect()).center();
  const double side = std::min(view.width(), view.height());
  // The same rings are laid out twice with the same breath: the light ones a point outside the
  // nominal radius, the dark ones a point inside, so that they lie side by side.
  view.setShapeLayerPath(CameraPreviewLayers::aim, CameraAimRings::path(centre, side, 1.0, 1, 0.3));
  view.setShapeLayerPath(CameraPreviewLayers::aimBlack, CameraAimRings::path(centre, side, 1.0, -1, 0.3));
}

TEST(CameraPreviewLayers, CircleEachPictureInItsColourAtEveryPhoneSize) {
  VideoPreviewView view;
  view.setFrame(wallFrame());
  view.setShapeLayers(CameraPreviewLayers::make());
  // The positions are the centres of the three painted pictures; the first, at (140, 300) and 300
  // by 380 in size, has its centre at (290, 490). "OTHER" matches neither id in layOut and so
  // lands in the plain objects layer.
  const PhysicalObjectsManager::VisibleObjects visible{{"OTHER", visibleAt({290, 490}, 260)},
                                                      {"SELECTED", visibleAt({790, 1010}, 260)},
                                                      {"PLAYED", visibleAt({420, 1440}, 280)}};
  for (const QSize& size : Screenshots::phoneSizes()) {
    view.resize(size);
    // Has to follow the resize, as the paths are in view points and would otherwise still fit the
    // previous size.
    layOut(view, visible);
    const auto image = view.grab().toImage();
    // The top of the played picture's circle, straight above its centre, is drawn green.
    const auto geometry = view.previewGeometry();
    const QPointF played = geometry.pointForFramePoint({420, 1440});
    // 280 * 0.6 is 168 frame pixels; in a view 360 points wide that would be 56 points.
    const double radius = 280 * 0.6 * view.width() / 1080.0;
    EXPECT_EQ(image.pixelColor(QPoint(qRound(played.x()), qRound(played.y() - radius))), QColor(52, 199, 89))
        << size.width();
    Screenshots::save(view, "CameraPreview", "overlays");
  }
}

}  // namespace

}  // namespace camera_preview_layers_test
