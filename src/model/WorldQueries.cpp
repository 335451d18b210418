/*
 * Presents the local and the server world as one set of objects. A walk resolves each id through
 * findObjectInWorlds, drops local objects marked for deletion unless asked to keep them, and hands
 * the object to a body. The filtered walks put splitByFilter in between, which sorts the object
 * and its activators into accepted and rejected.
 */
#include "model/WorldQueries.h"

#include "model/ActivatorData.h"
#include "model/FilterData.h"
#include "model/ObjectData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"

namespace {

QSet<QString> objectIds(const WorldData& world) {
  QSet<QString> ids;
  world.forEachObject(true,
                      [&ids](const std::shared_ptr<ObjectData>& object, bool&) { ids.insert(object->objectId()); });
  return ids;
}

// Only a local object can carry the mark: for any other kind the cast gives null and the answer is
// false.
bool isMarkedForDeletion(const ObjectData& object) {
  const auto* local = dynamic_cast<const ObjectLocalData*>(&object);
  return local && local->isToBeDeleted();
}

void splitByFilter(const std::shared_ptr<ObjectData>& object, const FilterData& filter,
                   const WorldObjectBody& objectRejected, const WorldActivatorBody& activatorRejected,
                   const WorldObjectBody& objectAccepted, const WorldActivatorBody& activatorAccepted) {
  // No score and a positive score both accept the object: absent or 3 goes to the accepted side, 0
  // to the rejected one.
  const auto score = object->filterScore(filter, true).score;
  const auto withObject = [&object](const WorldActivatorBody& body) -> ObjectData::ActivatorBody {
    // A null body stays null, since a wrapper around it would throw when called. The wrapper holds
    // references only, so it must not outlive this call.
    if (!body) return nullptr;
    return [&object, &body](const std::shared_ptr<ActivatorData>& activator) { body(activator, object); };
  };
  if (!score || *score > 0) {
    if (objectAccepted) objectAccepted(object);
    object->forEachFilteredActivator(filter, withObject(activatorAccepted), withObject(activatorRejected));
    return;
  }
  if (objectRejected) objectRejected(object);
  if (!activatorRejected) return;
  // The activators of a rejected object all count as rejected, without being filtered one by one;
  // an id that resolves to nothing is skipped.
  for (const auto& activatorId : object->activatorIds()) {
    if (const auto activator = object->findActivator(activatorId)) activatorRejected(activator, object);
  }
}

}  // namespace

// A local copy that holds another user's unpublished work is theirs to see: the others see what the server holds.
std::shared_ptr<ObjectData> findObjectInWorlds(const QString& objectId) {
  const auto local = WorldLocalData::shared()->findObject(objectId);
  // A passed-over local copy is no fallback: without a server copy the result is null.
  if (local && !local->holdsAnotherUsersWork()) return local;
  return WorldServerData::shared()->findObject(objectId);
}

// A marked local copy is skipped as a whole: its server copy is what the user asked to remove.
void forEachObjectInWorlds(bool includeDeleted, const WorldObjectBody& body) {
  auto ids = objectIds(*WorldLocalData::shared());
  ids.unite(objectIds(*WorldServerData::shared()));
  // The ids were collected beforehand, so an object may be gone by now; the null check below
  // covers that.
  for (const auto& objectId : ids) {
    const auto object = findObjectInWorlds(objectId);
    if (object && (includeDeleted || !isMarkedForDeletion(*object))) body(object);
  }
}

void forEachActivatorInWorlds(bool includeDeleted, const FilterData& filter, const WorldObjectBody& objectRejected,
                              const WorldActivatorBody& activatorRejected, const WorldObjectBody& objectAccepted,
                              const WorldActivatorBody& activatorAccepted) {
  forEachObjectInWorlds(includeDeleted, [&](const std::shared_ptr<ObjectData>& object) {
    splitByFilter(object, filter, objectRejected, activatorRejected, objectAccepted, activatorAccepted);
  });
}

void forEachActivatorInObjects(const QSet<QString>& objectIds, bool includeDeleted, const FilterData& filter,
                               const WorldObjectBody& objectRejected, const WorldActivatorBody& activatorRejected,
                               const WorldObjectBody& objectAccepted, const WorldActivatorBody& activatorAccepted) {
  for (const auto& objectId : objectIds) {
    const auto object = findObjectInWorlds(objectId);
    if (object && (includeDeleted || !isMarkedForDeletion(*object)))
      splitByFilter(object, filter, objectRejected, activatorRejected, objectAccepted, activatorAccepted);
  }
}
