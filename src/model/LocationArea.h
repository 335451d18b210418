#pragma once

#include "model/ApproxLocation.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// A circle on the earth: the place of an object, a location activator or a filter's location criterion.
struct LocationArea {
  double latitude = 0;
  double longitude = 0;
  double radius = 0;

  // Distance in metres between the centres (as a chord through the earth sphere), narrowed or widened by
  // both radii as the approximation asks.
  double distance(const LocationArea& other, ApproxLocation::ApproximationType approximation) const;

  // "lat:%f,lon:%f,rad:%f", independent of the user's locale.
  QString tagText() const;
  // The area a tag text describes, if it describes one.
  static std::optional<LocationArea> fromTagText(const QString& text);

  QJsonObject toJson() const;
  // Throws DecodingError.
  static LocationArea fromJson(const QJsonObject& json, const QStringList& codingPath = {});

  bool operator==(const LocationArea& other) const = default;
};
