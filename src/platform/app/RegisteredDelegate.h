#pragma once

#include <memory>
#include <mutex>
#include <utility>

// The one delegate of kind T for the whole process, registered by a layer above the callers, which thus
// never name the class behind it. Delegates of this kind hold no state of their own (they look up what they
// serve when called), so unlike the single instances they outlive the resets between tests. Read from any
// thread.
template <class T>
class RegisteredDelegate {
 public:
  // Absent until registered: the caller then goes on as if the layer above had nothing to say.
  static std::shared_ptr<T> get() {
    std::lock_guard lock(mutex());
    return slot();
  }

  static void set(std::shared_ptr<T> delegate) {
    std::lock_guard lock(mutex());
    slot() = std::move(delegate);
  }

 private:
  static std::shared_ptr<T>& slot() {
    static std::shared_ptr<T> delegate;
    return delegate;
  }
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
};
