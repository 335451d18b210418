/*
 * Walks every object's media entries and activators once, at construction, and fills hashes that
 * the lookups then read without another walk. Later only noteOwnFiles adds to them, and it takes
 * nothing out.
 */
#include "model/LocalWorldIndex.h"

#include "model/ActivatorData.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectData.h"

LocalWorldIndex::LocalWorldIndex(const std::vector<std::shared_ptr<ObjectData>>& objects) {
  for (const auto& object : objects) {
    for (const auto& [mediaId, entry] : object->mediaContainer()->mediaEntryTable()) {
      if (!entry) continue;
      noteOwnFiles(*entry);
      const auto local = std::dynamic_pointer_cast<MediaEntryLocalData>(entry);
      // The key is the master's bare address, so readersOf finds the entries of that very instance
      // and not those of an equal one.
      if (const auto master = local ? local->master() : nullptr) _readers[master.get()].push_back(local);
    }
    for (const auto& [activatorId, activator] : object->activators()) {
      if (activator) _activators[activatorId].push_back(activator);
    }
  }
}

const LocalWorldIndex::Readers& LocalWorldIndex::readersOf(const HierarchicalObject& master) const {
  // This one empty list outlives the call, so the returned reference stays valid.
  static const Readers none;
  const auto found = _readers.constFind(&master);
  return found != _readers.constEnd() ? *found : none;
}

const LocalWorldIndex::Activators& LocalWorldIndex::activators(const QString& activatorId) const {
  static const Activators none;
  const auto found = _activators.constFind(activatorId);
  return found != _activators.constEnd() ? *found : none;
}

void LocalWorldIndex::noteOwnFiles(const MediaEntryData& entry) {
  for (const auto& fileId : {entry.ownFileId(), entry.ownTextFileId()}) {
    if (fileId) _fileIds.insert(*fileId);
  }
}
