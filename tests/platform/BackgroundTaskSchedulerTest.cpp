#include "platform/app/BackgroundTaskScheduler.h"
#include "platform/app/MainQueue.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

namespace background_task_scheduler_test {

namespace {

const QString refreshIdentifier = QStringLiteral("org.example.refresh");
const QString cleanupIdentifier = QStringLiteral("org.example.cleanup");

class BackgroundTaskSchedulerTest : public ::testing::Test {
 protected:
  static QDateTime inSeconds(int seconds) { return QDateTime::currentDateTimeUtc().addSecs(seconds); }

  std::shared_ptr<BackgroundTaskScheduler> scheduler = std::make_shared<BackgroundTaskScheduler>();
};

}  // namespace

TEST_F(BackgroundTaskSchedulerTest, RequestWithoutRegisteredHandlerIsRefused) {
  scheduler->registerTask(cleanupIdentifier, [](const auto&) {});

  const auto error = scheduler->submit({refreshIdentifier, inSeconds(300)});

  ASSERT_TRUE(error.has_value());
  EXPECT_FALSE(error->isEmpty());
  EXPECT_TRUE(scheduler->pendingRequests().empty());
}

TEST_F(BackgroundTaskSchedulerTest, NewRequestReplacesThePendingOneOfTheSameIdentifier) {
  scheduler->registerTask(refreshIdentifier, [](const auto&) {});
  scheduler->registerTask(cleanupIdentifier, [](const auto&) {});
  const QDateTime later = inSeconds(600);

  EXPECT_FALSE(scheduler->submit({refreshIdentifier, inSeconds(300)}));
  EXPECT_FALSE(scheduler->submit({cleanupIdentifier, inSeconds(300)}));
  EXPECT_FALSE(scheduler->submit({refreshIdentifier, later}));

  const auto pending = scheduler->pendingRequests();
  ASSERT_EQ(pending.size(), 2u);
  const auto refresh = std::find_if(pending.begin(), pending.end(),
                                    [](const auto& request) { return request.identifier == refreshIdentifier; });
  ASSERT_NE(refresh, pending.end());
  EXPECT_EQ(refresh->earliestBeginDate, later);
}

TEST_F(BackgroundTaskSchedulerTest, DueRequestLaunchesItsHandlerOnceOnAWorkerThreadNotBeforeItsDate) {
  std::atomic<int> launches = 0;
  std::atomic<bool> onMainThread = true;
  QDateTime launchedAt;
  QString launchedIdentifier;
  scheduler->registerTask(refreshIdentifier, [&](const std::shared_ptr<BackgroundTask>& task) {
    launchedAt = QDateTime::currentDateTimeUtc();
    launchedIdentifier = task->identifier();
    onMainThread = MainQueue::isMainThread();
    ++launches;
  });
  const QDateTime earliest = QDateTime::currentDateTimeUtc().addMSecs(120);

  // The first request's timer still runs out, but only the replacement may launch.
  scheduler->submit({refreshIdentifier, QDateTime::currentDateTimeUtc().addMSecs(40)});
  scheduler->submit({refreshIdentifier, earliest});

  ASSERT_TRUE(waitUntil([&] { return launches > 0; }));
  EXPECT_EQ(launches, 1);
  EXPECT_GE(launchedAt, earliest);
  EXPECT_EQ(launchedIdentifier, refreshIdentifier);
  EXPECT_FALSE(onMainThread);
  EXPECT_TRUE(scheduler->pendingRequests().empty());
}

TEST_F(BackgroundTaskSchedulerTest, TaskNotCompletedWithinTheTimeLimitExpires) {
  std::atomic<int> expirations = 0;
  scheduler->setTimeLimit(std::chrono::milliseconds(500));
  scheduler->registerTask(refreshIdentifier, [&](const std::shared_ptr<BackgroundTask>& task) {
    task->setExpirationHandler([&] { ++expirations; });
  });
  scheduler->submit({refreshIdentifier, inSeconds(300)});

  ASSERT_TRUE(scheduler->launchNow(refreshIdentifier));

  EXPECT_TRUE(waitUntil([&] { return expirations > 0; }));
  EXPECT_FALSE(scheduler->launchNow(refreshIdentifier));
}

TEST(BackgroundTaskTest, ExpiresOnceAndNeverAfterCompleting) {
  struct Case {
    const char* name;
    std::optional<bool> completedWith;
    int expectedExpirations;
  };
  const std::vector<Case> cases{
      {"running", std::nullopt, 1},
      {"completed successfully", true, 0},
      {"completed unsuccessfully", false, 0},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    int expirations = 0;
    const auto task = BackgroundTask::create(refreshIdentifier);
    task->setExpirationHandler([&] { ++expirations; });
    if (testCase.completedWith) task->setTaskCompleted(*testCase.completedWith);

    task->expire();
    task->expire();

    EXPECT_EQ(expirations, testCase.expectedExpirations);
    EXPECT_EQ(task->completion(), testCase.completedWith);
  }
}

}  // namespace background_task_scheduler_test
