/*
 * Computes once where the scaled frame lies, then maps points into that rectangle.
 */
#include "platform/ui/VideoPreviewGeometry.h"

#include <algorithm>

VideoPreviewGeometry::VideoPreviewGeometry(QSizeF frameSize, QSizeF viewSize) : _frameSize(frameSize) {
  if (frameSize.isEmpty() || viewSize.isEmpty()) return;
  // The larger ratio covers the view: a 1080 by 1920 frame in a 450 by 600 view scales by 0.417 to
  // 450 by 800, its top at -100.
  const double scale = std::max(viewSize.width() / frameSize.width(), viewSize.height() / frameSize.height());
  const QSizeF scaled = frameSize * scale;
  _imageRect = QRectF(QPointF((viewSize.width() - scaled.width()) / 2, (viewSize.height() - scaled.height()) / 2),
                      scaled);
}

QPointF VideoPreviewGeometry::pointForCaptureDevicePointOfInterest(QPointF devicePoint) const {
  // The sensor lies on its side: its x runs down the portrait picture and its y from right to left.
  const QPointF portrait(1.0 - devicePoint.y(), devicePoint.x());
  return {_imageRect.left() + portrait.x() * _imageRect.width(), _imageRect.top() + portrait.y() * _imageRect.height()};
}

// Turns the point into sensor coordinates first; the conversion there undoes the turn, so x /
// width arrives unchanged.
QPointF VideoPreviewGeometry::pointForFramePoint(QPointF framePoint) const {
  if (_frameSize.isEmpty()) return _imageRect.topLeft();
  return pointForCaptureDevicePointOfInterest(
      {framePoint.y() / _frameSize.height(), 1.0 - framePoint.x() / _frameSize.width()});
}
