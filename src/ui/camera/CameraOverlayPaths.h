#pragma once

#include "sensing/PhysicalObjectsManager.h"

#include <QPainterPath>
#include <QSizeF>
#include <QString>

#include <optional>

class VideoPreviewGeometry;

// The circles drawn over the live picture, one path per colour: the visible objects in general, the
// selected object and the object whose speak plays. An object is drawn once, in the first of played,
// selected and general that names it.
struct CameraOverlayPaths {
  QPainterPath objects;
  QPainterPath selected;
  QPainterPath played;

  // overlayWidth scales the picture's sizes to the view; frameSize is the portrait frame in pixels.
  static CameraOverlayPaths make(const PhysicalObjectsManager::VisibleObjects& visibleObjects, QSizeF frameSize,
                                 const VideoPreviewGeometry& geometry, double overlayWidth,
                                 const std::optional<QString>& selectedObjectId,
                                 const std::optional<QString>& playedObjectId);
};
