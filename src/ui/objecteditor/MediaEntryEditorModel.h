#pragma once

#include "model/MediaEntryData.h"

#include <QImage>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class MediaEntryLocalData;

// The decisions of the media entry editor, free of widgets: which header actions it offers, its title, type
// icon and preview, and which pictures and links its actions touch.
class MediaEntryEditorModel {
 public:
  using Entries = std::vector<std::shared_ptr<MediaEntryLocalData>>;
  enum class Action { record, read, play, changeImage, openLink };
  struct TitleAndIcon {
    QString titleKey;
    QString iconName;
  };

  // Record, read and play are for a single spoken or text entry; recording and pictures need the editing
  // setting and the right to edit every entry, and an owning object to store into; a picture is never
  // offered together with a spoken or text entry.
  static std::vector<Action> headerActions(const Entries& entries, bool editingEnabled, bool ownerExists);
  // Absent for mixed kinds, "icon" entries and no entries.
  static std::optional<TitleAndIcon> titleAndIcon(const Entries& entries);
  // The picture a single entry shows large.
  static std::optional<QImage> previewPicture(const Entries& entries);
  static QString iconName(MediaEntryData::MediaType type);
  static std::optional<QString> titleKey(MediaEntryData::MediaType type);

  // An entry of a picture kind named by its own or its server entry's "MediaType".
  static bool holdsImage(const MediaEntryLocalData& entry);
  // Removing is offered when no entry is the object's avatar kind and some picture entry has a picture.
  static bool offersImageRemoval(const Entries& entries);
  // The web links of the link entries that may leave the application, in entry order.
  static std::vector<QUrl> openableLinks(const Entries& entries);

  static bool hasAudio(const MediaEntryLocalData& entry);
  static bool hasText(const MediaEntryLocalData& entry);
};
