#include "platform/ui/TemplateImage.h"

#include <QPainter>

namespace TemplateImage {

QPixmap tinted(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio) {
  if (icon.isNull()) return {};
  QPixmap pixmap = icon.pixmap(size, devicePixelRatio);
  QPainter painter(&pixmap);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(pixmap.rect(), color);
  return pixmap;
}

}  // namespace TemplateImage
