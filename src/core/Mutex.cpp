/*
 * Runs a body under the recursive lock if it can be had within a time limit; otherwise logs the
 * message and answers false without running it.
 */
#include "core/Mutex.h"

#include "platform/app/Log.h"

bool Mutex::read(const std::function<void()>& body) {
  return timedSection(body, QStringLiteral("read lock timeout!"), std::chrono::milliseconds(1000));
}

bool Mutex::write(const std::function<void()>& body) {
  return timedSection(body, QStringLiteral("write lock timeout!"), std::chrono::milliseconds(2000));
}

bool Mutex::timedSection(const std::function<void()>& body, const QString& message, std::chrono::milliseconds timeout) {
  // The limit covers only the wait for the lock, not the body's run; the lock is released even if
  // the body throws.
  std::unique_lock lock(_lock, std::chrono::steady_clock::now() + timeout);
  if (!lock.owns_lock()) {
    Log::print(message);
    return false;
  }
  body();
  return true;
}
