/*
 * Settles completion against expiry under one mutex. A completion that comes first drops the
 * expiration handler; an expiry that comes first takes it out and runs it, and completion can
 * still be recorded.
 */
#include "platform/app/BackgroundTask.h"

std::shared_ptr<BackgroundTask> BackgroundTask::create(QString identifier) {
  return std::shared_ptr<BackgroundTask>(new BackgroundTask(std::move(identifier)));
}

BackgroundTask::BackgroundTask(QString identifier) : _identifier(std::move(identifier)) {}

void BackgroundTask::setExpirationHandler(ExpirationHandler handler) {
  std::lock_guard lock(_mutex);
  _expirationHandler = std::move(handler);
}

void BackgroundTask::setTaskCompleted(bool success) {
  // Declared before the lock so that it is destroyed after the unlock: what the handler holds may
  // run code on release.
  ExpirationHandler released;
  std::lock_guard lock(_mutex);
  if (_completion) return;
  _completion = success;
  // The handler often holds what runs the task; a completed task no longer needs it.
  released = std::move(_expirationHandler);
}

std::optional<bool> BackgroundTask::completion() const {
  std::lock_guard lock(_mutex);
  return _completion;
}

void BackgroundTask::expire() {
  ExpirationHandler handler;
  {
    std::lock_guard lock(_mutex);
    if (_completion) return;
    handler = std::move(_expirationHandler);
  }
  // Called without the lock, so the handler can call setTaskCompleted without a deadlock.
  if (handler) handler();
}
