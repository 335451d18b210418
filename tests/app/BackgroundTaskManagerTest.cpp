/*
 * Exercises how the manager carries a list of operations for a background task: the request for
 * the next refresh, expiry, and the completion flag. The tests hand a task to runTask and read the
 * outcome from the task's completion and the scheduler's pending requests. Operation bodies run
 * while the test goes on, so promises hold them at a known point and counters are atomic.
 */
#include "core/BackgroundTaskManager.h"
#include "platform/app/BackgroundTaskScheduler.h"
#include "platform/app/SharedInstance.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace background_task_manager_test {

namespace {

class BackgroundTaskManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedInstance<BackgroundTaskScheduler>::reset();
    SharedInstance<BackgroundTaskManager>::reset();
    BackgroundTaskScheduler::shared()->registerTask(BackgroundTaskManager::refreshTaskIdentifier(), [](const auto&) {});
  }

  static bool isRefreshPending() {
    const auto pending = BackgroundTaskScheduler::shared()->pendingRequests();
    return pending.size() == 1 && pending.front().identifier == BackgroundTaskManager::refreshTaskIdentifier();
  }

  bool waitForCompletion() const {
    return waitUntil([this] { return task->completion().has_value(); });
  }

  std::shared_ptr<BackgroundTask> task = BackgroundTask::create(BackgroundTaskManager::refreshTaskIdentifier());
  std::shared_ptr<BackgroundTaskManager> manager = BackgroundTaskManager::shared();
  std::atomic<int> bodiesRun = 0;
};

}  // namespace

TEST_F(BackgroundTaskManagerTest, EmptyListLeavesTheTaskAlone) {
  bool ownHandlerCalled = false;
  // Would stay uncalled if runTask put its own expiration handler in place for an empty list.
  task->setExpirationHandler([&] { ownHandlerCalled = true; });

  manager->runTask(task, {});
  task->expire();

  EXPECT_TRUE(ownHandlerCalled);
  EXPECT_FALSE(task->completion().has_value());
  EXPECT_TRUE(BackgroundTaskScheduler::shared()->pendingRequests().empty());
}

TEST_F(BackgroundTaskManagerTest, NextRefreshIsRequestedBeforeTheWorkStarts) {
  std::atomic<bool> pendingWhenRunning = false;
  // Sampled inside the body, since a check after completion could not tell which came first.
  manager->runTask(task, {BlockOperation::create([&] { pendingWhenRunning = isRefreshPending(); })});

  ASSERT_TRUE(waitForCompletion());
  EXPECT_TRUE(pendingWhenRunning);
}

TEST_F(BackgroundTaskManagerTest, ExpiryCancelsTheWorkAndCompletesWithoutSuccess) {
  std::promise<void> started;
  std::promise<void> gate;
  // The future is shared so that the lambda stays copyable; a plain std::future is move-only.
  const auto first = BlockOperation::create([&, opened = gate.get_future().share()] {
    ++bodiesRun;
    started.set_value();
    opened.wait();
  });
  const auto second = BlockOperation::create([&] { ++bodiesRun; });
  manager->runTask(task, {first, second});
  // Expiry must find the first body already running; cancelled before it began, the count would be
  // 0 instead of 1.
  started.get_future().wait();

  task->expire();
  gate.set_value();

  ASSERT_TRUE(waitForCompletion());
  EXPECT_EQ(task->completion(), false);
  EXPECT_EQ(bodiesRun, 1);
}

TEST_F(BackgroundTaskManagerTest, RunToTheEndCompletesWithSuccessAfterTheLastOperation) {
  std::promise<void> lastStarted;
  std::promise<void> gate;
  const auto first = BlockOperation::create([&] { ++bodiesRun; });
  const auto last = BlockOperation::create([&, opened = gate.get_future().share()] {
    lastStarted.set_value();
    opened.wait();
    ++bodiesRun;
  });
  manager->runTask(task, {first, last});
  lastStarted.get_future().wait();

  // The last operation still waits at its gate, so a completion here would have come too early.
  EXPECT_FALSE(task->completion().has_value());
  gate.set_value();

  ASSERT_TRUE(waitForCompletion());
  EXPECT_EQ(task->completion(), true);
  EXPECT_EQ(bodiesRun, 2);
}

}  // namespace background_task_manager_test
