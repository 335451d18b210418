#pragma once

#include "sensing/CameraViewInfo.h"
#include "sensing/ModelRequest.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <vector>

// The pictures waiting for their models, handed to the model builders in the order the visitor needs them: a first
// start brings a museum's pictures faster than two cores train them, and the picture in front of the visitor must not
// wait for all that came before it. First the pictures of the object the visitor has on screen and of its children,
// then those the camera can see from where the device stands (by place and viewing direction), then the nearest, and
// among equals the one asked for first.
class ModelRequestQueue {
 public:
  // What the order is decided by; read on the main thread.
  struct Visitor {
    std::shared_ptr<const CameraViewInfo> pose;
    std::optional<QString> focusedObjectId;
  };

  // Main thread: a request is ranked as it comes, by the visitor last given, and all of them again when the visitor
  // changes.
  void add(ModelRequest request);
  void reorder(Visitor visitor);
  // Any thread: the request the visitor needs most, taken out of the queue.
  std::optional<ModelRequest> takeNext();
  bool isEmpty() const;

 private:
  // Smaller comes first: the focused object's pictures, then how badly the camera would see it, how far it is, and
  // the order of asking.
  using Rank = std::tuple<int, double, double, std::uint64_t>;
  struct Entry {
    Rank rank;
    ModelRequest request;
  };

  Rank rankOf(const ModelRequest& request, std::uint64_t sequence) const;

  mutable std::mutex _mutex;
  std::vector<Entry> _entries;
  Visitor _visitor;
  std::uint64_t _nextSequence = 0;
};
