#include "platform/ui/TypeScale.h"

#include <QApplication>

#include <array>

int TypeScale::pixelSize(double size) {
  // Sizes of 12 and less were captions on the phone; up to the body size they were small body text.
  if (size <= 12) return caption;
  static constexpr std::array steps{body, headline, title, largeTitle, 28, 34};
  for (const int step : steps) {
    if (size <= step) return step;
  }
  return qRound(size);
}

QFont TypeScale::font(double size, bool bold) {
  QFont font = QApplication::font();
  font.setPixelSize(pixelSize(size));
  font.setBold(bold);
  return font;
}
