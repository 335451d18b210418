#pragma once

#include "server/DownloadQueueKey.h"

#include <QSet>
#include <QString>

#include <memory>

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
};
