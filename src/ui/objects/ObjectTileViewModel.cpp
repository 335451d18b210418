/*
 * Turns a model object into the values an object tile shows. contents reads title, picture source,
 * download state and the object's own lock state. withNearActivators is a second step on that lock
 * mode, raising isLocked to isUnlockable when a suitable activator is near. It takes the near
 * objects as an argument, so one snapshot from currentNearObjects can serve a whole list.
 */
#include "ui/objects/ObjectTileViewModel.h"

#include "model/ActivatorData.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectData.h"
#include "model/ObjectLocalData.h"
#include "platform/app/SharedInstance.h"
#include "server/DownloadsManager.h"

ObjectTileViewModel ObjectTileViewModel::contents(const ObjectData& object, const QString& languageId) {
  ObjectTileViewModel tile;
  tile.title = objectTitle(object, languageId);
  tile.picture = object.avatarPictureSource();
  const auto avatarEntry = object.mediaContainer()->mediaEntry(
      object.tagValue(ObjectData::avatarMediaIdTag).value_or(ObjectData::defaultAvatarMediaId));
  // Without an avatar entry the tile keeps its defaults: not loading, and an empty imageFileId.
  if (avatarEntry) {
    const QString fileId = avatarEntry->fileId();
    tile.isImageLoading = !fileId.isEmpty() &&
                          DownloadsManager::shared()->isDownloadPending(DownloadsManager::EntryType::avatarFile,
                                                                        fileId, true);
    // A file not pending is on the device.
    if (!fileId.isEmpty() && !tile.isImageLoading) tile.imageFileId = fileId;
  }
  if (object.tagValue(TaggableData::needUnlockKey) == TaggableData::trueValue) {
    // Only an ObjectLocalData can report an unlock, so an object of another type that needs
    // unlocking stays isLocked.
    const auto* local = dynamic_cast<const ObjectLocalData*>(&object);
    tile.lockMode = local && local->wasUnlocked() ? LockMode::isUnlocked : LockMode::isLocked;
  }
  return tile;
}

ObjectTileViewModel::LockMode ObjectTileViewModel::withNearActivators(
    LockMode lockMode, ObjectData& object, const PhysicalObjectsManager::NearObjects& nearObjects) {
  // Other modes pass through untouched: an object already unlocked does not fall back to
  // isUnlockable.
  if (lockMode != LockMode::isLocked) return lockMode;
  const auto near = nearObjects.find(object.objectId());
  if (near == nearObjects.end() || !near->second) return lockMode;
  // The activators come from the object's own entry among the near objects, and one with the
  // unlock tag is enough, whatever its distance.
  for (const auto& [activatorId, distance] : near->second->activatorIds) {
    const auto activator = object.findActivator(activatorId);
    if (activator && activator->tagValue(ActivatorData::unlockObjectKey) == TaggableData::trueValue)
      return LockMode::isUnlockable;
  }
  return lockMode;
}

QString ObjectTileViewModel::objectTitle(const ObjectData& object, const QString& languageId) {
  if (auto description = object.descriptionText(languageId)) return *description;
  return ObjectData::localizedText(object.objectClass());
}

PhysicalObjectsManager::NearObjects ObjectTileViewModel::currentNearObjects() {
  const auto manager = SharedInstance<PhysicalObjectsManager>::existing();
  return manager ? manager->nearObjects() : PhysicalObjectsManager::NearObjects();
}
