#pragma once

#include "server/DownloadFilterInfo.h"

#include <QString>

#include <map>
#include <optional>

class MediaEntryData;
class ObjectData;

// Expands one object into queue entries for itself, its group, the files of its activators and media
// entries and, recursively, its linked objects, each rated against the filter of the given entry.
// A smaller value is fetched earlier; an entry already queued at an equal or smaller value is kept.
class DownloadObjectExpansion {
 public:
  DownloadObjectExpansion(DownloadQueue& queue, const DownloadFilterInfo& filterInfo)
      : _queue(queue), _filterInfo(filterInfo) {}

  void enqueueObject(const QString& objectId, double priority);

 private:
  struct RatedEntry {
    QString mediaId;
    std::shared_ptr<MediaEntryData> entry;
    double term;
    std::optional<QString> language;
  };

  // F.priority + (1 - content rank) + 1 - score; absent when the item is not followed.
  std::optional<double> scoreTerm(std::optional<double> score, std::optional<double> contentRank) const;
  bool put(DownloadEntryType type, const QString& id, double value, QStringList list = {});
  double unlockPenalty(const ObjectData& object) const;
  void enqueueActivators(const ObjectData& object, double own, double withPenalty);
  std::vector<RatedEntry> enqueueLinkedMedia(const ObjectData& object, double withPenalty);
  std::map<QString, int> languageRanks(const std::vector<RatedEntry>& entries) const;
  void enqueueMediaFiles(const ObjectData& object, const RatedEntry& rated, double own, double withPenalty,
                         const std::map<QString, int>& ranks);

  DownloadQueue& _queue;
  const DownloadFilterInfo& _filterInfo;
};
