#pragma once

#include <QDateTime>

#include <cmath>
#include <optional>

// Dates travel in files and messages as seconds since 2001-01-01 00:00:00 UTC.
namespace ReferenceDate {

inline constexpr qint64 unixSecondsAt2001 = 978307200;
// Up to about 4e12 seconds a double still holds every millisecond, so a date read and written again comes
// back unchanged; beyond, and long before milliseconds overflow, nothing real is dated anyway (1e12
// seconds are about 31,700 years).
inline constexpr double maxSecondsFromReferenceDate = 1e12;

inline double secondsSinceReferenceDate(const QDateTime& date) {
  return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - static_cast<double>(unixSecondsAt2001);
}

// Nothing for a number outside the range above (NaN and infinities included): callers report it as
// damaged data instead of storing some other date.
inline std::optional<QDateTime> dateFromSecondsSinceReferenceDate(double seconds) {
  if (!(std::abs(seconds) <= maxSecondsFromReferenceDate)) return std::nullopt;
  return QDateTime::fromMSecsSinceEpoch(qRound64((seconds + static_cast<double>(unixSecondsAt2001)) * 1000.0),
                                        Qt::UTC);
}

}  // namespace ReferenceDate
