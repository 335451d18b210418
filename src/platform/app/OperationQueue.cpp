/*
 * Runs operations on a detached worker thread that shares only the queue's state, not the queue
 * object. Adding operations starts a worker if none is running, and the worker ends once it finds
 * nothing waiting. The state's mutex guards the waiting list, the running operation and the
 * working flag; a separate registry of weak references lets endAll reach the states of all queues.
 */
#include "platform/app/OperationQueue.h"

#include <algorithm>
#include <thread>

// Every queue's state, for the end of the application; a dropped queue's state lives on while its worker does.
struct OperationQueue::Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<State>> states;

  void add(const std::shared_ptr<State>& state) {
    std::lock_guard lock(mutex);
    // Forgets ended states at each addition, so that the list does not grow with every queue ever
    // made.
    std::erase_if(states, [](const auto& known) { return known.expired(); });
    states.push_back(state);
  }
  std::vector<std::shared_ptr<State>> live() {
    std::lock_guard lock(mutex);
    std::vector<std::shared_ptr<State>> found;
    for (const auto& known : states) {
      if (auto state = known.lock()) found.push_back(std::move(state));
    }
    return found;
  }
};

OperationQueue::Registry& OperationQueue::registry() {
  static Registry instance;
  return instance;
}

std::shared_ptr<OperationQueue> OperationQueue::create() {
  auto queue = std::shared_ptr<OperationQueue>(new OperationQueue());
  registry().add(queue->_state);
  return queue;
}

void OperationQueue::addOperations(const std::vector<std::shared_ptr<BlockOperation>>& operations) {
  std::lock_guard lock(_state->mutex);
  _state->waiting.insert(_state->waiting.end(), operations.begin(), operations.end());
  // The flag is tested and set under the lock, so two threads adding at once start one worker
  // between them.
  if (_state->isWorking || _state->waiting.empty()) return;
  _state->isWorking = true;
  // Detached so that neither dropping the queue nor an operation that drops it has to wait for itself.
  std::thread(&OperationQueue::work, _state).detach();
}

void OperationQueue::cancelAllOperations() { cancel(*_state); }

void OperationQueue::cancel(State& state) {
  std::lock_guard lock(state.mutex);
  if (state.running) state.running->cancel();
  for (const auto& operation : state.waiting) operation->cancel();
}

bool OperationQueue::endAll(std::chrono::milliseconds limit, const std::function<void()>& meanwhile) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Also what `meanwhile` added since the last look.
    const auto states = registry().live();
    for (const auto& state : states) cancel(*state);
    // The search stops at the first queue still busy after 5 ms, so a round does not add up the
    // waits of several busy queues; an idle one costs no wait.
    const bool working = std::any_of(states.begin(), states.end(), [](const auto& state) {
      std::unique_lock lock(state->mutex);
      return !state->idle.wait_for(lock, std::chrono::milliseconds(5), [&state] { return !state->isWorking; });
    });
    if (!working) return true;
    // Looked at only after a round, so even a limit of zero cancels and checks once, and the last
    // round may run a little past the limit.
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (meanwhile) meanwhile();
  }
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
  std::unique_lock lock(_state->mutex);
  // An operation must not wait here for its own queue: the flag stays set until that operation has
  // returned.
  _state->idle.wait(lock, [this] { return !_state->isWorking; });
}

void OperationQueue::work(const std::shared_ptr<State>& state) {
  for (;;) {
    std::shared_ptr<BlockOperation> operation;
    {
      std::lock_guard lock(state->mutex);
      if (state->waiting.empty()) {
        // Cleared under the same lock that found the list empty. Otherwise an operation added in
        // between would see a worker that is about to leave, and stay waiting.
        state->isWorking = false;
        state->idle.notify_all();
        return;
      }
      operation = std::move(state->waiting.front());
      state->waiting.pop_front();
      state->running = operation;
    }
    // Started without the lock, so that others can add and cancel meanwhile.
    operation->start();
    std::lock_guard lock(state->mutex);
    // The local reference outlasts this lock, being declared before it, so an operation let go
    // here is destroyed with the mutex free.
    state->running.reset();
  }
}
