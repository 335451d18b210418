#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// An image used as a template: its shape drawn in one colour, whatever colours it had.
namespace TemplateImage {

// A null pixmap for a null icon.
QPixmap tinted(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio = 1.0);
// The same with its strokes made heavier: the theme's one-pixel lines, smoothed over two pixels at a phone's
// icon size, would never reach their full colour and read faintly on a bar or over a picture.
QPixmap bold(const QIcon& icon, const QSize& size, const QColor& color, qreal devicePixelRatio = 1.0);

// The place of a picture that is not there: a light grey ground of the size with the symbol in grey in its
// middle, never larger than it reads best. Cards, rows and editors show a missing picture alike.
QPixmap placeholder(const QIcon& symbol, const QSize& size, qreal devicePixelRatio = 1.0);

}  // namespace TemplateImage
