/*
 * Sorts the visible objects into three paths by their ids and adds one circle for each, mapped
 * from the frame to the view.
 */
#include "ui/camera/CameraOverlayPaths.h"

#include "platform/ui/VideoPreviewGeometry.h"
#include "sensing/VisibleObjectData.h"

CameraOverlayPaths CameraOverlayPaths::make(const PhysicalObjectsManager::VisibleObjects& visibleObjects,
                                            QSizeF frameSize, const VideoPreviewGeometry& geometry,
                                            double overlayWidth, const std::optional<QString>& selectedObjectId,
                                            const std::optional<QString>& playedObjectId) {
  CameraOverlayPaths paths;
  // An empty frame has no width to divide by below.
  if (frameSize.isEmpty()) return paths;
  for (const auto& [key, visible] : visibleObjects) {
    if (!visible) continue;
    const QPointF centre = geometry.pointForFramePoint(visible->position);
    // A size of 100 in a frame 1000 wide on an overlay 400 wide gives a radius of 24.
    const double radius = visible->size * 0.6 * overlayWidth / frameSize.width();
    QPainterPath& path = key == playedObjectId     ? paths.played
                         : key == selectedObjectId ? paths.selected
                                                   : paths.objects;
    // Starting where the arc begins keeps arcTo from drawing a line from the previous circle.
    path.moveTo(centre.x(), centre.y() - radius);
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 90, -360);
  }
  return paths;
}
