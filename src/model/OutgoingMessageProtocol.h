#pragma once

#include "model/ServerCommitState.h"

// A change message as the server link sends it and tells it the outcome.
class OutgoingMessageProtocol {
 public:
  virtual ~OutgoingMessageProtocol() = default;
  virtual void setCommitState(ServerCommitState state) = 0;
};
