#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class ActivatorData;
class HierarchicalObject;
class MediaEntryData;
class MediaEntryLocalData;
class ObjectData;

// What the user's objects hold that a departing server item asks about, read in one walk: the files their media
// entries name by their own ids, their entries by the server entry they read through, their activators by id.
class LocalWorldIndex {
 public:
  using Readers = std::vector<std::shared_ptr<MediaEntryLocalData>>;
  using Activators = std::vector<std::shared_ptr<ActivatorData>>;

  explicit LocalWorldIndex(const std::vector<std::shared_ptr<ObjectData>>& objects);

  bool usesFile(const QString& fileId) const { return _fileIds.contains(fileId); }
  const Readers& readersOf(const HierarchicalObject& master) const;
  const Activators& activators(const QString& activatorId) const;
  // An entry that has taken files of its own since the walk.
  void noteOwnFiles(const MediaEntryData& entry);

 private:
  QSet<QString> _fileIds;
  QHash<const HierarchicalObject*, Readers> _readers;
  QHash<QString, Activators> _activators;
};
