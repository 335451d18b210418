#pragma once

#include "platform/ui/VideoPreviewGeometry.h"

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QWidget>

#include <vector>

// Shows the live picture aspect-filled (it covers the view, centred, the overhang cut off) with outlined
// shapes over it, such as recognition circles and an aim. A pinch or the wheel asks for a zoom: zoomBegan,
// then zoomScaled with the scale since the gesture began; the owner decides what the camera does with it.
// Main thread only; a new frame or new shapes only schedule a repaint, so a fast source never blocks here.
class VideoPreviewView : public QWidget {
  Q_OBJECT

 public:
  struct ShapeLayer {
    QPainterPath path;
    QColor stroke;
    double lineWidth = 1;
    double opacity = 1;
    bool hidden = false;
  };

  // The wheel's one notch scales by this factor.
  static constexpr double wheelStep = 1.1;

  explicit VideoPreviewView(QWidget* parent = nullptr);

  void setFrame(const QImage& frame);
  const QImage& frame() const { return _frame; }
  // Where the current frame lies in this view.
  VideoPreviewGeometry previewGeometry() const;

  // Drawn in order over the picture, in view points.
  void setShapeLayers(std::vector<ShapeLayer> layers);
  const std::vector<ShapeLayer>& shapeLayers() const { return _layers; }
  void setShapeLayerPath(std::size_t index, const QPainterPath& path);
  void setShapeLayerHidden(std::size_t index, bool hidden);

 signals:
  void zoomBegan();
  void zoomScaled(double scale);
  // The picture moved under the shapes; their owner lays them out again.
  void resized();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QImage _frame;
  std::vector<ShapeLayer> _layers;
  double _pinchScale = 1;
};
