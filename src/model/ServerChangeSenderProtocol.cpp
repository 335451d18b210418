/*
 * Builds the "addNew" and "setTags" messages of a tagged item and, once the server has answered,
 * drops the local values that its server copy now holds. Each message carries a response handler
 * that leads back into addNewResponse or setTagsResponse. An applied "addNew" first links the item
 * to its new master, and both handlers then go through alignWithServerMaster to the subclass's
 * dropSyncedValues. dropSyncedTags is the shared part for tags and creation time.
 */
#include "model/ServerChangeSenderProtocol.h"

#include "model/CodableTextMessage.h"
#include "model/TaggableData.h"
#include "model/WorldLocalData.h"

#include <QJsonObject>

namespace {

QString overviewText(const TaggableData& item) {
  return item.displayText(TaggableData::DisplayType::overview, std::nullopt);
}

// The value the master shows for a key: its own entry (an empty one reads as its default), else a value its
// own master holds, else its default.
std::optional<QString> suppliedValue(const TaggableData& master, const QString& key) {
  // Follows the order of TaggableData::tagValue as seen from the master, so that dropping an equal
  // own tag leaves the visible value unchanged.
  const auto& masterTags = master.tags();
  if (const auto own = masterTags.find(key); own != masterTags.end())
    return own->second ? own->second : master.defaultTagValue(key);
  if (const auto grandMaster = std::dynamic_pointer_cast<const TaggableData>(master.master())) {
    const auto& inherited = grandMaster->tags();
    if (const auto entry = inherited.find(key); entry != inherited.end() && entry->second) return entry->second;
  }
  return master.defaultTagValue(key);
}

}  // namespace

// The sender type is not itself derived from TaggableData, so the cast goes across to the other
// base of the concrete object. The item must be owned by a shared_ptr for shared_from_this to
// work.
std::shared_ptr<TaggableData> ServerChangeSenderProtocol::taggedItem() {
  auto* item = dynamic_cast<TaggableData*>(this);
  return item ? std::static_pointer_cast<TaggableData>(item->shared_from_this()) : nullptr;
}

ConsistencyState ServerChangeSenderProtocol::checkConsistency(ChangeScope scope, const IssueCallback& report) {
  const auto item = taggedItem();
  if (!item || (scope != ChangeScope::own && scope != ChangeScope::all)) return ConsistencyState::ok;
  return checkTaggedItem(*item, report);
}

bool ServerChangeSenderProtocol::sendAddNew(const Emit& emitMessage) {
  const auto item = taggedItem();
  if (!item) return false;
  auto path = item->path(*WorldLocalData::shared());
  if (!path || path->isEmpty()) return false;
  // The last component travels in the message and the rest addresses the parent: a path a, b, c is
  // sent to a, b with the component c.
  const QString pathComponent = path->takeLast();
  QJsonObject json;
  try {
    item->encode(json, CodingContext::serverMessage());
  } catch (const std::exception&) {
    return false;
  }
  const auto message = CodableTextMessage::create(QStringLiteral("addNew"), pathComponent, std::move(json));
  message->description = QStringLiteral("Add ") + overviewText(*item);
  // A weak pointer keeps a waiting message from holding a deleted item alive; if the item is gone,
  // the answer is ignored.
  message->responseHandler = [weakItem = std::weak_ptr<TaggableData>(item), pathComponent](ServerCommitState state) {
    if (const auto sender = std::dynamic_pointer_cast<ServerChangeSenderProtocol>(weakItem.lock()))
      sender->addNewResponse(state, pathComponent);
  };
  emitMessage(*path, message);
  return true;
}

bool ServerChangeSenderProtocol::sendSetTags(const Emit& emitMessage) {
  const auto item = taggedItem();
  if (!item) return false;
  const auto path = item->path(*WorldLocalData::shared());
  if (!path) return false;
  QJsonObject tags;
  // An entry without value is sent as JSON null, which decodeTags reads back as an entry without
  // value.
  for (const auto& [key, value] : item->tags()) tags.insert(key, value ? QJsonValue(*value) : QJsonValue());
  const auto message = CodableTextMessage::create(QStringLiteral("setTags"), QString(), std::move(tags));
  message->description = QStringLiteral("Set tags ") + overviewText(*item);
  message->responseHandler = [weakItem = std::weak_ptr<TaggableData>(item)](ServerCommitState state) {
    if (const auto sender = std::dynamic_pointer_cast<ServerChangeSenderProtocol>(weakItem.lock()))
      sender->setTagsResponse(state);
  };
  emitMessage(*path, message);
  return true;
}

void ServerChangeSenderProtocol::dropSyncedTags(const TaggableData& master) {
  const auto item = taggedItem();
  if (!item) return;
  bool dropped = false;
  auto& tags = item->_tags;
  for (auto entry = tags.begin(); entry != tags.end();) {
    // With "de" supplied by the master, an own "de" goes, while "fr" or an entry without value
    // stays because it still changes what is shown.
    if (optionalTextsEqual(entry->second, suppliedValue(master, entry->first))) {
      entry = tags.erase(entry);
      dropped = true;
    } else {
      ++entry;
    }
  }
  // The first test matters because two absent times are equal too and would otherwise count as a
  // drop.
  if (item->ownCreationTime() && item->ownCreationTime() == master.ownCreationTime()) {
    item->setCreationTime(std::nullopt);
    dropped = true;
  }
  if (dropped) item->markChanged(false, true);
}

void ServerChangeSenderProtocol::addNewResponse(ServerCommitState state, const QString& pathComponent) {
  const auto item = taggedItem();
  if (!item) return;
  const auto parent = item->parent();
  const auto parentMaster = parent ? parent->master() : nullptr;
  // The server link applies an accepted message before it reports the state, so the counterpart exists by now.
  const auto counterpart = wasApplied(state) && parentMaster ? parentMaster->child(pathComponent) : nullptr;
  if (counterpart) {
    item->setMaster(counterpart);
    alignWithServerMaster(*item, counterpart);
  }
  // Runs for every outcome, so observers also hear of a pending or failed "addNew", where the item
  // gets no master here.
  item->markChanged(false, true);
}

void ServerChangeSenderProtocol::setTagsResponse(ServerCommitState state) {
  const auto item = taggedItem();
  if (!item || !wasApplied(state)) return;
  if (const auto master = item->master()) alignWithServerMaster(*item, master);
}

void ServerChangeSenderProtocol::alignWithServerMaster(TaggableData& item,
                                                       const std::shared_ptr<HierarchicalObject>& master) {
  if (!isServerClass(*master)) return;
  item.performChanges(false, false, [this, &master] { dropSyncedValues(ChangeScope::all, master); });
}
