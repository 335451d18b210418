#pragma once

#include "server/DownloadQueueKey.h"
#include "server/DownloadSourceStamp.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class FilterData;

// One source queue of the scheduler with the filter that rates what goes into it.
struct DownloadFilterInfo {
  QString description;
  std::shared_ptr<FilterData> filter;
  double priority = 0;
  // Items that fail the filter are still queued, far behind (200 in place of their score term).
  bool needAll = false;
  // The object ids of the last server list for this entry.
  QSet<QString> serverObjectIds;
  DownloadQueue queue;
  // What the queue was built from; absent until it is built.
  std::optional<DownloadSourceStamp> builtFrom;
  // What the queue held for each key before the objects of the server list were put in at the entry's priority, so
  // that the next answer replaces them without building the queue anew.
  std::vector<std::pair<DownloadQueueKey, std::optional<DownloadQueue::QueueValue>>> beforeListed;
  // The keys of the queue that still wanted a download when last looked at; a run merges only these.
  std::vector<DownloadQueueKey> wanting;
  // The progress weight of the queue's entries that count for the progress.
  double progressWeight = 0;
};
