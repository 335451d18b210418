/*
 * Adds a description to a filter's JSON form and names the six kinds of criteria a planned place
 * supports.
 */
#include "settings/PlannedPlaceData.h"

#include "core/JsonDecoding.h"

bool PlannedPlaceData::supportsFilterType(FilterType kind) const {
  switch (kind) {
    case FilterType::activationTime:
    case FilterType::location:
    case FilterType::objectClass:
    case FilterType::language:
    case FilterType::contentFlags:
    case FilterType::groups:
      return true;
    default:
      return false;
  }
}

void PlannedPlaceData::decode(const QJsonObject& json, const CodingContext& context) {
  // Kept in a local until the filter part has decoded, so a throw from either step leaves the old
  // description in place.
  QString description = JsonDecoding::requiredString(json, QStringLiteral("description"), {});
  FilterData::decode(json, context);
  _description = std::move(description);
}

void PlannedPlaceData::encode(QJsonObject& json, const CodingContext& context) const {
  json.insert(QStringLiteral("description"), _description);
  FilterData::encode(json, context);
}
