#pragma once

#include <QString>

// The identifier of this installation: made once and kept in the user defaults.
class DeviceIdentity {
 public:
  // An upper-case UUID text, the same at every launch. When the user defaults were found damaged, the id
  // they held is taken over where it can still be found in them; a new id is never made without a log line
  // unless the defaults are new.
  static QString identifierForVendor();
};
