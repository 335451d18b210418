/*
 * Requests a refresh from the platform's scheduler and runs a background task's operations on a
 * queue made for that run. The task's expiry cancels the queue, and the end of the last operation
 * completes the task.
 */
#include "core/BackgroundTaskManager.h"

#include "platform/app/BackgroundTaskScheduler.h"
#include "platform/app/Log.h"
#include "platform/app/OperationQueue.h"
#include "platform/app/SharedInstance.h"

#include <QDateTime>

std::shared_ptr<BackgroundTaskManager> BackgroundTaskManager::shared() {
  return SharedInstance<BackgroundTaskManager>::get([] { return std::make_shared<BackgroundTaskManager>(); });
}

QString BackgroundTaskManager::refreshTaskIdentifier() { return QStringLiteral("org.objectguide.guide.refresh"); }

void BackgroundTaskManager::scheduleRefresh() {
  // Asked for at 12:00 UTC, the request carries 12:05 UTC.
  const BackgroundTaskRequest request{refreshTaskIdentifier(), QDateTime::currentDateTimeUtc().addSecs(300)};
  if (const auto error = BackgroundTaskScheduler::shared()->submit(request)) {
    Log::print(QStringLiteral("Could not schedule app refresh: ") + *error);
  }
}

void BackgroundTaskManager::runTask(const std::shared_ptr<BackgroundTask>& task,
                                    const std::vector<std::shared_ptr<BlockOperation>>& operations) {
  if (operations.empty()) return;
  scheduleRefresh();
  const auto queue = OperationQueue::create();
  // The handler shares ownership of the queue, so the queue can still be cancelled after this
  // method has returned.
  task->setExpirationHandler([queue] { queue->cancelAllOperations(); });
  // Set before the operations are queued, so that even one that ends at once reports its outcome.
  operations.back()->setCompletionBlock([task](bool cancelled) { task->setTaskCompleted(!cancelled); });
  queue->addOperations(operations);
}
