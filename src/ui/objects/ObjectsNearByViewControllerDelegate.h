#pragma once

// The owner of the near-by list; the list asks nothing of it yet.
class ObjectsNearByViewControllerDelegate {
 public:
  virtual ~ObjectsNearByViewControllerDelegate() = default;
};
