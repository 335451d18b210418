#pragma once

#include <chrono>
#include <functional>

// The main thread's queue: every model object and widget is touched only there, so work that starts
// on another thread is handed over through it.
class MainQueue {
 public:
  using Task = std::function<void()>;

  static void async(Task task);
  static void asyncAfter(std::chrono::milliseconds delay, Task task);
  // Runs the task on the main thread and waits for it (at once when called there).
  static void sync(const Task& task);
  // Runs at once, on the main thread, the tasks handed over so far (not those they hand over in turn): at the end of
  // the application, whose loop no longer runs them.
  static void runPending();
  static bool isMainThread();
};
