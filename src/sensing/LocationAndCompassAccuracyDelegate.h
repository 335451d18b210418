#pragma once

// Told when the location or compass accuracy class may have changed; it reads both classes again.
class LocationAndCompassAccuracyDelegate {
 public:
  virtual ~LocationAndCompassAccuracyDelegate() = default;
  virtual void accuracyChanged() = 0;
};
