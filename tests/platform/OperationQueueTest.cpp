/*
 * Runs queues with small block operations and checks their order, their cancelling and the common
 * end of all queues. Operations mostly come from a journal, which notes the bodies that ran and
 * the completions with their cancelled flag; each test then compares these notes with the expected
 * ones. Where a test has to catch an operation in mid-run, it holds the body on a promise or an
 * atomic flag until it lets it go.
 */
#include "platform/app/OperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace operation_queue_test {

namespace {

struct CompletionRecord {
  int index;
  bool cancelled;
  bool operator==(const CompletionRecord&) const = default;
};

// Collects what the operations did, from whichever thread they run on.
struct Journal {
  std::mutex mutex;
  std::vector<int> bodies;
  std::vector<CompletionRecord> completions;

  std::shared_ptr<BlockOperation> operation(int index, std::function<void()> body = {}) {
    // The extra body runs before the lock is taken, so one that blocks does not keep other
    // operations from writing to the journal. Both blocks hold a plain pointer to the journal,
    // which therefore has to outlive its operations.
    auto made = BlockOperation::create([this, index, body = std::move(body)] {
      if (body) body();
      std::lock_guard lock(mutex);
      bodies.push_back(index);
    });
    // An operation whose body never ran still leaves a record here, such as {1, true}.
    made->setCompletionBlock([this, index](bool cancelled) {
      std::lock_guard lock(mutex);
      completions.push_back({index, cancelled});
    });
    return made;
  }
};

}  // namespace

TEST(OperationQueueTest, RunsOperationsOneAtATimeInTheOrderAdded) {
  Journal journal;
  std::atomic<int> running = 0;
  std::atomic<int> mostAtOnce = 0;
  const auto body = [&] {
    const int now = ++running;
    // Two bodies running together would raise this to 2; the sleep below keeps each body running
    // long enough for an overlap to show.
    mostAtOnce = std::max(mostAtOnce.load(), now);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    --running;
  };
  const auto queue = OperationQueue::create();
  queue->addOperations({journal.operation(0, body), journal.operation(1, body), journal.operation(2, body)});
  // Added while the first ones run.
  for (int index = 3; index < 8; ++index) queue->addOperations({journal.operation(index, body)});
  queue->waitUntilAllOperationsAreFinished();

  EXPECT_EQ(journal.bodies, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(mostAtOnce, 1);
}

TEST(OperationQueueTest, CancellingStopsWaitingOperationsButEveryOneCompletes) {
  Journal journal;
  std::promise<void> started;
  std::promise<void> gate;
  const auto queue = OperationQueue::create();
  // The future is shared because the body is passed as a std::function, which must be copyable,
  // and a plain future can only be moved.
  queue->addOperations({journal.operation(0,
                                          [&, opened = gate.get_future().share()] {
                                            started.set_value();
                                            opened.wait();
                                          }),
                        journal.operation(1), journal.operation(2)});
  // Operation 0 must be inside its body before the cancelling; cancelled earlier, it might never
  // run and the journal would lack its 0.
  started.get_future().wait();
  queue->cancelAllOperations();
  gate.set_value();
  queue->waitUntilAllOperationsAreFinished();

  // The running body finishes its work, but counts as cancelled.
  EXPECT_EQ(journal.bodies, std::vector<int>{0});
  EXPECT_EQ(journal.completions, (std::vector<CompletionRecord>{{0, true}, {1, true}, {2, true}}));
}

TEST(OperationQueueTest, CompletionTellsWhetherTheOperationWasCancelled) {
  struct Case {
    const char* name;
    bool cancelBeforeAdding;
    std::vector<int> expectedBodies;
    bool expectedCancelled;
  };
  const std::vector<Case> cases{
      {"undisturbed", false, {0}, false},
      {"cancelled before it starts", true, {}, true},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    Journal journal;
    const auto operation = journal.operation(0);
    // Cancelling before the queue knows the operation leaves no race with its thread, so the body
    // is certain not to have begun.
    if (testCase.cancelBeforeAdding) operation->cancel();
    const auto queue = OperationQueue::create();
    queue->addOperations({operation});
    queue->waitUntilAllOperationsAreFinished();

    EXPECT_EQ(journal.bodies, testCase.expectedBodies);
    EXPECT_EQ(journal.completions, (std::vector<CompletionRecord>{{0, testCase.expectedCancelled}}));
  }
}

// The end of the application: what waits is cancelled on every queue, also on one already dropped, and the end
// waits for what runs. It serves the caller's own work meanwhile, which a running operation may be waiting for.
TEST(OperationQueueTest, EndingAllCancelsWhatWaitsAndWaitsForWhatRunsOnEveryQueue) {
  Journal kept;
  Journal dropped;
  std::atomic<bool> served = false;
  std::atomic<int> started = 0;
  // Spins until the callback given to endAll sets the flag. An end that waited without calling it
  // would run into its limit of one minute.
  const auto waitForTheCaller = [&] {
    ++started;
    while (!served) std::this_thread::yield();
  };
  const auto queue = OperationQueue::create();
  queue->addOperations({kept.operation(0, waitForTheCaller), kept.operation(1)});
  // The only handle to this queue is a temporary that goes at the end of the statement, while its
  // operations still have to run.
  OperationQueue::create()->addOperations({dropped.operation(0, waitForTheCaller), dropped.operation(1)});
  while (started < 2) std::this_thread::yield();

  EXPECT_TRUE(OperationQueue::endAll(std::chrono::minutes(1), [&served] { served = true; }));

  // The dropped queue has no handle left to wait on, so the journals are read under their lock.
  for (Journal* journal : {&kept, &dropped}) {
    std::lock_guard lock(journal->mutex);
    EXPECT_EQ(journal->bodies, std::vector<int>{0});
    EXPECT_EQ(journal->completions, (std::vector<CompletionRecord>{{0, true}, {1, true}}));
  }
}

// An operation that does not end in time leaves the end to go on without it.
TEST(OperationQueueTest, EndingAllGivesUpOnAnOperationThatOutlastsTheLimit) {
  std::promise<void> started;
  std::promise<void> gate;
  const auto queue = OperationQueue::create();
  queue->addOperations({BlockOperation::create([&started, opened = gate.get_future().share()] {
    started.set_value();
    opened.wait();
  })});
  started.get_future().wait();
  // The operation is still held by the gate, so the 20 ms run out and the result is false; the
  // empty function means there is no work to serve meanwhile.
  EXPECT_FALSE(OperationQueue::endAll(std::chrono::milliseconds(20), {}));
  // The body refers to a promise on this stack, so it is released and waited for before the test
  // returns.
  gate.set_value();
  queue->waitUntilAllOperationsAreFinished();
}

}  // namespace operation_queue_test
