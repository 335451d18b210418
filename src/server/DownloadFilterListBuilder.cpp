/*
 * Turns the user's settings, the planned places, the priority objects and what sensing and the
 * preview know into named filters, each with a priority. One build runs four steps in a fixed
 * order, and a step appends an entry only when it has something to ask for. Nothing is kept
 * between runs: each build starts from an empty list and reads its sources anew. Filters tied to
 * the visitor's surroundings, spots or active objects are laid over the playing filter, while own,
 * cooperative and planned content does without it.
 */
#include "server/DownloadFilterListBuilder.h"

#include "model/ApproxLocation.h"
#include "model/FilterData.h"
#include "model/ObjectData.h"
#include "model/UserServerData.h"
#include "model/WorldQueries.h"
#include "platform/app/RegisteredDelegate.h"
#include "server/PhysicalObjectsDelegate.h"
#include "server/PreviewFocusDelegate.h"
#include "settings/PlannedPlaceData.h"
#include "settings/SettingsManager.h"

namespace {

// The smaller number is the more urgent, as DownloadListQueue builds its values on it and keeps
// the least one per key. What surrounds the visitor gets 0 where it is appended, sub-objects
// follow at 0.4, and planned places come last at 1000.
constexpr double ownDataPriority = 150;
constexpr double cooperativeDataPriority = 100;
constexpr double plannedPlacePriority = 1000;
constexpr double subobjectsPriority = 0.4;
constexpr double nearAreaRadius = 100;

// The group whose content comes with a container object the visitor is in; absent for other objects.
std::optional<QString> containerGroup(const ObjectData& object) {
  if (!object.isEnabled() || !ObjectData::isContainerClass(object.objectClass())) return std::nullopt;
  // A missing tag and an empty one are treated alike: the object brings no group.
  const QString groupId = object.tagValue(ObjectData::userGroupIdTag).value_or(QString());
  if (groupId.isEmpty()) return std::nullopt;
  return groupId;
}

}  // namespace

DownloadFilterListBuilder::FilterList DownloadFilterListBuilder::build(
    const DownloadsManager::PriorityObjects& priorityObjects, const QDateTime& now) {
  FilterList list;
  addUserFilters(list);
  addPlannedPlaces(list, now);
  addSubobjectFilter(list, priorityObjects);
  addActivationFilters(list);
  return list;
}

void DownloadFilterListBuilder::append(FilterList& list, QString description, std::shared_ptr<FilterData> filter,
                                       double priority, bool needAll) {
  // A new entry for each filter, so its queues and its server list start empty.
  auto entry = std::make_shared<DownloadFilterInfo>();
  entry->description = std::move(description);
  entry->filter = std::move(filter);
  entry->priority = priority;
  entry->needAll = needAll;
  list.push_back(std::move(entry));
}

// Each caller gets a filter object of its own, because it goes on to set parents, activation
// objects, an area or beacons on it.
std::shared_ptr<FilterData> DownloadFilterListBuilder::overPlayingFilter() {
  return FilterData::create(std::shared_ptr<FilterData>(SettingsManager::shared()->playingFilter()));
}

void DownloadFilterListBuilder::addUserFilters(FilterList& list) {
  const auto settings = SettingsManager::shared();
  const auto user = settings->userData();
  // Signed out or with the switch off, both entries are left out, the cooperative one included.
  if (!user->userId() || !settings->isShowMyObjectsEnabled()) return;
  auto own = FilterData::create(FilterData::GroupDefaultMode::enabled, FilterData::LanguageDefaultMode::enabled);
  own->setCreatorIds(QSet<QString>{*user->userId()});
  append(list, QStringLiteral("Own Data"), own, ownDataPriority, true);
  QSet<QString> cooperative;
  for (const auto& [groupId, rights] : user->groupRights()) {
    if (rights.canCooperate()) cooperative.insert(groupId);
  }
  // Without a group the user may cooperate in, no entry is appended. The null argument stands
  // where the group filter further down passes the playing filter.
  if (!cooperative.isEmpty())
    append(list, QStringLiteral("Cooperative Data"), FilterData::create(cooperative, nullptr), cooperativeDataPriority,
           true);
}

