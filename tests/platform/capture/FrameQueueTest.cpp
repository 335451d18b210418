/*
 * Checks how a frame queue runs its tasks: on one named thread, with room for a single waiting
 * task, and with its last owner dropped from inside a task. Promises and waitUntilIdle set the
 * order between the test's thread and the queue's, so no result depends on timing.
 */
#include "platform/capture/FrameQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <pthread.h>
#include <set>

namespace frame_queue_test {

namespace {

std::string currentThreadName() {
  // Linux allows a thread name 15 characters and a closing null; "Preview Images" has 14, so it
  // comes back whole.
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

}  // namespace

TEST(FrameQueueTest, RunsEveryTaskOnItsOneNamedThread) {
  const auto queue = FrameQueue::create(QStringLiteral("Preview Images"));
  std::set<std::thread::id> threads;
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) {
    queue->submit([&] {
      threads.insert(std::this_thread::get_id());
      names.insert(currentThreadName());
    });
    // Without this wait a later task could replace one still waiting, and fewer than three would
    // run.
    queue->waitUntilIdle();
  }
  EXPECT_EQ(threads.size(), 1u);
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
  EXPECT_EQ(names, std::set<std::string>{"Preview Images"});
}

TEST(FrameQueueTest, ATaskThatArrivesWhileAnotherWaitsReplacesIt) {
  const auto queue = FrameQueue::create(QStringLiteral("Frames"));
  std::promise<void> started;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::vector<int> ran;
  queue->submit([&] {
    started.set_value();
    released.wait();
    ran.push_back(1);
  });
  // Task 1 must be running before 2 is submitted, or 2 would replace it instead of waiting behind
  // it.
  started.get_future().wait();
  queue->submit([&] { ran.push_back(2); });
  queue->submit([&] { ran.push_back(3); });
  release.set_value();
  queue->waitUntilIdle();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));
}

TEST(FrameQueueTest, ATaskMayDropTheLastOwnerOfItsQueue) {
  auto queue = FrameQueue::create(QStringLiteral("Frames"));
  std::promise<void> done;
  auto finished = done.get_future();
  queue->submit([owner = queue, &done]() mutable {
    owner.reset();
    done.set_value();
  });
  queue.reset();
  EXPECT_EQ(finished.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

}  // namespace frame_queue_test
