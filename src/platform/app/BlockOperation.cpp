/*
 * Runs the body unless the operation was cancelled first, then passes the cancelled flag to the
 * completion block.
 */
#include "platform/app/BlockOperation.h"

std::shared_ptr<BlockOperation> BlockOperation::create(Body body) {
  return std::shared_ptr<BlockOperation>(new BlockOperation(std::move(body)));
}

BlockOperation::BlockOperation(Body body) : _body(std::move(body)) {}

void BlockOperation::setCompletionBlock(Completion completion) {
  std::lock_guard lock(_completionMutex);
  _completion = std::move(completion);
}

void BlockOperation::cancel() { _cancelled = true; }

void BlockOperation::start() {
  if (!_cancelled && _body) _body();
  Completion completion;
  {
    std::lock_guard lock(_completionMutex);
    // Released after the call: it often holds what owns this operation.
    completion = std::move(_completion);
  }
  // The flag is read afresh: a cancel during the body reports true, although the body ran to its
  // end.
  if (completion) completion(_cancelled);
}
