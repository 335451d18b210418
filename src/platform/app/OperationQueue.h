#pragma once

#include "platform/app/BlockOperation.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// Runs its operations one at a time, in the order they were added, on a worker thread of its own. The
// thread lives only while there is work, and outlives the queue when the queue is dropped with work left.
class OperationQueue {
 public:
  static std::shared_ptr<OperationQueue> create();

  void addOperations(const std::vector<std::shared_ptr<BlockOperation>>& operations);
  // Cancels the running operation and every waiting one; the waiting ones still complete, in order.
  void cancelAllOperations();
  void waitUntilAllOperationsAreFinished();

  // For the end of the application, before Qt goes: cancels what every queue has, also one already dropped, and
  // waits until no worker runs, at most for the limit. A running operation may be waiting on the caller's thread,
  // so `meanwhile` runs between looks. Answers whether every worker ended.
  static bool endAll(std::chrono::milliseconds limit, const std::function<void()>& meanwhile);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::shared_ptr<BlockOperation>> waiting;
    std::shared_ptr<BlockOperation> running;
    bool isWorking = false;
  };

  struct Registry;

  OperationQueue() = default;
  static Registry& registry();
  static void work(const std::shared_ptr<State>& state);
  static void cancel(State& state);

  std::shared_ptr<State> _state = std::make_shared<State>();
};
