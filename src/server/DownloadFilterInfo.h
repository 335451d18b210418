#pragma once

#include "server/DownloadListQueue.h"
#include "server/DownloadQueueKey.h"
#include "server/DownloadSourceStamp.h"

#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_set>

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
  // The queue of a high-priority source, which every run fills anew.
  DownloadQueue queue;
  // The queue of a list, which follows the changes of the worlds and of the answer.
  DownloadListQueue listQueue;
  // What the list's queue was built from besides the objects; absent until it is built.
  std::optional<DownloadSourceStamp> builtFrom;
  // The keys of the list's queue that still wanted a download when last looked at; a run merges only these.
  std::unordered_set<DownloadQueueKey, DownloadQueueKeyHash> wanting;
};
