/*
 * Compares measured quantities with a tolerance and converts them to and from JSON, with toJson
 * writing the three keys that fromJson requires.
 */
#include "core/ApproxNumber.h"

#include "core/JsonDecoding.h"

#include <cmath>

bool ApproxNumber::isNearlyEqual(const Synchronizable& other) const {
  const auto* number = dynamic_cast<const ApproxNumber*>(&other);
  if (!number) return false;
  // The limit itself is excluded: 1.0 and 1.009 are near, 1.0 and 1.02 are not. NaN is near
  // nothing, not even another NaN.
  const auto near = [](double a, double b) { return std::abs(a - b) < 0.01; };
  return near(value, number->value) && near(min, number->min) && near(max, number->max);
}

QJsonObject ApproxNumber::toJson() const {
  return {{QStringLiteral("value"), value}, {QStringLiteral("min"), min}, {QStringLiteral("max"), max}};
}

ApproxNumber ApproxNumber::fromJson(const QJsonObject& json, const QStringList& codingPath) {
  return {JsonDecoding::requiredDouble(json, QStringLiteral("value"), codingPath),
          JsonDecoding::requiredDouble(json, QStringLiteral("min"), codingPath),
          JsonDecoding::requiredDouble(json, QStringLiteral("max"), codingPath)};
}
