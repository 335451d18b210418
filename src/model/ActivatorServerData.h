#pragma once

#include "model/ActivatorData.h"
#include "model/ServerChangeReceiverProtocol.h"

#include <memory>

// The server's copy of an activator, held by a server object. It reads and writes the JSON of every
// activator; of the accepted changes only new tags reach it, additions and removals go to its object.
class ActivatorServerData : public ActivatorData, public ServerChangeReceiverProtocol {
 public:
  static std::shared_ptr<ActivatorServerData> create(QString activatorId = {}) {
    return std::shared_ptr<ActivatorServerData>(new ActivatorServerData(std::move(activatorId)));
  }

  void applyMessage(const std::shared_ptr<IncomingMessageProtocol>& message) override;
  // Keeps the picture files while one of the user's own objects holds an activator of the same id that is
  // more than a plain copy of this one.
  void deleteFiles(const TaggableData* keeping) override;

 private:
  explicit ActivatorServerData(QString activatorId) : ActivatorData(std::move(activatorId)) {}
};
