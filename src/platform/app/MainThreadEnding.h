#pragma once

#include <memory>

// Shares objects that end on the main thread, whichever thread lets go of them last. An object whose timers or
// QObjects belong to the main thread's loop must end there: ended on a worker, its running timer stays registered
// with the main thread and fires on the freed object.
class MainThreadEnding {
 public:
  template <class T>
  static std::shared_ptr<T> share(T* object) {
    return std::shared_ptr<T>(object, [](T* ending) { end(std::shared_ptr<void>(ending, std::default_delete<T>())); });
  }

 private:
  // Hands the object to the main queue unless this is the main thread, where it ends as the pointer goes.
  static void end(std::shared_ptr<void> ending);
};
