#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// One row of a preview list of media entries.
struct PreviewMediaEntryViewModel {
  QString title;
  QStringList contextTexts;
  QString mediaId;
  std::function<bool(const QString& mediaId)> selectionHandler;

  // The handler plays no part.
  friend bool operator==(const PreviewMediaEntryViewModel& a, const PreviewMediaEntryViewModel& b) {
    return a.mediaId == b.mediaId && a.title == b.title && a.contextTexts == b.contextTexts;
  }
  void select() const {
    if (selectionHandler) selectionHandler(mediaId);
  }
};
