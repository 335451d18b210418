#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

// One unit of work for an OperationQueue. Cancelling is cooperative: a body that has started runs to its
// end; one that has not started never runs. The completion block runs in either case.
class BlockOperation {
 public:
  using Body = std::function<void()>;
  using Completion = std::function<void(bool cancelled)>;

  static std::shared_ptr<BlockOperation> create(Body body);

  void setCompletionBlock(Completion completion);
  void cancel();
  // A long body looks now and then, so that it can end early.
  bool isCancelled() const { return _cancelled; }

  // Called by the queue on its worker thread.
  void start();

 private:
  explicit BlockOperation(Body body);

  Body _body;
  Completion _completion;
  std::mutex _completionMutex;
  std::atomic<bool> _cancelled = false;
};
