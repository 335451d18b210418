#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class ActivatorData;
class FilterData;
class ObjectData;

// Lookups and walks over both worlds for readers that do not care where an object lives; the local copy
// of an id always wins over the server copy. Each world's lock is held only around one id snapshot or one
// lookup, never both worlds' at once and never while a body runs, so bodies may use the worlds freely.

using WorldObjectBody = std::function<void(const std::shared_ptr<ObjectData>&)>;
using WorldActivatorBody =
    std::function<void(const std::shared_ptr<ActivatorData>&, const std::shared_ptr<ObjectData>&)>;

// The local object of that id, whatever its state, else the server object; null when neither world has it. A local
// object holding another user's unpublished changes is passed over for the server's.
std::shared_ptr<ObjectData> findObjectInWorlds(const QString& objectId);

// Visits every known id once, in no defined order. A local object marked for deletion hides its server
// copy as well unless includeDeleted is set.
void forEachObjectInWorlds(bool includeDeleted, const WorldObjectBody& body);

// Visits the objects as forEachObjectInWorlds and splits them and their activators by the filter. Every
// body but activatorAccepted may be null; the activators of a rejected object are only resolved when
// activatorRejected is given.
void forEachActivatorInWorlds(bool includeDeleted, const FilterData& filter, const WorldObjectBody& objectRejected,
                              const WorldActivatorBody& activatorRejected, const WorldObjectBody& objectAccepted,
                              const WorldActivatorBody& activatorAccepted);
// The same over the objects of the given ids only; an id neither world knows is passed over.
void forEachActivatorInObjects(const QSet<QString>& objectIds, bool includeDeleted, const FilterData& filter,
                               const WorldObjectBody& objectRejected, const WorldActivatorBody& activatorRejected,
                               const WorldObjectBody& objectAccepted, const WorldActivatorBody& activatorAccepted);
