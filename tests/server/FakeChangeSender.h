#pragma once

#include "model/CodableTextMessage.h"
#include "model/ServerChangeSenderProtocol.h"

#include <memory>
#include <vector>

// Publishes one "setTags" for a path, so that the manager's handling of each answer shows on the message itself.
class FakeChangeSender : public ServerChangeSenderProtocol {
 public:
  bool hasChanges = true;
  bool builds = true;
  QStringList path{"object:OBJ-1"};
  // Outlive the sender: an answer may come after the test let go of it.
  std::shared_ptr<std::vector<ServerCommitState>> states = std::make_shared<std::vector<ServerCommitState>>();
  std::vector<ChangeScope> reverts;

  bool hasChangesToCommit(ChangeScope, bool flag) const override { return hasChanges && !flag; }
  bool commitChanges(ChangeScope, bool, const Emit& emitMessage) override {
    if (!builds) return false;
    const auto message = CodableTextMessage::create("setTags", "", R"({"Description":"Fountain at night"})");
    message->responseHandler = [states = states](ServerCommitState state) { states->push_back(state); };
    return emitMessage(path, message);
  }
  void revertChanges(ChangeScope scope) override { reverts.push_back(scope); }

 protected:
  bool isServerClass(const HierarchicalObject&) const override { return false; }
  void dropSyncedValues(ChangeScope, const std::shared_ptr<HierarchicalObject>&) override {}
};
