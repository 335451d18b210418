#include "platform/ui/DimmedBackgroundView.h"

#include "platform/ui/GlobalColor.h"

#include <QPainter>

DimmedBackgroundView::DimmedBackgroundView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("dimmedBackground"));
}

void DimmedBackgroundView::setLevel(double level) {
  _level = level;
  update();
}

void DimmedBackgroundView::paintEvent(QPaintEvent* /*event*/) {
  QColor shade = GlobalColor::dimColor();
  shade.setAlphaF(float(shade.alphaF() * _level));
  QPainter(this).fillRect(rect(), shade);
}
