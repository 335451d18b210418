#pragma once

#include <QString>

#include <map>
#include <memory>

class VisibleObjectData;

// Receives the camera overlay's items, keyed by object id for pictures and by the text for codes. Called on
// the thread that updated the items; a screen moves its drawing to the main thread itself.
class VisibleObjectsDelegate {
 public:
  virtual ~VisibleObjectsDelegate() = default;
  virtual void visibleObjectsChanged(const std::map<QString, std::shared_ptr<VisibleObjectData>>& visibleObjects) = 0;
};
