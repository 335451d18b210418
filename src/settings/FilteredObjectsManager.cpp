/*
 * Picks the objects of the worlds that a filter accepts, either as a sorted list or as a single
 * object looked up by its id. Both ways share isAccepted, so they judge an object alike. The list
 * is built by walking the worlds, pairing each accepted object with its sort key and sorting the
 * pairs.
 */
#include "settings/FilteredObjectsManager.h"

#include "model/FilterData.h"
#include "model/ObjectData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldQueries.h"
#include "platform/app/SharedInstance.h"

#include <algorithm>
#include <utility>

namespace {

// Code points rather than UTF-16 units, so that characters beyond the basic plane sort after all others.
QList<uint> sortKey(const ObjectData& object) {
  // Composing first makes "e" with a combining accent equal to "é". As UTF-16, U+1F600 starts with
  // D83D and would sort before U+FF01.
  return object.displayText(TaggableData::DisplayType::sorting, std::nullopt)
      .normalized(QString::NormalizationForm_C)
      .toUcs4();
}

// No filter, or one without active criteria, accepts everything. Otherwise a missing score accepts
// too, while zero or less refuses.
bool isAccepted(const ObjectData& object, const FilterData* filter) {
  if (!filter || !filter->hasActiveCriteria()) return true;
  const auto score = object.filterConformity(*filter).score;
  return !score || *score > 0;
}

}  // namespace

std::shared_ptr<FilteredObjectsManager> FilteredObjectsManager::shared() {
  return SharedInstance<FilteredObjectsManager>::get([] { return FilteredObjectsManager::create(); });
}

std::vector<std::shared_ptr<ObjectData>> FilteredObjectsManager::filteredObjects(
    const std::shared_ptr<FilterData>& filter, bool includeToBeDeleted, const QSet<QString>& excludedIds) const {
  // Keys are made once per object, not again at each comparison.
  std::vector<std::pair<QList<uint>, std::shared_ptr<ObjectData>>> keyed;
  forEachObjectInWorlds(includeToBeDeleted, [&](const std::shared_ptr<ObjectData>& object) {
    if (excludedIds.contains(object->objectId())) return;
    if (!isAccepted(*object, filter.get())) return;
    keyed.emplace_back(sortKey(*object), object);
  });
  // Only keys are compared, so objects with equal keys stay in the order of the walk.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::shared_ptr<ObjectData>> objects;
  objects.reserve(keyed.size());
  for (auto& [key, object] : keyed) objects.push_back(std::move(object));
  return objects;
}

std::shared_ptr<ObjectData> FilteredObjectsManager::filteredObject(const std::shared_ptr<FilterData>& filter,
                                                                  bool includeToBeDeleted,
                                                                  const QString& objectId) const {
  auto object = findObjectInWorlds(objectId);
  if (!object || !isAccepted(*object, filter.get())) return nullptr;
  // A local copy marked for deletion hides its server copy too, as the walk over both worlds does.
  const auto* local = dynamic_cast<const ObjectLocalData*>(object.get());
  // Objects of other types pass, because the cast gives null for them.
  if (!includeToBeDeleted && local && local->isToBeDeleted()) return nullptr;
  return object;
}
