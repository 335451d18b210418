#include "platform/ui/ZoomableImageView.h"

#include <QGestureEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPinchGesture>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// At the smallest scale the shown side can round a hair below the frame's, which puts the bound from the far
// edge past the bound from the near one; std::clamp takes reversed bounds as undefined.
double clampBetween(double value, double oneBound, double otherBound) {
  return std::clamp(value, std::min(oneBound, otherBound), std::max(oneBound, otherBound));
}

}  // namespace

ZoomableImageView::ZoomableImageView(QWidget* parent) : QWidget(parent) {
  grabGesture(Qt::PinchGesture);
  setCursor(Qt::OpenHandCursor);
}

void ZoomableImageView::setImage(const QImage& image) {
  _image = image;
  _framedByUser = false;
  _scale = minimumScale();
  const QRect frame = frameRect();
  _offset = QPointF(frame.center()) - QPointF(_image.width(), _image.height()) * _scale / 2;
  keepCovered();
  update();
}

QRect ZoomableImageView::frameRect() const {
  const int side = std::max(0, std::min(width(), height()) - 32);
  return QRect((width() - side) / 2, (height() - side) / 2, side, side);
}

double ZoomableImageView::minimumScale() const {
  if (_image.isNull()) return 1;
  const QRect frame = frameRect();
  return std::max(double(frame.width()) / _image.width(), double(frame.height()) / _image.height());
}

void ZoomableImageView::zoom(double factor, const QPointF& centre) {
  if (_image.isNull() || factor <= 0) return;
  _framedByUser = true;
  const double scaled = std::clamp(_scale * factor, minimumScale(), minimumScale() * maximumScale);
  const double applied = scaled / _scale;
  _offset = centre - (centre - _offset) * applied;
  _scale = scaled;
  keepCovered();
  update();
}

void ZoomableImageView::pan(const QPointF& delta) {
  _framedByUser = true;
  _offset += delta;
  keepCovered();
  update();
}

QRectF ZoomableImageView::imageRect() const {
  return QRectF(_offset, QSizeF(_image.width() * _scale, _image.height() * _scale));
}

void ZoomableImageView::keepCovered() {
  if (_image.isNull()) return;
  const QRectF frame(frameRect());
  const QRectF shown = imageRect();
  // A QRectF's right and bottom lie past its last pixel, not on it.
  _offset.setX(clampBetween(_offset.x(), frame.right() - shown.width(), frame.left()));
  _offset.setY(clampBetween(_offset.y(), frame.bottom() - shown.height(), frame.top()));
}

QImage ZoomableImageView::croppedImage() const {
  if (_image.isNull()) return {};
  const QRectF frame(frameRect());
  const QRectF source((frame.topLeft() - _offset) / _scale, frame.size() / _scale);
  return _image.copy(source.toAlignedRect().intersected(_image.rect()));
}

void ZoomableImageView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (_image.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(imageRect(), _image);
  // Outside the frame the picture is dimmed: only the frame's content is kept.
  QPainterPath outside;
  outside.addRect(rect());
  QPainterPath inside;
  inside.addRect(frameRect());
  painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 140));
  painter.setPen(QPen(Qt::white, 1));
  painter.drawRect(frameRect().adjusted(0, 0, -1, -1));
}

void ZoomableImageView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (_image.isNull()) return;
  // Not yet framed by the user: the picture is centred anew.
  if (!_framedByUser) {
    setImage(_image);
    return;
  }
  // The point of the picture in the middle of the frame stays there.
  const QSize old = event->oldSize().isValid() ? event->oldSize() : size();
  const QPointF oldCentre(old.width() / 2.0, old.height() / 2.0);
  const QPointF pictureCentre = (oldCentre - _offset) / _scale;
  _scale = std::max(_scale, minimumScale());
  _offset = QPointF(width() / 2.0, height() / 2.0) - pictureCentre * _scale;
  keepCovered();
}

void ZoomableImageView::wheelEvent(QWheelEvent* event) {
  const double notches = event->angleDelta().y() / 120.0;
  zoom(std::pow(wheelStep, notches), event->position());
  event->accept();
}

void ZoomableImageView::mousePressEvent(QMouseEvent* event) { _lastDrag = event->position(); }

void ZoomableImageView::mouseMoveEvent(QMouseEvent* event) {
  pan(event->position() - _lastDrag);
  _lastDrag = event->position();
}

bool ZoomableImageView::event(QEvent* event) {
  if (event->type() == QEvent::Gesture) {
    auto* gestures = static_cast<QGestureEvent*>(event);
    if (auto* pinch = static_cast<QPinchGesture*>(gestures->gesture(Qt::PinchGesture))) {
      zoom(pinch->scaleFactor(), mapFromGlobal(pinch->centerPoint().toPoint()));
      return true;
    }
  }
  return QWidget::event(event);
}