// A place not in force is only left out: the places are the user's own, and only the user removes them.
void DownloadFilterListBuilder::addPlannedPlaces(FilterList& list, const QDateTime& now) {
  for (const auto& place : SettingsManager::shared()->plannedPlaces()) {
    // Both ends are needed and both are exclusive: a place set from 10:00 to 12:00 is in force at
    // 11:00, but not at 10:00 or 12:00 sharp.
    if (!place || !place->maxActivationTime() || *place->maxActivationTime() <= now) continue;
    if (!place->minActivationTime() || *place->minActivationTime() >= now) continue;
    // The place is a filter itself, so it goes in as it stands.
    append(list, QStringLiteral("Planned ") + place->description(), place, plannedPlacePriority, false);
  }
}

void DownloadFilterListBuilder::addSubobjectFilter(FilterList& list,
                                                   const DownloadsManager::PriorityObjects& priorityObjects) {
  QSet<QString> parentIds;
  for (const auto& [key, info] : priorityObjects) {
    // Priority objects of other modes bring no sub-objects. All parents share one filter, so there
    // is at most one such entry a run.
    if (info->mode == DownloadsManager::DownloadMode::objectRecursive) parentIds.insert(info->id);
  }
  if (parentIds.isEmpty()) return;
  auto filter = overPlayingFilter();
  filter->setParentObjectIds(parentIds);
  append(list, QStringLiteral("Subobjects of Actives"), filter, subobjectsPriority, false);
}

// An exclusive spot from the preview replaces all sensed input: its id alone goes into the
// activation filter, and neither entered spots nor surroundings are asked for. Otherwise the
// surroundings are appended ahead of the activation and group entries.
void DownloadFilterListBuilder::addActivationFilters(FilterList& list) {
  QSet<QString> activationIds;
  QSet<QString> groupIds;
  // The filters only read what sensing and the preview know already; asking must not start them.
  const auto preview = RegisteredDelegate<PreviewFocusDelegate>::get();
  const auto physicalObjects = RegisteredDelegate<PhysicalObjectsDelegate>::get();
  if (const auto exclusive = preview ? preview->exclusiveSpotObjectId() : std::nullopt) {
    // The id counts even when no world holds the object; only the group needs the object itself.
    activationIds.insert(*exclusive);
    if (const auto object = findObjectInWorlds(*exclusive)) {
      if (const auto group = containerGroup(*object)) groupIds.insert(*group);
    }
  } else {
    const auto spotIds = physicalObjects ? physicalObjects->passiveEnteredSpotIds() : QSet<QString>();
    for (const auto& spotId : spotIds) {
      activationIds.insert(spotId);
      const auto object = findObjectInWorlds(spotId);
      if (!object) continue;
      if (const auto group = containerGroup(*object)) groupIds.insert(*group);
    }
    addSurroundingFilters(list);
  }
  if (!activationIds.isEmpty()) {
    auto filter = overPlayingFilter();
    filter->setActivationObjectIds(activationIds);
    append(list, QStringLiteral("Activation Objects"), filter, 0, false);
  }
  // Unlike the activation entry this one sets needAll, so the group's content that fails the
  // playing filter is still queued, far behind.
  if (!groupIds.isEmpty())
    append(list, QStringLiteral("Inside Group"),
           FilterData::create(groupIds, std::shared_ptr<FilterData>(SettingsManager::shared()->playingFilter())), 0,
           true);
}

void DownloadFilterListBuilder::addSurroundingFilters(FilterList& list) {
  const auto sensing = RegisteredDelegate<PhysicalObjectsDelegate>::get();
  if (!sensing) return;
  // Area and beacons are independent of each other: one run may append both, one or neither.
  if (const auto location = sensing->lastCameraLocation()) {
    auto filter = overPlayingFilter();
    filter->setLocationArea(LocationArea{location->latitude, location->longitude, nearAreaRadius});
    append(list, QStringLiteral("Near Area"), filter, 0, false);
  }
  if (const auto beaconIds = sensing->activeBeaconIds(); !beaconIds.isEmpty()) {
    auto filter = overPlayingFilter();
    filter->setBeaconIds(beaconIds);
    append(list, QStringLiteral("Beacon Located"), filter, 0, false);
  }
}
