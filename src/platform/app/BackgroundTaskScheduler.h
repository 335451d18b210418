#pragma once

#include "platform/app/BackgroundTask.h"
#include "platform/app/BackgroundTaskRequest.h"

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// Runs background tasks in the process: each identifier has one handler and at most one pending request;
// a request launches its handler on a worker thread once its earliest begin date has passed.
class BackgroundTaskScheduler : public std::enable_shared_from_this<BackgroundTaskScheduler> {
 public:
  using LaunchHandler = std::function<void(std::shared_ptr<BackgroundTask>)>;

  static std::shared_ptr<BackgroundTaskScheduler> shared();

  // Answers false, keeping the first handler, when the identifier already has one.
  bool registerTask(const QString& identifier, LaunchHandler handler);
  // Replaces the pending request of the same identifier; answers an error when no handler is registered.
  std::optional<QString> submit(const BackgroundTaskRequest& request);
  std::vector<BackgroundTaskRequest> pendingRequests() const;
  // Launches the pending request of the identifier without waiting for its date; answers whether there was one.
  bool launchNow(const QString& identifier);
  void setTimeLimit(std::chrono::milliseconds limit);

 private:
  struct Pending {
    BackgroundTaskRequest request;
    quint64 generation = 0;
  };

  void launchWhenDue(const QString& identifier, quint64 generation);
  void launch(const QString& identifier);

  mutable std::mutex _mutex;
  std::map<QString, LaunchHandler> _handlers;
  std::map<QString, Pending> _pending;
  quint64 _lastGeneration = 0;
  std::chrono::milliseconds _timeLimit = std::chrono::seconds(30);
};
