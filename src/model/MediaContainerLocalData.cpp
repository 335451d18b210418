/*
 * Keeps the media of a user's object as a layer over the server's container, the master, and turns
 * the differences into messages. For each id the table holds an entry, a key without entry (a
 * removal the server has yet to confirm), or no key. commitChanges sends the entries' changes and
 * one removal per marker, and removeResponse clears a marker once the server has applied it.
 * revertChanges empties the table and lets dropSyncedValues build it anew from the master, while
 * keepShownValues cuts the link to the master.
 */
#include "model/MediaContainerLocalData.h"

#include "model/CodableTextMessage.h"
#include "model/MediaEntryLocalData.h"
#include "model/MediaEntryServerData.h"
#include "model/ServerLinkDelegate.h"
#include "model/UserServerData.h"
#include "model/UserSettingsDelegate.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/RegisteredDelegate.h"

bool MediaContainerLocalData::addNewMediaEntry(const std::shared_ptr<MediaEntryData>& entry,
                                               const std::optional<QString>& parentSoundtrackId) {
  const auto userId = UserSettingsDelegate::registered()->userData()->userId();
  if (!userId || userId->isEmpty()) return false;
  auto rights = currentUserRights();
  if (parentSoundtrackId) {
    // A soundtrack follows the rights of the entry it belongs to. If the parent id is not held
    // here, the container's own rights stay in force.
    if (const auto parentEntry = mediaEntry(*parentSoundtrackId)) rights = parentEntry->currentUserRights();
  }
  // A refused entry is left exactly as the caller made it.
  if (!rights->canExtend()) return false;
  if (parentSoundtrackId) entry->setTagValue(MediaEntryData::parentSoundtrackKey, parentSoundtrackId);
  entry->performChanges(false, false, [&] {
    entry->setTagValue(TaggableData::creatorIdKey, userId);
    // Whoever may extend the object without holding the right asOwn leaves the entry marked as
    // foreign.
    if (!rights->currentUserHasRight(AccessRight::asOwn))
      entry->setTagValue(TaggableData::isForeignKey, TaggableData::trueValue);
  });
  addMediaEntry(entry);
  return true;
}

std::set<QString> MediaContainerLocalData::mediaEntries(std::optional<MediaType> kind, bool excludeSoundtracks) const {
  auto ids = MediaContainerData::mediaEntries(kind, excludeSoundtracks);
  // An id may come from the master alone, even where this table marks it as removed, so callers
  // must be ready to find no entry for a listed id.
  if (const auto master = masterContainer()) ids.merge(master->mediaEntries(kind, excludeSoundtracks));
  return ids;
}

bool MediaContainerLocalData::removeMediaEntry(const QString& mediaId) {
  auto& entries = mutableMediaEntryTable();
  const auto found = entries.find(mediaId);
  const auto entry = found == entries.end() ? nullptr : found->second;
  const auto master = masterContainer();
  // A marker in the master answers no entry, so only an entry really held there counts. This flag
  // decides both whether the right is checked and what stays in the table.
  const bool isOnServer = master && master->mediaEntry(mediaId);
  if (!isOnServer) {
    if (found == entries.end()) return false;
  } else if (!(entry ? entry->currentUserRights() : currentUserRights())->canRemove()) {
    // Only a removal that reaches the server needs the right; the device's own entries are the user's.
    return false;
  }
  if (entry) {
    // Null spares no file: the entry's media file, its text and the files it replaced earlier all
    // join the queue.
    replaceFiles(entry->departingFiles(nullptr));
    entry->setParent(nullptr);
  }
  // Example: an id the master holds stays as a key with a null pointer, from which commitChanges
  // makes a removal; an id known only here vanishes and causes no message.
  if (isOnServer)
    entries[mediaId] = nullptr;
  else
    entries.erase(mediaId);
  // Also for a new marker of an entry only the master held: the object must learn that it is out of sync.
  markChanged(false, true);
  return true;
}

bool MediaContainerLocalData::playMedia(const QString& mediaId, bool headsetOnly, bool manualMode, bool allowText,
                                        bool allowFile) {
  const auto entry = std::dynamic_pointer_cast<MediaEntryLocalData>(mediaEntry(mediaId));
  const auto serverEntry = entry ? std::dynamic_pointer_cast<MediaEntryServerData>(entry->master()) : nullptr;
  const auto serverLink = RegisteredDelegate<ServerLinkDelegate>::get();
  // The use is reported before playback, so it does not depend on whether the audio manager
  // starts. An entry without a server entry behind it reports nothing and is still played.
  if (serverEntry && !manualMode && serverLink) {
    if (const auto path = serverEntry->path(*WorldServerData::shared())) serverLink->mediaPlayed(*path);
  }
  return MediaContainerData::playMedia(mediaId, headsetOnly, manualMode, allowText, allowFile);
}

