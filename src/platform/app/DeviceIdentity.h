#pragma once

#include <QString>

// The identifier of this installation: made once and kept in the user defaults.
class DeviceIdentity {
 public:
  // An upper-case UUID text, the same at every launch.
  static QString identifierForVendor();
};
