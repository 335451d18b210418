/*
 * Records a message's outcome first, then passes it to the sender's handler.
 */
#include "model/MessageBase.h"

void MessageBase::setCommitState(ServerCommitState state) {
  _commitState = state;
  if (responseHandler) responseHandler(state);
}