void MediaContainerLocalData::decode(const QJsonObject& json, const CodingContext& context) {
  decodeEntries(json, context, [] { return MediaEntryLocalData::create(); });
}

void MediaContainerLocalData::checkEntryConsistency(const std::shared_ptr<MediaEntryData>& entry,
                                                    const ConsistencyCheckProtocol::IssueCallback& report,
                                                    ConsistencyState& state) {
  const auto localEntry = std::dynamic_pointer_cast<MediaEntryLocalData>(entry);
  if (!localEntry) {
    state = reportIssue(report, state, {ConsistencyState::error, internalProblemMessage, {}});
    return;
  }
  const auto parentId = entry->tagValue(MediaEntryData::parentSoundtrackKey);
  if (parentId && !mediaEntry(*parentId)) {
    // The repair can run after this check has ended, so it holds the container by shared pointer
    // and the id by value.
    const auto container = std::static_pointer_cast<MediaContainerLocalData>(sharedHierarchical());
    const Repair removeOrphan = [container, mediaId = entry->mediaId()] { container->removeMediaEntry(mediaId); };
    state = reportIssue(report, state,
                        {ConsistencyState::error, issueMessage(QStringLiteral("consistOrphanFoundFormat"), *entry),
                         removeOrphan, entry.get()});
    return;
  }
  state = worstOf(state, localEntry->checkConsistency(ChangeScope::all, report));
}

bool MediaContainerLocalData::hasChangesToCommit(ChangeScope scope, bool flag) const {
  if (flag || !coversOwnData(scope)) return false;
  for (const auto& [mediaId, entry] : mediaEntryTable()) {
    // A marker alone is something to commit, even if no entry has changed.
    if (!entry) return true;
    const auto sender = std::dynamic_pointer_cast<const ServerChangeSenderProtocol>(entry);
    if (sender && sender->hasChangesToCommit(ChangeScope::all, false)) return true;
  }
  return false;
}

bool MediaContainerLocalData::commitChanges(ChangeScope scope, bool flag, const Emit& emitMessage) {
  if (!coversOwnData(scope)) return false;
  bool result = false;
  performChanges(false, false, [&] {
    // Loops over a copy of the table, so keys added or erased while messages go out cannot
    // invalidate the loop.
    const auto entries = mediaEntryTable();
    for (const auto& [mediaId, entry] : entries) {
      if (entry) {
        // The commit stands left of the || so that it also runs when an earlier entry has already
        // set the result.
        if (const auto sender = std::dynamic_pointer_cast<ServerChangeSenderProtocol>(entry))
          result = sender->commitChanges(ChangeScope::all, flag, emitMessage) || result;
        continue;
      }
      // Without a path the marker stays and goes out with a later commit.
      const auto containerPath = path(*WorldLocalData::shared());
      if (!containerPath) continue;
      const auto message = CodableTextMessage::create(QStringLiteral("remove"), mediaId, QString());
      message->description = QStringLiteral("Remove speek ") + mediaId;
      // The handler holds the container weakly: a pending answer does not keep it alive, and an
      // answer that arrives after it has gone is dropped.
      message->responseHandler = [weakContainer = std::weak_ptr<HierarchicalObject>(sharedHierarchical()),
                                  mediaId](ServerCommitState state) {
        if (const auto container = std::static_pointer_cast<MediaContainerLocalData>(weakContainer.lock()))
          container->removeResponse(state, mediaId);
      };
      emitMessage(*containerPath, message);
      result = true;
    }
  });
  return result;
}

void MediaContainerLocalData::removeResponse(ServerCommitState state, const QString& mediaId) {
  // In any other state the marker stays, so a later commit sends the removal again.
  if (wasApplied(state)) {
    auto& entries = mutableMediaEntryTable();
    // An entry stored under the id since the removal was sent is not the removed one.
    if (const auto found = entries.find(mediaId); found != entries.end() && !found->second) entries.erase(found);
  }
  markChanged(false, true);
}

