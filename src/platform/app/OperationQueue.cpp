#include "platform/app/OperationQueue.h"

#include <thread>

std::shared_ptr<OperationQueue> OperationQueue::create() {
  return std::shared_ptr<OperationQueue>(new OperationQueue());
}

void OperationQueue::addOperations(const std::vector<std::shared_ptr<BlockOperation>>& operations) {
  std::lock_guard lock(_state->mutex);
  _state->waiting.insert(_state->waiting.end(), operations.begin(), operations.end());
  if (_state->isWorking || _state->waiting.empty()) return;
  _state->isWorking = true;
  // Detached so that neither dropping the queue nor an operation that drops it has to wait for itself.
  std::thread(&OperationQueue::work, _state).detach();
}

void OperationQueue::cancelAllOperations() {
  std::lock_guard lock(_state->mutex);
  if (_state->running) _state->running->cancel();
  for (const auto& operation : _state->waiting) operation->cancel();
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
  std::unique_lock lock(_state->mutex);
  _state->idle.wait(lock, [this] { return !_state->isWorking; });
}

void OperationQueue::work(const std::shared_ptr<State>& state) {
  for (;;) {
    std::shared_ptr<BlockOperation> operation;
    {
      std::lock_guard lock(state->mutex);
      if (state->waiting.empty()) {
        state->isWorking = false;
        state->idle.notify_all();
        return;
      }
      operation = std::move(state->waiting.front());
      state->waiting.pop_front();
      state->running = operation;
    }
    operation->start();
    std::lock_guard lock(state->mutex);
    state->running.reset();
  }
}
