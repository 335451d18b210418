#pragma once

#include <memory>

class ObjectLocalData;
class SequencedAlert;

// The owner of a map that lets the user pick objects.
class MapDelegate {
 public:
  virtual ~MapDelegate() = default;
  // The user tapped the call-out of this object.
  virtual void didSelectObject(const std::shared_ptr<ObjectLocalData>& object) = 0;
  // The alert offered after a cluster of objects was picked: the circle around them as the filter's area.
  virtual std::shared_ptr<SequencedAlert> makeClusterFilterAlert(double latitude, double longitude, double radius) = 0;
};
