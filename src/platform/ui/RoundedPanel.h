#pragma once

#include <QColor>
#include <QPainterPath>
#include <QWidget>

// A plain view with a rounded background and, if asked, a border. The radius is fixed or half the current height (pill ends),
// recomputed at every resize; children are clipped to the rounded shape when asked.
class RoundedPanel : public QWidget {
  Q_OBJECT

 public:
  static constexpr double halfHeight = -1;

  explicit RoundedPanel(QWidget* parent = nullptr);

  void setBackgroundColor(const QColor& color);
  const QColor& backgroundColor() const { return _background; }
  // A line of the width along the inside of the rounded edge.
  void setBorder(const QColor& color, double width);
  void setCornerRadius(double radius);
  // The radius in force at the current size.
  double cornerRadius() const;
  void setClipsToShape(bool clips);
  // Off: only the top corners are round (a panel that continues below the screen's edge).
  void setRoundsBottomCorners(bool rounds);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void updateClip();
  QPainterPath shape() const;

  QColor _background = Qt::transparent;
  QColor _borderColor = Qt::transparent;
  double _borderWidth = 0;
  double _radius = 0;
  bool _clips = false;
  bool _roundsBottom = true;
};
