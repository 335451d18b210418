#include "platform/ui/TemplateImage.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace TemplateImage {

QPixmap tinted(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio) {
  if (icon.isNull()) return {};
  QPixmap pixmap = icon.pixmap(size, devicePixelRatio);
  QPainter painter(&pixmap);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(pixmap.rect(), color);
  return pixmap;
}

QPixmap bold(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio) {
  const QPixmap thin = tinted(icon, size, color, devicePixelRatio);
  if (thin.isNull()) return thin;
  // Doubling the coverage turns a line smoothed over two half-covered pixels into two full ones.
  constexpr int gain = 2;
  QImage image = thin.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = std::min(255, qAlpha(line[x]) * gain);
      line[x] = qRgba(color.red(), color.green(), color.blue(), alpha);
    }
  }
  QPixmap heavy = QPixmap::fromImage(image);
  heavy.setDevicePixelRatio(thin.devicePixelRatio());
  return heavy;
}

}  // namespace TemplateImage
