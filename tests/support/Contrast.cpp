#include "support/Contrast.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <map>

namespace Contrast {

double luminance(const QColor& colour) {
  const auto linear = [](double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double ratio(const QColor& one, const QColor& other) {
  const auto [darker, lighter] = std::minmax({luminance(one), luminance(other)});
  return (lighter + 0.05) / (darker + 0.05);
}

double inArea(const QImage& shown, const QRect& area) {
  std::map<QRgb, int> counts;
  const QRect read = area.intersected(shown.rect());
  for (int y = read.top(); y <= read.bottom(); ++y) {
    for (int x = read.left(); x <= read.right(); ++x) ++counts[shown.pixel(x, y)];
  }
  if (counts.empty()) return 0;
  const QRgb ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                        return a.second < b.second;
                      })->first;
  double best = 1;
  for (const auto& entry : counts) best = std::max(best, ratio(QColor(ground), QColor(entry.first)));
  return best;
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
  const int band = chip.height() / 4;
  return inArea(overPicture(chip, picture), chip.rect().adjusted(band, band, -band, -band));
}

}  // namespace Contrast
