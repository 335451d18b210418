#pragma once

#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A serial queue on one worker thread of its own that holds at most one waiting task: a task submitted
// while another still waits replaces it, so late frames are dropped instead of piling up behind a slow
// consumer.
class FrameQueue {
 public:
  using Task = std::function<void()>;

  static std::shared_ptr<FrameQueue> create(const QString& label);
  ~FrameQueue();
  FrameQueue(const FrameQueue&) = delete;
  FrameQueue& operator=(const FrameQueue&) = delete;

  const QString& label() const { return _label; }
  void submit(Task task);
  // Returns when nothing waits and nothing runs. Must not be called on the queue's own thread.
  void waitUntilIdle();
  // The same, but on the main thread the main queue keeps running meanwhile, since a task may wait for it.
  void drain();
  bool isCurrentThread() const;

 private:
  // Shared with the worker thread, which may outlive the queue when a task drops the last owner.
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    Task waiting;
    bool isRunningTask = false;
    bool isStopping = false;
  };

  explicit FrameQueue(QString label);
  bool waitUntilIdle(std::chrono::milliseconds limit);
  static void work(const std::shared_ptr<State>& state);

  QString _label;
  std::shared_ptr<State> _state = std::make_shared<State>();
  std::thread _thread;
};
