#include "model/LocationArea.h"

#include "core/JsonDecoding.h"
#include "core/Vector3d.h"

#include <charconv>
#include <system_error>

namespace {

// A whole decimal number as the C library reads it in the "C" locale, whatever the process locale is:
// no blanks, nothing before or after it.
std::optional<double> parseNumber(const QString& part) {
  // Characters outside ASCII become ones that never belong to a number.
  QByteArray text = part.toLatin1();
  // from_chars takes no plus sign, the C library does.
  if (text.startsWith('+') && !text.startsWith("+-")) text.remove(0, 1);
  double value = 0.0;
  const char* end = text.constData() + text.size();
  const auto [stop, error] = std::from_chars(text.constData(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// The chord between two centres does not depend on which axis points to the pole.
Vector3d centre(const LocationArea& area) {
  return Vector3d::fromLatitudeLongitude(area.latitude, area.longitude, ApproxLocation::earthRadius);
}

}  // namespace

double LocationArea::distance(const LocationArea& other, ApproxLocation::ApproximationType approximation) const {
  const double d = Vector3d::distance(centre(*this), centre(other));
  switch (approximation) {
    case ApproxLocation::ApproximationType::average:
      return d;
    case ApproxLocation::ApproximationType::minimum: {
      const double minimum = d - radius - other.radius;
      return minimum >= 0.0 ? minimum : 0.0;
    }
    case ApproxLocation::ApproximationType::maximum:
      return d + radius + other.radius;
  }
  return d;
}

QString LocationArea::tagText() const { return QString::asprintf("lat:%f,lon:%f,rad:%f", latitude, longitude, radius); }

std::optional<LocationArea> LocationArea::fromTagText(const QString& text) {
  QString numbers = text;
  numbers.remove(QStringLiteral("lat:")).remove(QStringLiteral("lon:")).remove(QStringLiteral("rad:"));
  const QStringList parts = numbers.split(u',');
  if (parts.size() < 3) return std::nullopt;
  const auto latitude = parseNumber(parts[0]);
  const auto longitude = parseNumber(parts[1]);
  const auto radius = parseNumber(parts[2]);
  if (!latitude || !longitude || !radius) return std::nullopt;
  return LocationArea{*latitude, *longitude, *radius};
}

QJsonObject LocationArea::toJson() const {
  return {{QStringLiteral("latitude"), latitude},
          {QStringLiteral("longitude"), longitude},
          {QStringLiteral("radius"), radius}};
}

LocationArea LocationArea::fromJson(const QJsonObject& json, const QStringList& codingPath) {
  return {JsonDecoding::requiredDouble(json, QStringLiteral("latitude"), codingPath),
          JsonDecoding::requiredDouble(json, QStringLiteral("longitude"), codingPath),
          JsonDecoding::requiredDouble(json, QStringLiteral("radius"), codingPath)};
}
