#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

// Where the live picture lies in a view that shows it aspect-filled: scaled to cover the whole view,
// centred, with what overhangs cut off. Converts the capture device's points of interest, which run
// across the sensor's landscape picture from (0, 0) at the top left to (1, 1) at the bottom right, into
// points of the portrait view.
class VideoPreviewGeometry {
 public:
  // frameSize: the portrait frame in pixels; an empty frame or view places everything at the view's origin.
  VideoPreviewGeometry(QSizeF frameSize, QSizeF viewSize);

  // The frame's rectangle in view points; it covers the view and may reach beyond it.
  QRectF imageRect() const { return _imageRect; }
  QPointF pointForCaptureDevicePointOfInterest(QPointF devicePoint) const;
  // A point of the portrait frame, in pixels.
  QPointF pointForFramePoint(QPointF framePoint) const;

 private:
  QSizeF _frameSize;
  QRectF _imageRect;
};
