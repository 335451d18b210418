#pragma once

#include <QString>

#include <functional>

// A web link tile of the preview.
struct ObjectExternalLinkViewModel {
  QString description;
  QString mediaId;
  std::function<bool(const QString& mediaId)> selectionHandler;

  // The handler plays no part.
  friend bool operator==(const ObjectExternalLinkViewModel& a, const ObjectExternalLinkViewModel& b) {
    return a.description == b.description && a.mediaId == b.mediaId;
  }
  void select() const {
    if (selectionHandler) selectionHandler(mediaId);
  }
};
