#pragma once

// Receives the place and radius chosen in the location editor.
class MapViewControllerDelegate {
 public:
  virtual ~MapViewControllerDelegate() = default;
  virtual void applyMapLocation(double latitude, double longitude, double radius) = 0;
};
