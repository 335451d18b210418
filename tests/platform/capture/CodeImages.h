#pragma once

#include "support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QString>

#include <array>

// Frames with codes in them, for the code reader and the frame sources.
namespace CodeImages {

inline QImage qrFixture(const QString& name) {
  return QImage(fixturePath(QStringLiteral("codes/")) + name).convertToFormat(QImage::Format_RGB32);
}

// An EAN-13 symbol of 13 digits (the last being the check digit) with its quiet zones, `module` pixels per bar.
inline QImage ean13(const QString& digits, int module, int height) {
  static const std::array<const char*, 10> left{"0001101", "0011001", "0010011", "0111101", "0100011",
                                                "0110001", "0101111", "0111011", "0110111", "0001011"};
  static const std::array<const char*, 10> leftEven{"0100111", "0110011", "0011011", "0100001", "0011101",
                                                    "0111001", "0000101", "0010001", "0001001", "0010111"};
  static const std::array<const char*, 10> right{"1110010", "1100110", "1101100", "1000010", "1011100",
                                                 "1001110", "1010000", "1000100", "1001000", "1110100"};
  static const std::array<const char*, 10> parity{"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL", "LGLLGG",
                                                  "LGGLLG", "LGGGLG", "LGLGLG", "LGLGGL", "LGGLGL"};
  const auto digit = [&digits](int i) { return digits.at(i).digitValue(); };
  QString bits = QStringLiteral("101");
  for (int i = 1; i <= 6; ++i)
    bits += QLatin1String(parity[digit(0)][i - 1] == 'L' ? left[digit(i)] : leftEven[digit(i)]);
  bits += QStringLiteral("01010");
  for (int i = 7; i <= 12; ++i) bits += QLatin1String(right[digit(i)]);
  bits += QStringLiteral("101");

  const int quiet = 11;
  QImage image((int(bits.size()) + 2 * quiet) * module, height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int i = 0; i < bits.size(); ++i)
    if (bits[i] == QLatin1Char('1')) painter.fillRect((quiet + i) * module, 0, module, height, Qt::black);
  return image;
}

// A white frame with the picture drawn at the given place.
inline QImage frameWith(const QImage& picture, QPoint at, QSize frameSize) {
  QImage frame(frameSize, QImage::Format_RGB32);
  frame.fill(Qt::white);
  QPainter painter(&frame);
  painter.drawImage(at, picture);
  return frame;
}

}  // namespace CodeImages
