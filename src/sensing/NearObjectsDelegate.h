#pragma once

// Listener of the near objects and of the set of recognisable pictures; called on the thread of the rebuild
// (the main thread).
class NearObjectsDelegate {
 public:
  virtual ~NearObjectsDelegate() = default;
  virtual void nearObjectsChanged() = 0;
  // The set of recognisable pictures changed.
  virtual void updateControls() = 0;
};
