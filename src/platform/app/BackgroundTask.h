#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// One run of a background task, handed to the handler registered for its identifier. The handler has a
// limited time: when it is up and the task has not been completed, the expiration handler is called.
class BackgroundTask {
 public:
  using ExpirationHandler = std::function<void()>;

  static std::shared_ptr<BackgroundTask> create(QString identifier);

  QString identifier() const { return _identifier; }
  void setExpirationHandler(ExpirationHandler handler);
  void setTaskCompleted(bool success);
  // What setTaskCompleted reported; absent while the task runs.
  std::optional<bool> completion() const;

  // The time limit is up: calls the expiration handler once, unless the task has been completed.
  void expire();

 private:
  explicit BackgroundTask(QString identifier);

  const QString _identifier;
  mutable std::mutex _mutex;
  ExpirationHandler _expirationHandler;
  std::optional<bool> _completion;
};
