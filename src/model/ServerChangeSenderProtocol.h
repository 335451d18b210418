#pragma once

#include "model/ChangeScope.h"
#include "model/ConsistencyCheckProtocol.h"
#include "model/OutgoingMessageProtocol.h"
#include "model/ServerCommitState.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class HierarchicalObject;
class TaggableData;

// A local item that publishes its changes as change messages. The default operations serve the senders
// that are tagged items (objects, activators, media entries); on any other sender they build nothing.
class ServerChangeSenderProtocol : public ConsistencyCheckProtocol {
 public:
  // The server link's callback: the path of the item (or of its parent) below the local world, and the
  // message. Parameters holding it are called emitMessage, since Qt reserves "emit".
  using Emit = std::function<bool(const QStringList& path, const std::shared_ptr<OutgoingMessageProtocol>& message)>;

  // Every caller passes the flag false; set, it makes the item answer that it has nothing to commit.
  virtual bool hasChangesToCommit(ChangeScope scope, bool flag) const = 0;
  // False when a message could not be built.
  virtual bool commitChanges(ChangeScope scope, bool flag, const Emit& emitMessage) = 0;
  // Drops the local changes so that the master's values show again.
  virtual void revertChanges(ChangeScope scope) = 0;

  // The default check of a tagged sender's own data (scopes own and all); any other sender has nothing to check.
  ConsistencyState checkConsistency(ChangeScope scope, const IssueCallback& report) override;

  // "addNew" for an item the server does not know yet: sent with its parent's path and its own path component.
  bool sendAddNew(const Emit& emitMessage);
  // "setTags" with all own tags of an item the server knows: sent with the item's own path.
  bool sendSetTags(const Emit& emitMessage);
  // Removes the own tags, and an own creation time, equal to what the master supplies; notifies once if any went.
  void dropSyncedTags(const TaggableData& master);
  void addNewResponse(ServerCommitState state, const QString& pathComponent);
  void setTagsResponse(ServerCommitState state);

 protected:
  // Whether a master is of the item's server class (an object's: ObjectData, an activator's: ActivatorData, a
  // media entry's: MediaEntryServerData); only then do the response handlers re-align the item with it.
  virtual bool isServerClass(const HierarchicalObject& master) const = 0;
  // Drops the local values that the master now holds; the response handlers call it inside a change batch.
  virtual void dropSyncedValues(ChangeScope scope, const std::shared_ptr<HierarchicalObject>& master) = 0;

 private:
  std::shared_ptr<TaggableData> taggedItem();
  void alignWithServerMaster(TaggableData& item, const std::shared_ptr<HierarchicalObject>& master);
};
