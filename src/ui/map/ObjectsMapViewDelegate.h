#pragma once

#include <memory>
#include <vector>

class Observable;

// The own-objects screen, which opens what the objects map tab hands it as it opens a row of its list.
class ObjectsMapViewDelegate {
 public:
  virtual ~ObjectsMapViewDelegate() = default;
  virtual void openObjects(const std::vector<std::shared_ptr<Observable>>& elements) = 0;
};
