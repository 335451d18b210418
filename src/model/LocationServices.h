#pragma once

#include "platform/location/Geocoder.h"
#include "platform/location/LocationFix.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// Location services the model uses: reverse geocoding of an item's coordinates into its address.
class LocationServices {
 public:
  // "Name" (the first place's name) and "City" (its locality), where the place has them.
  using PlaceTexts = std::map<QString, QString>;
  // Called on the main queue with the texts or with the error.
  using Completion = std::function<void(const std::optional<PlaceTexts>& texts, const std::optional<QString>& error)>;

  static inline const QString nameKey = QStringLiteral("Name");
  static inline const QString cityKey = QStringLiteral("City");

  static std::shared_ptr<LocationServices> shared();
  static std::shared_ptr<LocationServices> create(Geocoder::Maker makeGeocoder = Geocoder::create) {
    return std::shared_ptr<LocationServices>(new LocationServices(std::move(makeGeocoder)));
  }

  const std::optional<LocationFix>& currentLocation() const { return _currentLocation; }

  // Without both coordinates nothing happens.
  void reverseGeocode(std::optional<double> latitude, std::optional<double> longitude, Completion completion);

 private:
  explicit LocationServices(Geocoder::Maker makeGeocoder) : _makeGeocoder(std::move(makeGeocoder)) {}

  Geocoder::Maker _makeGeocoder;
  std::optional<LocationFix> _currentLocation;
};
