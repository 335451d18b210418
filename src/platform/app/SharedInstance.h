#pragma once

#include <functional>
#include <memory>
#include <mutex>

// Storage of a process-wide single instance, made on first use. Tests replace it with a fake or reset
// it so that the next use makes a fresh one.
template <class T>
class SharedInstance {
 public:
  static std::shared_ptr<T> get(const std::function<std::shared_ptr<T>()>& make) {
    std::lock_guard lock(mutex());
    if (!slot()) slot() = make();
    return slot();
  }

  // The instance if one was made; never makes one.
  static std::shared_ptr<T> existing() {
    std::lock_guard lock(mutex());
    return slot();
  }

  static void replace(std::shared_ptr<T> instance) {
    std::lock_guard lock(mutex());
    slot() = std::move(instance);
  }

  static void reset() { replace(nullptr); }

 private:
  static std::shared_ptr<T>& slot() {
    static std::shared_ptr<T> instance;
    return instance;
  }
  static std::recursive_mutex& mutex() {
    static std::recursive_mutex m;
    return m;
  }
};
