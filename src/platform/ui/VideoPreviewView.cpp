/*
 * Paints the latest frame with outlined shapes over it and turns wheel and pinch input into zoom
 * signals. The setters store their data and schedule a repaint, and paintEvent draws from what is
 * stored at that time. Both kinds of input emit zoomBegan before zoomScaled, so a listener can
 * note its starting zoom and multiply it by the scale.
 */
#include "platform/ui/VideoPreviewView.h"

#include <QNativeGestureEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

VideoPreviewView::VideoPreviewView(QWidget* parent) : QWidget(parent) {
  // Qt then skips erasing the background, so paintEvent has to fill the whole view, which its
  // black ground does even without a frame.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoPreviewView::setFrame(const QImage& frame) {
  _frame = frame;
  update();
}

VideoPreviewGeometry VideoPreviewView::previewGeometry() const { return VideoPreviewGeometry(_frame.size(), size()); }

void VideoPreviewView::setShapeLayers(std::vector<ShapeLayer> layers) {
  _layers = std::move(layers);
  update();
}

void VideoPreviewView::setShapeLayerPath(std::size_t index, const QPainterPath& path) {
  if (index >= _layers.size()) return;
  _layers[index].path = path;
  update();
}

void VideoPreviewView::setShapeLayerHidden(std::size_t index, bool hidden) {
  // An unchanged state costs no repaint.
  if (index >= _layers.size() || _layers[index].hidden == hidden) return;
  _layers[index].hidden = hidden;
  update();
}

void VideoPreviewView::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!_frame.isNull()) painter.drawImage(previewGeometry().imageRect(), _frame);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(Qt::NoBrush);
  for (const auto& layer : _layers) {
    if (layer.hidden || layer.path.isEmpty()) continue;
    QPen pen(layer.stroke, layer.lineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setOpacity(layer.opacity);
    painter.drawPath(layer.path);
  }
}

void VideoPreviewView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  emit resized();
}

void VideoPreviewView::wheelEvent(QWheelEvent* event) {
  // Qt reports 120 for one notch. Each wheel event is a zoom of its own: two notches in one event
  // give 1.1 * 1.1 = 1.21.
  const double notches = event->angleDelta().y() / 120.0;
  emit zoomBegan();
  emit zoomScaled(std::pow(wheelStep, notches));
  event->accept();
}

bool VideoPreviewView::event(QEvent* event) {
  // A pinch on a touchpad or touch screen arrives as native zoom steps, each a change of the scale.
  if (event->type() == QEvent::NativeGesture) {
    const auto* gesture = static_cast<QNativeGestureEvent*>(event);
    if (gesture->gestureType() == Qt::BeginNativeGesture) {
      _pinchScale = 1;
      emit zoomBegan();
      return true;
    }
    if (gesture->gestureType() == Qt::ZoomNativeGesture) {
      // The steps are relative, the signal is not: two steps of 0.1 emit 1.1, then 1.21.
      _pinchScale *= 1 + gesture->value();
      emit zoomScaled(_pinchScale);
      return true;
    }
  }
  return QWidget::event(event);
}
