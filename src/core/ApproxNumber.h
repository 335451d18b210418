#pragma once

#include "core/Synchronizable.h"

#include <QJsonObject>
#include <QStringList>

// A measured quantity with the range it may lie in (distances to recognised objects and beacons, the
// camera's focus distance). The range is not checked against the value.
class ApproxNumber : public Synchronizable {
 public:
  ApproxNumber(double value_, double min_, double max_) : value(value_), min(min_), max(max_) {}

  bool operator==(const ApproxNumber& other) const {
    return value == other.value && min == other.min && max == other.max;
  }
  // Each of the three fields within 0.01.
  bool isNearlyEqual(const Synchronizable& other) const override;

  QJsonObject toJson() const;
  // All three keys are required; throws DecodingError.
  static ApproxNumber fromJson(const QJsonObject& json, const QStringList& codingPath = {});

  double value;
  double min;
  double max;
};
