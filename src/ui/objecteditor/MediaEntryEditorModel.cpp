/*
 * Answers the entry editor's questions about a list of entries: which actions to offer, which
 * title, icon and picture to show, and which links may be opened. The answers come from the
 * entries' types, tags, files and rights together with the arguments, so the screen asks again
 * whenever one of these may have changed. Entries are only read here; storing is left to the
 * caller.
 */
#include "ui/objecteditor/MediaEntryEditorModel.h"

#include "model/AccessRightsProtocol.h"
#include "model/MediaEntryLocalData.h"
#include "platform/app/UrlOpener.h"

using MediaType = MediaEntryData::MediaType;

// The two permissions start from the flags and can only be withdrawn by an entry, while text,
// audio and link start false and one entry suffices to set them. An editable speak entry with
// audio gives record and play. Add a webLink entry with an address and only openLink remains: the
// speak entry rules out the picture, the link rules out recording, and play needs a single entry.
std::vector<MediaEntryEditorModel::Action> MediaEntryEditorModel::headerActions(const Entries& entries,
                                                                                bool editingEnabled,
                                                                                bool ownerExists) {
  bool mayRecord = editingEnabled && ownerExists;
  bool mayChangeImage = editingEnabled && ownerExists;
  bool text = false;
  bool audio = false;
  bool link = false;
  for (const auto& entry : entries) {
    const bool mayEdit = entry->currentUserRights()->canEdit();
    switch (entry->mediaType()) {
      case MediaType::speak:
      case MediaType::textDoc:
        mayRecord = mayRecord && mayEdit;
        audio = audio || hasAudio(*entry);
        text = text || hasText(*entry);
        mayChangeImage = false;
        break;
      case MediaType::webLink:
        mayRecord = false;
        mayChangeImage = mayChangeImage && mayEdit;
        // Either check is enough, so a link tag that is present counts even when tagValue returns
        // nothing for it.
        link = link || entry->tags().count(MediaEntryData::linkUrlKey) > 0 ||
               entry->tagValue(MediaEntryData::linkUrlKey).has_value();
        break;
      default:
        mayRecord = false;
        mayChangeImage = mayChangeImage && mayEdit;
        break;
    }
  }
  std::vector<Action> actions;
  if (entries.size() == 1) {
    if (mayRecord) actions.push_back(Action::record);
    if (text) actions.push_back(Action::read);
    if (audio) actions.push_back(Action::play);
  }
  // The check for an empty list is needed because the loop then never runs and mayChangeImage
  // keeps its starting value, which can be true.
  if (mayChangeImage && !entries.empty()) actions.push_back(Action::changeImage);
  if (link) actions.push_back(Action::openLink);
  return actions;
}

QString MediaEntryEditorModel::iconName(MediaType type) {
  switch (type) {
    case MediaType::speak: return QStringLiteral("mic_icon");
    case MediaType::textDoc: return QStringLiteral("text_doc_icon");
    case MediaType::avatar: return QStringLiteral("avatar_icon");
    case MediaType::plan: return QStringLiteral("map_icon");
    case MediaType::webLink: return QStringLiteral("link_icon");
    case MediaType::relatedObj: return QStringLiteral("goToChild");
    case MediaType::icon: return QStringLiteral("icon_icon");
  }
  return QStringLiteral("mic_icon");
}

std::optional<QString> MediaEntryEditorModel::titleKey(MediaType type) {
  switch (type) {
    case MediaType::speak: return QStringLiteral("recordingDataTitle");
    case MediaType::textDoc: return QStringLiteral("textDocDataTitle");
    case MediaType::avatar: return QStringLiteral("avatarDataTitle");
    case MediaType::plan: return QStringLiteral("planDataTitle");
    case MediaType::webLink: return QStringLiteral("webLinkDataTitle");
    case MediaType::relatedObj: return QStringLiteral("relatedObjectDataTitle");
    case MediaType::icon: return std::nullopt;
  }
  return std::nullopt;
}

// Two avatar entries share one title and icon; an avatar and a plan give nothing. The icon type
// gives nothing either, since titleKey has no key for it.
std::optional<MediaEntryEditorModel::TitleAndIcon> MediaEntryEditorModel::titleAndIcon(const Entries& entries) {
  if (entries.empty()) return std::nullopt;
  const MediaType first = entries.front()->mediaType();
  for (const auto& entry : entries) {
    if (entry->mediaType() != first) return std::nullopt;
  }
  const auto key = titleKey(first);
  if (!key) return std::nullopt;
  return TitleAndIcon{*key, iconName(first)};
}

std::optional<QImage> MediaEntryEditorModel::previewPicture(const Entries& entries) {
  if (entries.size() != 1) return std::nullopt;
  return entries.front()->loadAvatarImage();
}

// Both conditions must hold: an entry without a type tag is not counted, whatever mediaType()
// returns.
bool MediaEntryEditorModel::holdsImage(const MediaEntryLocalData& entry) {
  return entry.tagValue(MediaEntryData::mediaTypeKey).has_value() && MediaEntryData::isPictureType(entry.mediaType());
}

// One avatar anywhere in the list rules out removal for all. Otherwise one picture entry with a
// file is enough, even beside others without one.
bool MediaEntryEditorModel::offersImageRemoval(const Entries& entries) {
  bool anyPicture = false;
  for (const auto& entry : entries) {
    if (entry->mediaType() == MediaType::avatar) return false;
    if (holdsImage(*entry) && !entry->fileId().isEmpty()) anyPicture = true;
  }
  return anyPicture;
}

std::vector<QUrl> MediaEntryEditorModel::openableLinks(const Entries& entries) {
  std::vector<QUrl> links;
  for (const auto& entry : entries) {
    if (entry->mediaType() != MediaType::webLink) continue;
    const auto text = entry->tagValue(MediaEntryData::linkUrlKey);
    if (!text) continue;
    // Strict mode makes malformed text an invalid URL, which is then left out, where the default
    // mode would try to correct it. Equal addresses in two entries both stay in the result.
    const QUrl url(*text, QUrl::StrictMode);
    if (url.isValid() && UrlOpener::isAllowedExternally(url)) links.push_back(url);
  }
  return links;
}

// Picture entries keep their file under the same fileId, as offersImageRemoval shows, so this
// answer means audio only for the speak and textDoc types that headerActions asks about.
bool MediaEntryEditorModel::hasAudio(const MediaEntryLocalData& entry) { return !entry.fileId().isEmpty(); }

// The text has a file id of its own, so one entry can offer both read and play.
bool MediaEntryEditorModel::hasText(const MediaEntryLocalData& entry) { return !entry.textFileId().isEmpty(); }
