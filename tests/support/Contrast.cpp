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

double ofChip(QWidget& chip, const QColor& picture) {
  QImage shown(chip.size(), QImage::Format_RGB32);
  shown.fill(picture);
  QPainter painter(&shown);
  painter.drawPixmap(QRect(QPoint(), chip.size()), chip.grab());
  painter.end();
  const int band = chip.height() / 4;
  std::map<QRgb, int> counts;
  for (int y = band; y < chip.height() - band; ++y) {
    for (int x = band; x < chip.width() - band; ++x) ++counts[shown.pixel(x, y)];
  }
  if (counts.empty()) return 0;
  const QRgb ground = std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                        return a.second < b.second;
                      })->first;
  double best = 1;
  for (const auto& entry : counts) best = std::max(best, ratio(QColor(ground), QColor(entry.first)));
  return best;
}

}  // namespace Contrast