void MediaContainerLocalData::revertChanges(ChangeScope scope) {
  if (!coversChildren(scope)) return;
  performChanges(false, true, [this] {
    const auto master = masterContainer();
    const auto entries = mediaEntryTable();
    for (const auto& [mediaId, entry] : entries) {
      if (!entry) continue;
      if (const auto localEntry = std::dynamic_pointer_cast<MediaEntryLocalData>(entry))
        localEntry->performChanges(false, false, [&] { localEntry->revertChanges(ChangeScope::all); });
      const auto masterEntry = master ? master->mediaEntry(mediaId) : nullptr;
      // Files that the master's entry names too are spared, because the rebuilt entry still needs
      // them.
      replaceFiles(entry->departingFiles(masterEntry.get()));
      entry->setParent(nullptr);
    }
    // The table must be empty before dropSyncedValues, which passes over ids that have a key: a
    // marker left here would keep its entry removed. Without a master the table stays empty.
    mutableMediaEntryTable().clear();
    if (master) performChanges(false, false, [&] { dropSyncedValues(ChangeScope::all, master); });
  });
}

void MediaContainerLocalData::dropSyncedValues(ChangeScope scope, const std::shared_ptr<HierarchicalObject>& master) {
  if (!coversChildren(scope)) return;
  const auto container = std::dynamic_pointer_cast<MediaContainerData>(master);
  const auto linkedEntries = mediaEntryTable();
  for (const auto& [mediaId, entry] : linkedEntries) {
    const auto localEntry = std::dynamic_pointer_cast<MediaEntryLocalData>(entry);
    if (!localEntry) continue;
    const auto masterEntry = container ? container->mediaEntry(mediaId) : nullptr;
    // If the master lacks the entry, null is set here and the entry stands on its own.
    localEntry->setMaster(masterEntry);
    if (const auto serverEntry = std::dynamic_pointer_cast<MediaEntryServerData>(masterEntry))
      localEntry->performChanges(false, false, [&] { localEntry->dropSyncedValues(ChangeScope::all, serverEntry); });
  }
  // Without a media container as master there is nothing to compare with, so markers stay and no
  // copies are made.
  if (!container) return;
  auto& entries = mutableMediaEntryTable();
  std::erase_if(entries, [&container](const auto& entry) { return !entry.second && !container->mediaEntry(entry.first); });
  // Example: the master holds a, b and c, the table holds a and a marker for b; only c gets a new
  // copy.
  for (const auto& [mediaId, entry] : container->mediaEntryTable()) {
    const auto serverEntry = std::dynamic_pointer_cast<MediaEntryServerData>(entry);
    // A removal marker is a key too, so a removed entry does not come back.
    if (!serverEntry || entries.contains(mediaId)) continue;
    const auto copy = MediaEntryLocalData::initLocalCopy(serverEntry);
    copy->setParent(sharedHierarchical());
    copy->performChanges(false, false, [&] { copy->dropSyncedValues(ChangeScope::all, serverEntry); });
    entries[mediaId] = copy;
  }
}

void MediaContainerLocalData::keepShownValues(const MediaContainerData& departing) {
  auto& entries = mutableMediaEntryTable();
  for (const auto& [mediaId, entry] : departing.mediaEntryTable()) {
    const auto serverEntry = std::dynamic_pointer_cast<MediaEntryServerData>(entry);
    const auto own = entries.find(mediaId);
    // An entry removed here goes with the object.
    if (!serverEntry || (own != entries.end() && !own->second)) continue;
    auto local = own != entries.end() ? std::dynamic_pointer_cast<MediaEntryLocalData>(own->second) : nullptr;
    if (own == entries.end()) {
      local = MediaEntryLocalData::initLocalCopy(serverEntry);
      local->setParent(sharedHierarchical());
      entries[mediaId] = local;
    }
    // Only an entry linked to this very server entry read its values through it; one with another
    // master or none is left alone.
    if (local && local->master() == serverEntry) local->keepShownValues(*serverEntry);
  }
  std::erase_if(entries, [](const auto& entry) { return !entry.second; });
  // From here on masterContainer answers null, so mediaEntries lists the ids of this table alone.
  setMaster(nullptr);
}

bool MediaContainerLocalData::isServerClass(const HierarchicalObject& master) const {
  // Any media container will do as master, which matches the class masterContainer casts to.
  return dynamic_cast<const MediaContainerData*>(&master) != nullptr;
}

std::shared_ptr<MediaContainerData> MediaContainerLocalData::masterContainer() const {
  return std::dynamic_pointer_cast<MediaContainerData>(master());
}
