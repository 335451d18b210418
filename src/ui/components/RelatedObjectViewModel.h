#pragma once

#include "ui/components/ObjectLockMode.h"

#include <QString>
#include <QStringList>

#include <functional>

// A row of the related objects of the preview: title, context lines and whether the object is locked.
struct RelatedObjectViewModel {
  QString title;
  QStringList contextTexts;
  QString mediaId;
  ObjectLockMode lockMode = ObjectLockMode::normal;
  std::function<bool(const QString& mediaId)> selectionHandler;

  // The handler plays no part.
  friend bool operator==(const RelatedObjectViewModel& a, const RelatedObjectViewModel& b) {
    return a.title == b.title && a.contextTexts == b.contextTexts && a.mediaId == b.mediaId && a.lockMode == b.lockMode;
  }
  void select() const {
    if (selectionHandler) selectionHandler(mediaId);
  }
};
