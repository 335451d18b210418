#pragma once

#include "model/IncomingMessageProtocol.h"
#include "model/OutgoingMessageProtocol.h"
#include "model/ServerCommitState.h"

#include <QString>

#include <functional>
#include <optional>

// A change message: the builder sets the description and the handler through which its sender hears the outcome.
class MessageBase : public OutgoingMessageProtocol, public IncomingMessageProtocol {
 public:
  using ResponseHandler = std::function<void(ServerCommitState)>;

  // Absent until the outcome is known.
  const std::optional<ServerCommitState>& commitState() const { return _commitState; }
  void setCommitState(ServerCommitState state) override;

  ResponseHandler responseHandler;
  QString description;

 protected:
  MessageBase() = default;

 private:
  std::optional<ServerCommitState> _commitState;
};
