#include "server/DownloadsManager.h"

#include "model/ObjectData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldQueries.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "sensing/PhysicalObjectsManager.h"

void DownloadsManager::PriorityObjectInfo::notifyIfReady(const ObjectData& object) {
  if (!readyHandler) return;
  if (!WorldServerData::shared()->groups()->data().count(object.userGroupId().value_or(QString()))) return;
  // Cleared before the call, so that a handler that declares the object again is not called twice.
  const auto handler = std::move(readyHandler);
  readyHandler = nullptr;
  handler(object.objectId());
}

std::shared_ptr<DownloadsManager> DownloadsManager::shared() {
  return SharedInstance<DownloadsManager>::get([] { return create(); });
}

void DownloadsManager::setPriorityObject(const QString& key, const QString& id, DownloadMode mode,
                                         ReadyHandler readyHandler, double priority) {
  const auto info = PriorityObjectInfo::create(id, priority, mode, std::move(readyHandler));
  _priorityObjectsMap[key] = info;
  std::optional<QString> objectId = id;
  if (mode == DownloadMode::publicCode) objectId = PhysicalObjectsManager::shared()->objectIdForPublicId(id);
  if (objectId) {
    if (const auto object = findObjectInWorlds(*objectId)) info->notifyIfReady(*object);
  }
  updateObjectLists();
}

void DownloadsManager::checkPriorityObjectsReady() {
  // A handler may change the map; the snapshot keeps the walk valid.
  const auto priorityObjects = _priorityObjectsMap;
  for (const auto& [key, info] : priorityObjects) {
    if (!info->readyHandler) continue;
    std::optional<QString> objectId = info->id;
    if (info->mode == DownloadMode::publicCode)
      objectId = PhysicalObjectsManager::shared()->objectIdForPublicId(info->id);
    if (!objectId) continue;
    if (const auto object = findObjectInWorlds(*objectId)) info->notifyIfReady(*object);
  }
}

void DownloadsManager::updateObjectLists() { ++_objectListUpdateCount; }
