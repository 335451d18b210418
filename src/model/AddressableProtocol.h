#pragma once

#include "model/LocationArea.h"

#include <QString>

#include <optional>

// A located item with a cached postal address of its location (objects, activators).
class AddressableProtocol {
 public:
  virtual ~AddressableProtocol() = default;

  virtual std::optional<LocationArea> location() const = 0;
  // The stored address, else the coordinates as "(%.3f, %.3f)", else absent.
  virtual std::optional<QString> addressText() const = 0;
  virtual void setAddressText(const std::optional<QString>& text) = 0;
  // Asks for the address by reverse geocoding when none is stored and the item has a location.
  virtual void resolveAddress() = 0;

  // The key under which the local copies store the cached address.
  static inline const QString addressKey = QStringLiteral("address");

  // The coordinates in the form shown where no address is known.
  static QString coordinatesText(const LocationArea& area);

 protected:
  // Whether the item still stands where an address was asked for: a late answer for a place the item has left
  // would name the wrong place.
  bool standsAt(double latitude, double longitude) const;
};
