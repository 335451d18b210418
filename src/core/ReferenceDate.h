#pragma once

#include <QDateTime>

// Dates travel in files and messages as seconds since 2001-01-01 00:00:00 UTC.
namespace ReferenceDate {

inline constexpr qint64 unixSecondsAt2001 = 978307200;

inline double secondsSinceReferenceDate(const QDateTime& date) {
  return static_cast<double>(date.toMSecsSinceEpoch()) / 1000.0 - static_cast<double>(unixSecondsAt2001);
}

inline QDateTime dateFromSecondsSinceReferenceDate(double seconds) {
  return QDateTime::fromMSecsSinceEpoch(qRound64((seconds + static_cast<double>(unixSecondsAt2001)) * 1000.0),
                                        Qt::UTC);
}

}  // namespace ReferenceDate
