#pragma once

#include <QString>

#include <functional>

// A parent of the presented object in the preview's list of parents.
struct ParentItemViewModel {
  QString title;
  QString objectId;
  std::function<bool(const QString& objectId)> selectionHandler;

  // The handler plays no part.
  friend bool operator==(const ParentItemViewModel& a, const ParentItemViewModel& b) {
    return a.objectId == b.objectId && a.title == b.title;
  }
  void select() const {
    if (selectionHandler) selectionHandler(objectId);
  }
};
