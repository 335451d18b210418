/*
 * Runs tasks one after another on a worker thread that takes them from a single slot. One mutex
 * guards the slot and the two flags; one condition variable announces new work, idleness and the
 * stop, so each change wakes all waiters and each checks its own condition. The worker co-owns
 * this state and can finish after the queue object is gone.
 */
#include "platform/capture/FrameQueue.h"

#include "platform/app/MainQueue.h"

#include <QCoreApplication>

#include <pthread.h>

namespace {
// How long a drain on the main thread waits for the queue before it runs the main queue again.
constexpr std::chrono::milliseconds drainStep{5};
}  // namespace

std::shared_ptr<FrameQueue> FrameQueue::create(const QString& label) {
  return std::shared_ptr<FrameQueue>(new FrameQueue(label));
}

FrameQueue::FrameQueue(QString label) : _label(std::move(label)) {
  _thread = std::thread(&FrameQueue::work, _state);
  // Thread names are limited to 15 bytes.
  pthread_setname_np(_thread.native_handle(), _label.left(15).toUtf8().constData());
}

FrameQueue::~FrameQueue() {
  {
    std::lock_guard lock(_state->mutex);
    _state->isStopping = true;
    _state->waiting = nullptr;
  }
  _state->changed.notify_all();
  // A thread cannot join itself: when the running task dropped the last owner, the worker is left
  // to return alone, once it sees isStopping.
  if (isCurrentThread())
    _thread.detach();
  else
    _thread.join();
}

void FrameQueue::submit(Task task) {
  {
    std::lock_guard lock(_state->mutex);
    if (_state->isStopping) return;
    _state->waiting = std::move(task);
  }
  _state->changed.notify_all();
}

void FrameQueue::waitUntilIdle() {
  std::unique_lock lock(_state->mutex);
  _state->changed.wait(lock, [this] { return !_state->waiting && !_state->isRunningTask; });
}

bool FrameQueue::waitUntilIdle(std::chrono::milliseconds limit) {
  std::unique_lock lock(_state->mutex);
  return _state->changed.wait_for(lock, limit, [this] { return !_state->waiting && !_state->isRunningTask; });
}

void FrameQueue::drain() {
  if (!MainQueue::isMainThread()) {
    waitUntilIdle();
    return;
  }
  while (!waitUntilIdle(drainStep)) QCoreApplication::processEvents();
}

bool FrameQueue::isCurrentThread() const { return std::this_thread::get_id() == _thread.get_id(); }

void FrameQueue::work(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->changed.wait(lock, [&state] { return state->isStopping || state->waiting; });
    if (state->isStopping) return;
    Task task = std::move(state->waiting);
    state->waiting = nullptr;
    state->isRunningTask = true;
    lock.unlock();
    task();
    // The task's captures are released before idleness is announced, so a waiter finds nothing
    // still held by it. This happens unlocked, since releasing them may destroy the queue, whose
    // destructor takes the mutex.
    task = nullptr;
    lock.lock();
    state->isRunningTask = false;
    state->changed.notify_all();
  }
}
