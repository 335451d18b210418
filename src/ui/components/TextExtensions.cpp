/*
 * Turns durations, bytes and digests into text and measures how wide a text is, each function
 * working from its arguments alone.
 */
#include "ui/components/TextExtensions.h"

#include <QCryptographicHash>
#include <QFontMetrics>

#include <cmath>
#include <limits>

namespace TextExtensions {

QString durationText(double seconds) {
  // Durations out of range (infinite, not a number, beyond an int) read as none.
  if (!std::isfinite(seconds) || std::abs(seconds) > std::numeric_limits<int>::max()) seconds = 0;
  // Minutes are not split into hours: 3661.9 seconds become 3661 and read "61:01".
  const int whole = static_cast<int>(seconds);
  return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

QStringList hexByteStrings(const QByteArray& bytes) {
  QStringList texts;
  texts.reserve(bytes.size());
  // char may be signed; the cast keeps byte 0xFF at 255, giving "ff" and not a negative number.
  for (const char byte : bytes) texts.append(QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0')));
  return texts;
}

QString md5(const QString& text) {
  return hexByteStrings(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5)).join(QString());
}

int boundingWidth(const QString& text, const QFont& font) {
  return QFontMetrics(font)
      .boundingRect(QRect(0, 0, std::numeric_limits<int>::max() / 2, 1000), Qt::AlignLeft, text)
      .width();
}

}  // namespace TextExtensions
