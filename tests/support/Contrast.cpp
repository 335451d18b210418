/*
 * Measures contrast from the pixels of a drawing. The colours of an area are counted, the
 * commonest is taken as the ground, and the others are compared with it: inArea() keeps the
 * strongest contrast, ofInk() the median. A widget is first painted over a plain colour by
 * overPicture().
 */
#include "support/Contrast.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace Contrast {

namespace {

// The area is clipped to the image; one wholly outside gives no counts, which the callers answer
// with 0, below the lowest real ratio of 1.
std::map<QRgb, int> colourCounts(const QImage& shown, const QRect& area) {
  std::map<QRgb, int> counts;
  const QRect read = area.intersected(shown.rect());
  for (int y = read.top(); y <= read.bottom(); ++y) {
    for (int x = read.left(); x <= read.right(); ++x) ++counts[shown.pixel(x, y)];
  }
  return counts;
}

// Needs at least one entry, since the result of max_element is dereferenced.
QColor commonest(const std::map<QRgb, int>& counts) {
  return QColor(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                  return a.second < b.second;
                })->first);
}

}  // namespace

double luminance(const QColor& colour) {
  const auto linear = [](double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double ratio(const QColor& one, const QColor& other) {
  // The braces matter: this overload returns values, while minmax of two temporaries would return
  // dangling references.
  const auto [darker, lighter] = std::minmax({luminance(one), luminance(other)});
  // Black on white gives 1.05 / 0.05 = 21, equal colours give 1.
  return (lighter + 0.05) / (darker + 0.05);
}

double inArea(const QImage& shown, const QRect& area) {
  const auto counts = colourCounts(shown, area);
  if (counts.empty()) return 0;
  const QColor ground = commonest(counts);
  double best = 1;
  for (const auto& entry : counts) best = std::max(best, ratio(ground, QColor(entry.first)));
  return best;
}

double ofInk(const QImage& shown, const QRect& area) {
  const auto counts = colourCounts(shown, area);
  if (counts.empty()) return 0;
  const QColor ground = commonest(counts);
  std::vector<double> ink;
  for (const auto& [colour, count] : counts) {
    const double contrast = ratio(ground, QColor(colour));
    // Entered once per pixel, so the median weighs colours by the room they take.
    if (contrast > 1.5) ink.insert(ink.end(), size_t(count), contrast);
  }
  if (ink.empty()) return 1;
  std::nth_element(ink.begin(), ink.begin() + std::ptrdiff_t(ink.size() / 2), ink.end());
  return ink[ink.size() / 2];
}

QImage overPicture(QWidget& widget, const QColor& picture) {
  QImage shown(widget.size(), QImage::Format_RGB32);
  shown.fill(picture);
  {
    QPainter painter(&shown);
    painter.drawPixmap(QRect(QPoint(), widget.size()), widget.grab());
  }
  return shown;
}

double ofChip(QWidget& chip, const QColor& picture) {
  // A chip 40 pixels high loses 10 on each side.
  const int band = chip.height() / 4;
  return inArea(overPicture(chip, picture), chip.rect().adjusted(band, band, -band, -band));
}

}  // namespace Contrast
