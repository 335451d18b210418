#pragma once

#include "platform/app/BackgroundTask.h"
#include "platform/app/BlockOperation.h"

#include <QString>

#include <memory>
#include <vector>

// Keeps the background refresh coming: each run asks for the next one before it does its work.
class BackgroundTaskManager {
 public:
  static std::shared_ptr<BackgroundTaskManager> shared();

  // The application's identifier followed by ".refresh", used both to register and to request the task.
  static QString refreshTaskIdentifier();

  void scheduleRefresh();
  // Runs the operations one at a time for the task; the task completes with the last operation, successful
  // unless it was cancelled because the task's time was up.
  void runTask(const std::shared_ptr<BackgroundTask>& task,
               const std::vector<std::shared_ptr<BlockOperation>>& operations);
};
