#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <mutex>

// The system's one lock type: recursive, so the holder may enter any section of it again. A plain
// section waits without limit; read and write sections give up after 1 s and 2 s, print why, skip
// their body and tell the caller so.
class Mutex {
 public:
  template <class Body>
  auto sync(Body&& body) {
    std::lock_guard lock(_lock);
    return body();
  }

  // Each answers whether the body ran.
  bool read(const std::function<void()>& body);
  bool write(const std::function<void()>& body);
  bool timedSection(const std::function<void()>& body, const QString& message, std::chrono::milliseconds timeout);

 private:
  std::recursive_timed_mutex _lock;
};
