#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// An image used as a template: its shape drawn in one colour, whatever colours it had.
namespace TemplateImage {

// A null pixmap for a null icon.
QPixmap tinted(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio = 1.0);

}  // namespace TemplateImage
