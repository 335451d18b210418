#pragma once

#include "server/DownloadFilterInfo.h"
#include "server/DownloadsManager.h"

#include <QDateTime>
#include <QSet>

#include <memory>
#include <vector>

// Builds the variable download filters of one list run from what the visitor does: the user's own and
// cooperative objects, planned places in force, the sub-objects of recursive priority objects, the area
// and beacons around the device, the spots the visitor is in and their groups.
class DownloadFilterListBuilder {
 public:
  using FilterList = std::vector<std::shared_ptr<DownloadFilterInfo>>;

  static FilterList build(const DownloadsManager::PriorityObjects& priorityObjects, const QDateTime& now);

 private:
  static void addUserFilters(FilterList& list);
  static void addPlannedPlaces(FilterList& list, const QDateTime& now);
  static void addSubobjectFilter(FilterList& list, const DownloadsManager::PriorityObjects& priorityObjects);
  static void addActivationFilters(FilterList& list);
  static void addSurroundingFilters(FilterList& list);
  static std::shared_ptr<FilterData> overPlayingFilter();
  static void append(FilterList& list, QString description, std::shared_ptr<FilterData> filter, double priority,
                     bool needAll);
};
