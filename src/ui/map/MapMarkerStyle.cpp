/*
 * Supplies the colours, count font and two drawing helpers that the map's markers share. The
 * background colour is asked for at each call, so an image already drawn keeps the one it was
 * drawn with.
 */
#include "ui/map/MapMarkerStyle.h"

#include "platform/ui/GlobalColor.h"
#include "ui/components/TextExtensions.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace MapMarkerStyle {

QColor selectedColor() { return QColor(255, 59, 48); }
QColor unselectedClusterColor() { return QColor(0, 122, 255); }
QColor backgroundColor() { return GlobalColor::backgroundColor(); }

QColor pinColor() {
  QColor color(Qt::magenta);
  color.setAlphaF(0.3f);
  return color;
}

QFont countFont() {
  // Helvetica Neue is rarely installed here; the bold sans face of the desktop stands in for it.
  QFont font(QStringLiteral("Helvetica Neue"));
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(18);
  return font;
}

QImage transparentImage(double side, double scale) {
  // Rounds up so that the side always fits: 25 points at scale 1.25 need 31.25 pixels and get 32.
  // A side of 0 still gives one pixel, as an empty QImage cannot be painted on.
  const int pixels = std::max(1, int(std::ceil(side * scale)));
  QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::transparent);
  return image;
}

void drawCount(QPainter& painter, int count, double s) {
  const QString text = QString::number(count);
  const QFont font = countFont();
  const double width = TextExtensions::boundingWidth(text, font);
  const double lineHeight = QFontMetricsF(font).height();
  painter.setFont(font);
  painter.setPen(backgroundColor());
  painter.drawText(QRectF(s - width / 2, s - lineHeight / 2, 2 * s, 2 * s), Qt::AlignLeft | Qt::AlignTop, text);
}

}  // namespace MapMarkerStyle
