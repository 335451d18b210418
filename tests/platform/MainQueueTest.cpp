#include "platform/app/MainQueue.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace main_queue_test {

namespace {

using namespace std::chrono_literals;

QThread* mainThread() { return QCoreApplication::instance()->thread(); }

TEST(MainQueueTest, TasksPostedFromAWorkerRunOnTheMainThreadInTheirOrder) {
  std::vector<int> order;
  std::vector<QThread*> threads;
  bool workerIsMain = true;

  std::thread([&] {
    workerIsMain = MainQueue::isMainThread();
    for (int i = 0; i < 3; ++i) {
      MainQueue::async([&, i] {
        order.push_back(i);
        threads.push_back(QThread::currentThread());
      });
    }
  }).join();
  drainMainQueue();

  EXPECT_FALSE(workerIsMain);
  EXPECT_TRUE(MainQueue::isMainThread());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(threads, (std::vector<QThread*>(3, mainThread())));
}

TEST(MainQueueTest, ADelayedTaskWaitsItsDelayWhereverItWasPosted) {
  const auto delay = 250ms;
  struct Case {
    const char* name;
    bool fromWorker;
  };
  for (const auto& c : {Case{"main thread", false}, Case{"worker", true}}) {
    SCOPED_TRACE(c.name);
    bool ran = false;
    QThread* thread = nullptr;
    const auto task = [&] {
      ran = true;
      thread = QThread::currentThread();
    };
    const auto start = std::chrono::steady_clock::now();
    if (c.fromWorker) {
      std::thread([&] { MainQueue::asyncAfter(delay, task); }).join();
    } else {
      MainQueue::asyncAfter(delay, task);
    }

    drainMainQueue();
    EXPECT_FALSE(ran);
    ASSERT_TRUE(waitUntil([&] { return ran; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, delay);
    EXPECT_EQ(thread, mainThread());
  }
}

TEST(MainQueueTest, SyncFromAWorkerReturnsOnlyAfterTheTaskRanOnTheMainThread) {
  std::atomic<bool> workerDone = false;
  bool ran = false;
  bool ranBeforeReturn = false;
  QThread* thread = nullptr;

  std::thread worker([&] {
    MainQueue::sync([&] {
      std::this_thread::sleep_for(20ms);
      thread = QThread::currentThread();
      ran = true;
    });
    ranBeforeReturn = ran;
    workerDone = true;
  });
  EXPECT_TRUE(waitUntil([&] { return workerDone.load(); }));
  worker.join();

  EXPECT_TRUE(ranBeforeReturn);
  EXPECT_EQ(thread, mainThread());
}

TEST(MainQueueTest, OnTheMainThreadSyncRunsAtOnceAndAsyncWaitsForTheQueue) {
  std::vector<QString> ran;
  MainQueue::async([&] { ran.push_back("async"); });
  MainQueue::sync([&] { ran.push_back("sync"); });
  EXPECT_EQ(ran, std::vector<QString>{"sync"});

  drainMainQueue();
  EXPECT_EQ(ran, (std::vector<QString>{"sync", "async"}));
}

}  // namespace

}  // namespace main_queue_test
