#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <utility>

namespace SharedInstances {
// Forgets every single instance made so far, so that the next use of each makes a fresh one. Test
// programs call it between tests, which lets a whole program run in one process.
void resetAll();
void registerReset(void (*reset)());
}  // namespace SharedInstances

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
    std::shared_ptr<T> old;
    {
      std::lock_guard lock(mutex());
      old = std::exchange(slot(), std::move(instance));
    }
    // The old instance ends outside the lock: its destructor may well ask for this instance again.
  }

  static void reset() { replace(nullptr); }

 private:
  static std::shared_ptr<T>& slot() {
    static std::shared_ptr<T> instance;
    static const bool registered = (SharedInstances::registerReset(&SharedInstance<T>::reset), true);
    (void)registered;
    return instance;
  }
  static std::recursive_mutex& mutex() {
    static std::recursive_mutex m;
    return m;
  }
};
