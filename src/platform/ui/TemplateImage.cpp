/*
 * Turns icons into single-coloured pixmaps. tinted() does the colouring, and both bold() and
 * placeholder() build on it, one thickening its result, the other centring it on a grey ground.
 * Sizes are given in logical pixels, and the results carry the device pixel ratio.
 */
#include "platform/ui/TemplateImage.h"

#include "platform/ui/GlobalColor.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int largestSymbol = 48;

}  // namespace

namespace TemplateImage {

QPixmap tinted(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio) {
  if (icon.isNull()) return {};
  QPixmap pixmap = icon.pixmap(size, devicePixelRatio);
  QPainter painter(&pixmap);
  // SourceIn keeps the alpha already in the pixmap and replaces its colour, which leaves the
  // shape.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(pixmap.rect(), color);
  return pixmap;
}

QPixmap placeholder(const QIcon& symbol, const QSize& size, qreal devicePixelRatio) {
  if (size.isEmpty()) return {};
  QPixmap place(size * devicePixelRatio);
  place.setDevicePixelRatio(devicePixelRatio);
  place.fill(Qt::transparent);
  QPainter painter(&place);
  painter.fillRect(QRect(QPoint(), size), QColor(128, 128, 128, 48));
  // A place of 200 by 30 gets a symbol of 30, one of 200 by 100 a symbol of 48.
  const int side = std::min({largestSymbol, size.width(), size.height()});
  const QPixmap shown = tinted(symbol, QSize(side, side), GlobalColor::grayColor(), devicePixelRatio);
  // An icon may return less than the size asked for, so the centring goes by what came back.
  const QSizeF shownSize = shown.deviceIndependentSize();
  painter.drawPixmap(QPointF((size.width() - shownSize.width()) / 2, (size.height() - shownSize.height()) / 2), shown);
  return place;
}

QPixmap bold(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio) {
  const QPixmap thin = tinted(icon, size, color, devicePixelRatio);
  if (thin.isNull()) return thin;
  // Doubling the coverage turns a line smoothed over two half-covered pixels into two full ones.
  constexpr int gain = 2;
  // This format holds colours not multiplied by alpha, so the plain colour can be written beside
  // any alpha.
  QImage image = thin.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // An alpha of 100 becomes 200; from 128 on it is capped at 255.
      const int alpha = std::min(255, qAlpha(line[x]) * gain);
      line[x] = qRgba(color.red(), color.green(), color.blue(), alpha);
    }
  }
  QPixmap heavy = QPixmap::fromImage(image);
  heavy.setDevicePixelRatio(thin.devicePixelRatio());
  return heavy;
}

}  // namespace TemplateImage
