/*
 * Keeps a set of picked ids and announces each operation through changed(), even when the set ends
 * up the same, as when an id is selected twice.
 */
#include "ui/settings/SelectionManager.h"

#include <algorithm>

std::shared_ptr<SelectionManager> SelectionManager::create() {
  return std::shared_ptr<SelectionManager>(new SelectionManager());
}

void SelectionManager::select(const QString& objectId, bool select, bool clearFirst) {
  if (clearFirst) _selectedIds.clear();
  if (select) {
    _selectedIds.insert(objectId);
  } else {
    _selectedIds.remove(objectId);
  }
  changed();
}

void SelectionManager::selectAll(const QStringList& objectIds, bool clearFirst) {
  if (clearFirst) _selectedIds.clear();
  for (const QString& objectId : objectIds) _selectedIds.insert(objectId);
  changed();
}

void SelectionManager::toggle(const QString& objectId) {
  // remove answers false for an id that was not in the set, which is then the case for inserting
  // it.
  if (!_selectedIds.remove(objectId)) _selectedIds.insert(objectId);
  changed();
}

void SelectionManager::toggleAll(const QStringList& objectIds) {
  // Decided before the loop alters the set. With only a selected, toggling a and b removes both; a
  // second toggle adds both.
  const bool anySelected =
      std::any_of(objectIds.begin(), objectIds.end(), [this](const QString& id) { return _selectedIds.contains(id); });
  for (const QString& objectId : objectIds) {
    if (anySelected) {
      _selectedIds.remove(objectId);
    } else {
      _selectedIds.insert(objectId);
    }
  }
  changed();
}

void SelectionManager::clear() {
  _selectedIds.clear();
  changed();
}
