#pragma once

#include "core/ObservableObject.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

// The objects the user has picked on the own-objects screen, shared by its list and map tabs and its
// header. Every operation counts as a user action, so that all views that show the selection follow it.
class SelectionManager : public ObservableObject {
 public:
  static std::shared_ptr<SelectionManager> create();

  bool multiSelectionMode() const { return _multiSelectionMode; }
  void setMultiSelectionMode(bool enabled) { _multiSelectionMode = enabled; }
  const QSet<QString>& selectedIds() const { return _selectedIds; }
  bool isSelected(const QString& objectId) const { return _selectedIds.contains(objectId); }

  void select(const QString& objectId, bool select, bool clearFirst);
  void selectAll(const QStringList& objectIds, bool clearFirst);
  void toggle(const QString& objectId);
  // A group counts as one: when any of it is selected all of it goes, else all of it comes.
  void toggleAll(const QStringList& objectIds);
  void clear();

 private:
  SelectionManager() = default;
  void changed() { markChanged(false, true); }

  bool _multiSelectionMode = false;
  QSet<QString> _selectedIds;
};
