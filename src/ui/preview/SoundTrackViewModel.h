#pragma once

#include <QString>

#include <functional>
#include <optional>

// A row of the soundtrack list: one spoken text of the presented object and whether it can be played.
struct SoundTrackViewModel {
  enum class Mode { ready, playing, loading, error };

  QString mediaId;
  QString name;
  std::optional<QString> description;
  Mode mode = Mode::ready;
  std::function<bool(const QString& mediaId)> selectionHandler;

  // The handler plays no part.
  friend bool operator==(const SoundTrackViewModel& a, const SoundTrackViewModel& b) {
    return a.mediaId == b.mediaId && a.name == b.name && a.description == b.description && a.mode == b.mode;
  }
  // A text that is still loading or cannot be had is not offered.
  bool isSelectable() const { return selectionHandler && (mode == Mode::ready || mode == Mode::playing); }
  void select() const {
    if (isSelectable()) selectionHandler(mediaId);
  }
};
