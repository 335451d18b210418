#pragma once

#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class FilterData;
class ObjectData;

// Lists the objects of both worlds that a filter accepts, for the object pickers and object lists.
class FilteredObjectsManager {
 public:
  static std::shared_ptr<FilteredObjectsManager> shared();
  static std::shared_ptr<FilteredObjectsManager> create() {
    return std::shared_ptr<FilteredObjectsManager>(new FilteredObjectsManager());
  }

  // Local objects win over their server copies; without a filter every object is listed. Sorted by the sorting
  // text, compared code point by code point after canonical normalisation, so capitals come before small letters.
  std::vector<std::shared_ptr<ObjectData>> filteredObjects(const std::shared_ptr<FilterData>& filter,
                                                           bool includeToBeDeleted,
                                                           const QSet<QString>& excludedIds) const;
  // The object of that id when filteredObjects would list it, found without walking the worlds; null otherwise.
  std::shared_ptr<ObjectData> filteredObject(const std::shared_ptr<FilterData>& filter, bool includeToBeDeleted,
                                             const QString& objectId) const;

 private:
  FilteredObjectsManager() = default;
};
