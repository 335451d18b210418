#pragma once

#include "core/ApproxNumber.h"
#include "core/Synchronizable.h"
#include "core/Vector3d.h"
#include "platform/location/LocationFix.h"

#include <QJsonObject>
#include <QStringList>

#include <memory>
#include <optional>

// A position as the location sensor reports it, with the uncertainty of the fix. Built once and only read
// afterwards, so a finished instance may be handed between threads.
class ApproxLocation : public Synchronizable {
 public:
  // Which value of an uncertain distance is wanted.
  enum class ApproximationType { average, minimum, maximum };

  static constexpr double earthRadius = 6371000.0;

  static std::shared_ptr<ApproxLocation> create();
  static std::shared_ptr<ApproxLocation> create(const ApproxLocation& copying);
  // Negative accuracies of the fix stay negative ("not available").
  static std::shared_ptr<ApproxLocation> initFromLocation(const LocationFix& fix);
  // All five keys are required; throws DecodingError.
  static std::shared_ptr<ApproxLocation> fromJson(const QJsonObject& json, const QStringList& codingPath = {});
  QJsonObject toJson() const;

  // Metres; y points to the north pole, x to latitude 0, longitude 0.
  Vector3d earthCentredPosition() const;
  // An accuracy that is not greater than 0 widens the distance by 10 m.
  double distance(const ApproxLocation& other, ApproximationType type) const;
  // Negative horizontal accuracies count as 10 m; the altitudes count only when both vertical accuracies
  // are known.
  ApproxNumber distanceRange(const ApproxLocation& other, std::optional<double> accuracyCap) const;

  // Every field within 0.1, degrees and metres alike.
  bool isNearlyEqual(const Synchronizable& other) const override;
  bool operator==(const ApproxLocation& other) const;

  double latitude = 0.0;
  double longitude = 0.0;
  double altitude = 0.0;
  double horizontalAccuracy = -1.0;
  double verticalAccuracy = -1.0;

 private:
  ApproxLocation() = default;
  ApproxLocation(const ApproxLocation&) = default;
};
