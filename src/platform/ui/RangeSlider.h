#pragma once

#include <QWidget>

// A slider with two thumbs that choose a range between a minimum and a maximum. Dragging a thumb (the one
// nearer to where the drag starts) reports valueChanged at each step; the thumbs never cross.
class RangeSlider : public QWidget {
  Q_OBJECT

 public:
  static constexpr int thumbSize = 28;

  explicit RangeSlider(QWidget* parent = nullptr);

  double minimumValue() const { return _minimum; }
  void setMinimumValue(double value);
  double maximumValue() const { return _maximum; }
  void setMaximumValue(double value);
  double lowerValue() const { return _lower; }
  void setLowerValue(double value);
  double upperValue() const { return _upper; }
  void setUpperValue(double value);

  // Places the thumbs for the current size and values.
  void updateLayerFrames();
  int updateCount() const { return _updates; }
  QRect lowerThumbRect() const { return thumbRect(_lower); }
  QRect upperThumbRect() const { return thumbRect(_upper); }
  // The value under a horizontal position on the track.
  double valueAt(int x) const;

  QSize sizeHint() const override { return {200, thumbSize + 4}; }

 signals:
  void valueChanged();
  void dragStarted();
  void dragEnded();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  enum class Thumb { none, lower, upper };
  QRect thumbRect(double value) const;
  int positionOf(double value) const;
  double clamped(double value) const;

  double _minimum = 0;
  double _maximum = 1;
  double _lower = 0;
  double _upper = 1;
  Thumb _dragged = Thumb::none;
  int _updates = 0;
};
