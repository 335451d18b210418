#pragma once

#include <QImage>
#include <QPointF>
#include <QWidget>

// Shows a picture that the user moves with a drag and scales with the wheel or a pinch, inside a square
// frame; what lies in the frame is the chosen picture. The picture always covers the frame.
class ZoomableImageView : public QWidget {
  Q_OBJECT

 public:
  static constexpr double maximumScale = 8;
  // The wheel's one notch scales by this factor.
  static constexpr double wheelStep = 1.1;

  explicit ZoomableImageView(QWidget* parent = nullptr);

  void setImage(const QImage& image);
  const QImage& image() const { return _image; }
  // The square the chosen picture comes from, in widget coordinates.
  QRect frameRect() const;
  double scale() const { return _scale; }
  // Scales about a point of the widget, as a pinch or the wheel does.
  void zoom(double factor, const QPointF& centre);
  void pan(const QPointF& delta);
  // What lies inside the frame, at the picture's own resolution.
  QImage croppedImage() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  double minimumScale() const;
  void keepCovered();
  QRectF imageRect() const;

  QImage _image;
  double _scale = 1;
  QPointF _offset;  // the picture's top-left corner in widget coordinates
  QPointF _lastDrag;
  bool _framedByUser = false;
};
