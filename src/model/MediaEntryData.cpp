/*
 * Describes one media entry through its tags and two file ids, one for a picture or recording and
 * one for a text. The kind, itself a tag, decides where the files lie, what counts as available
 * content and which other tags are supported. An entry reaches its parent soundtrack through the
 * container and its object through the container's parent, so language, context texts and filter
 * rating depend on where it is attached. Pictures are loaded on demand and kept with the id they
 * were read for. Files that leave an entry are gathered by departingFiles for whoever deletes
 * them.
 */
#include "model/MediaEntryData.h"

#include "core/AppUtilities.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/JsonDecoding.h"
#include "core/Localization.h"
#include "model/FilterData.h"
#include "model/MediaContainerData.h"
#include "model/ObjectData.h"
#include "model/UserGroupData.h"
#include "model/UserSettingsDelegate.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "platform/app/Log.h"

#include <QFileInfo>
#include <QJsonValue>
#include <QLocale>
#include <QSet>

namespace {

const QString taggableDataTable = QStringLiteral("TaggableData");

// A text's position is its enumerator's value, since the conversions below cast between index and
// enum: "textDoc" at index 1 belongs to the enumerator of value 1. Tags store these texts, so a
// renamed one would no longer be recognised in stored entries.
const std::array<QString, 7> mediaTypeTexts{"speak", "textDoc", "avatar", "plan", "webLink", "relatedObj", "icon"};
const std::array<QString, 9> webLinkTypeTexts{"homepage", "wikipedia", "lexicon",     "socialMedia", "video",
                                              "image",    "contact",   "openingTime", "navigate"};
const std::array<QString, 4> relationTypeTexts{"author", "style", "prefPrevious", "prefNext"};
const std::array<QString, 3> visibityTypeTexts{"invisible", "showMin", "showAll"};
const std::array<QString, 3> openingModeTexts{"internally", "externally", "requestUser"};

template <class Enum, size_t N>
std::optional<Enum> enumFromText(const std::array<QString, N>& texts, const QString& text) {
  // The comparison is exact, upper and lower case included. An unknown text is answered as absent,
  // and the caller chooses the fallback.
  for (size_t index = 0; index < N; ++index) {
    if (texts[index] == text) return static_cast<Enum>(index);
  }
  return std::nullopt;
}

template <class Enum, size_t N>
QString enumText(const std::array<QString, N>& texts, Enum value) {
  // There is no range check, so every enumerator passed in needs its text in the table.
  return texts[static_cast<size_t>(value)];
}

std::optional<QString> optionalString(const QJsonObject& json, const QString& key) {
  const QJsonValue value = json.value(key);
  // A number, null or any other value that is no string counts as missing, not as an error.
  return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

bool fileExists(const std::optional<QString>& path) { return path && QFileInfo::exists(*path); }

// Family keys ("Description_de", "ContentFlag_kids") are supported as their family is.
QString familyKey(const QString& key) {
  static const QStringList prefixes{TaggableData::contentFlagPrefixKey, TaggableData::needFlagPrefixKey,
                                    TaggableData::targetTypePrefixKey, TaggableData::descriptionPrefixKey};
  for (const auto& prefix : prefixes) {
    if (key.startsWith(prefix)) return prefix;
  }
  return key;
}

}  // namespace

QString MediaEntryData::rawValue(MediaType type) { return enumText(mediaTypeTexts, type); }

std::optional<MediaEntryData::MediaType> MediaEntryData::mediaTypeFromRawValue(const QString& text) {
  return enumFromText<MediaType>(mediaTypeTexts, text);
}

// The kinds plan, webLink, relatedObj and icon count as pictures too, so their file id leads to an
// image file.
bool MediaEntryData::isPictureType(MediaType type) { return type != MediaType::speak && type != MediaType::textDoc; }

QString MediaEntryData::rawValue(WebLinkType type) { return enumText(webLinkTypeTexts, type); }

std::optional<MediaEntryData::WebLinkType> MediaEntryData::webLinkTypeFromRawValue(const QString& text) {
  return enumFromText<WebLinkType>(webLinkTypeTexts, text);
}

QString MediaEntryData::localizedText(WebLinkType type) { return localizedString(rawValue(type), taggableDataTable); }

QString MediaEntryData::rawValue(RelationType type) { return enumText(relationTypeTexts, type); }

std::optional<MediaEntryData::RelationType> MediaEntryData::relationTypeFromRawValue(const QString& text) {
  return enumFromText<RelationType>(relationTypeTexts, text);
}

QString MediaEntryData::localizedText(RelationType type) { return localizedString(rawValue(type), taggableDataTable); }

QString MediaEntryData::rawValue(VisibityType type) { return enumText(visibityTypeTexts, type); }

std::optional<MediaEntryData::VisibityType> MediaEntryData::visibityTypeFromRawValue(const QString& text) {
  return enumFromText<VisibityType>(visibityTypeTexts, text);
}

QString MediaEntryData::localizedText(VisibityType type) { return localizedString(rawValue(type), taggableDataTable); }

QString MediaEntryData::rawValue(OpeningMode mode) { return enumText(openingModeTexts, mode); }

std::optional<MediaEntryData::OpeningMode> MediaEntryData::openingModeFromRawValue(const QString& text) {
  return enumFromText<OpeningMode>(openingModeTexts, text);
}

QString MediaEntryData::localizedText(OpeningMode mode) { return localizedString(rawValue(mode), taggableDataTable); }

std::optional<QString> MediaEntryData::dataFileURL(const QString& name, const QString& extension) {
  return FileSystemManager::shared()->filePath(FileSystemManager::FileType::data, name, extension);
}

std::optional<QString> MediaEntryData::avatarImageFileURL(const QString& fileId) {
  return dataFileURL(fileId, QStringLiteral("avatarImage.jpg"));
}

std::optional<QString> MediaEntryData::recordingFileURL(const QString& fileId) {
  return dataFileURL(fileId, QStringLiteral("m4a"));
}

std::optional<QString> MediaEntryData::textFileURL(const QString& textFileId) {
  return dataFileURL(textFileId, QStringLiteral("txt"));
}

std::optional<QString> MediaEntryData::mediaFileURL(const QString& fileId) const {
  // The current kind alone picks the path: the same file id means an "avatarImage.jpg" for a plan
  // and an "m4a" for a speak entry. Ask for a path while the kind is still the one the file was
  // stored under.
  return isPictureType(mediaType()) ? avatarImageFileURL(fileId) : recordingFileURL(fileId);
}

MediaEntryData::MediaType MediaEntryData::mediaType() const {
  const auto text = tagValue(mediaTypeKey);
  // A missing and an unknown kind both read as speak. Code that must tell them apart looks at the
  // tag itself.
  return text ? mediaTypeFromRawValue(*text).value_or(MediaType::speak) : MediaType::speak;
}

QString MediaEntryData::textFileId() const { return _textFileId.value_or(QString()); }

QString MediaEntryData::fileId() const { return _fileId.value_or(QString()); }

bool MediaEntryData::ignoresLanguage() const { return tagValue(ignoreLangKey) == trueValue; }

bool MediaEntryData::isForLanguage(const QString& languageId) const {
  if (ignoresLanguage()) return true;
  const auto own = tagValue(languageKey);
  // Only the entry's own tag is compared here, not a parent's language as in language().
  return !own || *own == languageId || *own == independentLanguageId();
}

std::optional<QString> MediaEntryData::language() const {
  if (const auto parent = parentSoundtrack()) {
    // Reads the parent's tag and not its language(), so only one level is followed. Example: under
    // a parent tagged "de" an own tag "en" has no effect, under a language-independent parent it
    // counts.
    const auto parentLanguage = parent->tagValue(languageKey);
    if (parentLanguage && *parentLanguage != independentLanguageId()) return parentLanguage;
  }
  return tagValue(languageKey);
}

std::optional<QImage> MediaEntryData::avatarImage() const {
  const QString currentFileId = fileId();
  // The picture is kept with the file id it was loaded for, so a changed id causes a new load. A
  // failed load stores an empty id, which lets an entry with a file id try again at the next call.
  if (_avatarImageId == currentFileId) return _avatarImage;
  _avatarImage = loadAvatarImage();
  _avatarImageId = _avatarImage ? currentFileId : QString();
  return _avatarImage;
}

bool MediaEntryData::isTopLevel() const { return !parentSoundtrackId(); }

std::optional<QString> MediaEntryData::parentSoundtrackId() const { return tagValue(parentSoundtrackKey); }

void MediaEntryData::setParentSoundtrackId(const std::optional<QString>& mediaId) {
  setTagValue(parentSoundtrackKey, mediaId);
}

std::shared_ptr<MediaEntryData> MediaEntryData::parentSoundtrack() const {
  const auto parentId = parentSoundtrackId();
  const auto holder = container();
  // Null covers three cases alike: no parent tag, no container, and a parent id the container does
  // not hold.
  return parentId && holder ? holder->mediaEntry(*parentId) : nullptr;
}

bool MediaEntryData::isContentAvailable() const {
  const auto hasTextFile = [this] { return !textFileId().isEmpty() && fileExists(textFileURL(textFileId())); };
  // A speak entry needs only one of its text and its recording. A web link counts as available
  // once its tag is set, without the address being tried, and a related object must be found in
  // one of the worlds.
  switch (mediaType()) {
    case MediaType::textDoc: return hasTextFile();
    case MediaType::avatar: return !fileId().isEmpty() && fileExists(avatarImageFileURL(fileId()));
    case MediaType::plan:
    case MediaType::icon: return true;
    case MediaType::webLink: return tagValue(linkUrlKey).has_value();
    case MediaType::relatedObj: {
      const auto relatedId = tagValue(relatedObjectIdKey);
      return relatedId && findObjectInWorlds(*relatedId);
    }
    case MediaType::speak:
      return hasTextFile() || (!fileId().isEmpty() && fileExists(recordingFileURL(fileId())));
  }
  // Reached only if the kind has a value outside the enum. The switch has no default, so a
  // compiler can warn when a new kind is left out.
  return false;
}

// A missing tag allows it; only the stored false value forbids it.
bool MediaEntryData::allowAutoPlay() const { return tagValue(allowAutoPlayKey) != falseValue; }

MediaEntryData::OpeningMode MediaEntryData::openingMode() const {
  const auto text = tagValue(openingModeKey);
  return text ? openingModeFromRawValue(*text).value_or(OpeningMode::internally) : OpeningMode::internally;
}

// Shown unless the tag holds the false value, so a missing tag means yes.
bool MediaEntryData::showGeneralInfo() const { return tagValue(showGeneralInfoKey) != falseValue; }

std::optional<QImage> MediaEntryData::loadAvatarImage(QSize coveredSize) const {
  if (!tagValue(mediaTypeKey) || !isPictureType(mediaType())) return std::nullopt;
  if (!fileId().isEmpty()) {
    const auto path = avatarImageFileURL(fileId());
    // A file that can be read settles the result, even if its bytes cannot be decoded. The picture
    // in memory serves an entry without file id or with an unreadable file, and it is returned in
    // its own size.
    if (const auto bytes = path ? FileStore::read(*path) : std::nullopt)
      return ScaledPictureCache::decode(*bytes, coveredSize);
  }
  return _avatarImage;
}

std::optional<ScaledPictureCache::Source> MediaEntryData::pictureSource() const {
  if (!tagValue(mediaTypeKey) || !isPictureType(mediaType())) return std::nullopt;
  const QString id = fileId();
  if (id.isEmpty()) {
    if (!_avatarImage) return std::nullopt;
    // The image's cacheKey is part of the source's name, so a different picture in memory gets a
    // different name.
    return ScaledPictureCache::inMemory(QStringLiteral("picture %1").arg(_avatarImage->cacheKey()), *_avatarImage);
  }
  // Read as loadAvatarImage reads it, on the decoding thread: the file, else the picture held in memory.
  return ScaledPictureCache::Source{
      QStringLiteral("picture file ") + id,
      [path = avatarImageFileURL(id), held = _avatarImage](QSize coveredSize) -> ScaledPictureCache::Decoded {
        using Outcome = ScaledPictureCache::Outcome;
        // Works on its own copies of the path and the picture and does not touch the entry, which
        // may have changed or gone by the time the decoding thread gets here.
        if (const auto bytes = path ? FileStore::read(*path) : std::nullopt) {
          if (auto picture = ScaledPictureCache::decode(*bytes, coveredSize)) return {Outcome::decoded, *picture};
          Log::print(QStringLiteral("Picture file %1 cannot be decoded; it is shown as missing")
                         .arg(Log::outside(QFileInfo(*path).fileName())));
          // A file that can be read but not decoded does not fall back to the held picture, which
          // only stands in for a file that cannot be read.
          return {Outcome::damaged, {}};
        }
        if (held) return ScaledPictureCache::inMemory({}, *held).decode(coveredSize);
        return {};
      }};
}

std::shared_ptr<MediaContainerData> MediaEntryData::container() const {
  return std::dynamic_pointer_cast<MediaContainerData>(parent());
}

std::shared_ptr<ObjectData> MediaEntryData::owningObject() const {
  const auto holder = container();
  return holder ? std::dynamic_pointer_cast<ObjectData>(holder->parent()) : nullptr;
}

std::optional<QString> MediaEntryData::userGroupId() const {
  const auto object = owningObject();
  if (!object) return std::nullopt;
  // An object without the tag gives noGroupId, whereas an absent result means that the entry
  // belongs to no object.
  return object->tagValue(ObjectData::userGroupIdTag).value_or(UserGroupData::noGroupId);
}

// Lectors and related objects must be among the user's own objects.
bool MediaEntryData::isTagValueAllowed(const QString& key, const std::optional<QString>& value) const {
  if (key == languageKey) {
    const auto kind = mediaType();
    // Spoken and written texts must keep a language, so the tag can be cleared for the other kinds
    // only.
    return value || (kind != MediaType::speak && kind != MediaType::textDoc);
  }
  // Any other tag may be cleared, and the checks below can rely on a value.
  if (!value) return true;
  if (key == lectorObjectIdKey) {
    using enum ObjectData::ObjectClass;
    const auto lector = WorldLocalData::shared()->findObject(*value);
    // An id without object becomes the class undefined, which the comparison refuses.
    const auto lectorClass = lector ? lector->objectClass() : undefined;
    return lectorClass == team || lectorClass == person || lectorClass == logicalGroup;
  }
  if (key == relatedObjectIdKey) return isRelatedObjectAllowed(*value);
  return true;
}

bool MediaEntryData::isRelatedObjectAllowed(const QString& objectId) const {
  using enum ObjectData::ObjectClass;
  const auto related = WorldLocalData::shared()->findObject(objectId);
  if (!related) return false;
  const auto relatedClass = related->objectClass();
  // The relation type is read from the entry as it stands, so it must be set before the related
  // object for the narrower choice of classes to apply. Without one, or with prefPrevious or
  // prefNext, any object found in the local world passes.
  const auto relationText = tagValue(relationTypeKey);
  const auto relation = relationText ? relationTypeFromRawValue(*relationText) : std::nullopt;
  if (relation == RelationType::author)
    return relatedClass == logicalGroup || relatedClass == person || relatedClass == team;
  if (relation == RelationType::style) return relatedClass == logicalGroup || relatedClass == concept_;
  return true;
}

std::optional<QString> MediaEntryData::descriptionText(const std::optional<QString>& languageId) const {
  const auto ownLanguage = language();
  // An entry in one definite language has a single description. The descriptions per language are
  // not consulted, even when that one is missing.
  if (ownLanguage && !ignoresLanguage()) return tagValue(descriptionKey);
  // From here the first hit wins: the language asked for, the user's languages in their order, the
  // entry's own, then the plain description. Example: asked for "fr" with only "Description_de"
  // stored and "de" among the user's languages, the German text is answered.
  if (languageId) {
    if (auto text = tagValue(descriptionPrefixKey + *languageId)) return text;
  }
  if (auto text = descriptionInConfiguredLanguages()) return text;
  if (ownLanguage) {
    if (auto text = tagValue(descriptionPrefixKey + *ownLanguage)) return text;
  }
  return tagValue(descriptionKey);
}

// Walks the user's languages in order over the own tags; a key stored without a value hides the master's.
std::optional<QString> MediaEntryData::descriptionInConfiguredLanguages() const {
  return firstLanguageTagValue(descriptionPrefixKey, UserSettingsDelegate::registered()->languageIds());
}

QString MediaEntryData::displayText(DisplayType type, const std::optional<QString>& languageId) const {
  const auto description = descriptionText(languageId);
  switch (type) {
    case DisplayType::publicDisplay: return description.value_or(creationTimeText());
    // Sorting puts the comment before the description, the overview below does the reverse. Both
    // end at the creation time.
    case DisplayType::sorting: return tagValue(commentKey).value_or(description.value_or(creationTimeText()));
    case DisplayType::overview: break;
  }
  // The flag stands for the entry's own tag, not for a language taken over from the parent
  // soundtrack.
  const auto flagLanguage = tagValue(languageKey);
  const QString prefix = flagLanguage ? languageFlagEmoji(*flagLanguage) + u' ' : QString();
  if (description) return prefix + *description;
  if (const auto comment = tagValue(commentKey)) return prefix + *comment;
  if (auto text = overviewTextOfKind(languageId)) return *text;
  return prefix + creationTimeText();
}

// The name an entry without description or comment shows for its kind, if the kind has one.
std::optional<QString> MediaEntryData::overviewTextOfKind(const std::optional<QString>& languageId) const {
  const auto kindText = tagValue(mediaTypeKey);
  const auto kind = kindText ? mediaTypeFromRawValue(*kindText) : std::nullopt;
  if (kind == MediaType::avatar) {
    const auto object = owningObject();
    // Only the entry that the object uses as its avatar gets this name. An object without the tag
    // uses defaultAvatarMediaId.
    if (object && _mediaId == object->tagValue(ObjectData::avatarMediaIdTag).value_or(ObjectData::defaultAvatarMediaId))
      return localizedString(QStringLiteral("defaultAvatarDescrition"), taggableDataTable);
  } else if (kind == MediaType::webLink) {
    const auto linkType = tagValue(linkTypeKey);
    if (const auto known = linkType ? webLinkTypeFromRawValue(*linkType) : std::nullopt) return localizedText(*known);
  } else if (kind == MediaType::relatedObj) {
    const auto relationType = tagValue(relationTypeKey);
    // A known relation type names the entry; only without one is the related object asked for its
    // description.
    if (const auto known = relationType ? relationTypeFromRawValue(*relationType) : std::nullopt)
      return localizedText(*known);
    const auto relatedId = tagValue(relatedObjectIdKey);
    if (const auto related = relatedId ? findObjectInWorlds(*relatedId) : nullptr)
      return related->descriptionText(languageId);
  }
  return std::nullopt;
}

QStringList MediaEntryData::contextTexts(const std::optional<QString>& languageId, int count) const {
  if (!showGeneralInfo() || count <= 0) return {};
  QStringList lines;
  if (const auto parent = parentSoundtrack()) {
    if (const auto text = parent->descriptionText(languageId)) lines.append(*text);
  }
  if (lines.size() >= count) return lines;
  if (const auto object = owningObject()) {
    if (const auto text = object->descriptionText(languageId)) lines.append(*text);
    // Example for a count of 3: the parent soundtrack gives one line and the object one, so the
    // object's own context is asked for 3 - 2 = 1 more.
    if (lines.size() < count) lines.append(object->contextTexts(languageId, count - static_cast<int>(lines.size())));
  }
  return lines;
}

bool MediaEntryData::isLanguageTagSupported() const {
  if (mediaType() == MediaType::relatedObj) return false;
  const auto parent = parentSoundtrack();
  if (!parent) return true;
  const auto parentLanguage = parent->tagValue(languageKey);
  // Keeps in step with language(): a parent with a definite language overrides the entry's tag, so
  // setting the tag would have no effect.
  return !parentLanguage || *parentLanguage == independentLanguageId();
}

bool MediaEntryData::supportsTag(const QString& key) const {
  static const QSet<QString> alwaysSupported{isEnabledKey,         needUnlockKey,         contentFlagPrefixKey,
                                             needFlagPrefixKey,    descriptionKey,        commentKey,
                                             targetTypePrefixKey,  allowAutoPlayKey,      prefPrevSpeakIdKey,
                                             prefNextSpeakIdKey};
  static const QSet<QString> webLinkKeys{linkUrlKey, linkTypeKey, linkKeyKey, openingModeKey};
  static const QSet<QString> relationKeys{relatedObjectIdKey, relationTypeKey, relationKeyKey};
  static const QSet<QString> speakKeys{lectorObjectIdKey, lectorVisibilityKey, avatarMediaIdKey};

  // The sets hold family prefixes, so a key with a suffix must be reduced before it is looked up.
  const QString family = familyKey(key);
  if (alwaysSupported.contains(family)) return true;
  const auto kind = mediaType();
  if (family == showGeneralInfoKey) return kind == MediaType::speak || kind == MediaType::avatar;
  // The same condition under which descriptionText reads the descriptions per language; change
  // both together.
  if (family == descriptionPrefixKey) return !language() || ignoresLanguage();
  if (webLinkKeys.contains(family)) return kind == MediaType::webLink;
  if (relationKeys.contains(family)) return kind == MediaType::relatedObj;
  if (speakKeys.contains(family)) return kind == MediaType::speak;
  if (family == languageKey) return isLanguageTagSupported();
  // There must be a language to ignore, be it the entry's own or the parent's.
  if (family == ignoreLangKey) return kind != MediaType::relatedObj && language().has_value();
  if (family == isForeignKey) {
    const auto rightsHolder = std::dynamic_pointer_cast<const CurrentUserRightsProtocol>(parent());
    if (!rightsHolder) return false;
    const auto rights = rightsHolder->currentUserRights();
    // The mark concerns users who may add to the object but not edit it. An entry whose parent
    // offers no rights does not support it.
    return rights->canExtend() && !rights->canEdit();
  }
  return false;
}

void MediaEntryData::copyTags(const TaggableData& other) {
  for (const auto& [key, value] : other.tags()) {
    // supportsTag judges each key by this entry's own kind, so the kind has to be set before the
    // tags are copied. The parent link is not taken over, and the entry keeps its place in its own
    // container.
    if (key != parentSoundtrackKey && supportsTag(key)) mutableTags()[key] = value;
  }
}

FilterConformity MediaEntryData::filterScore(const FilterData& filter, bool /*withSubitems*/) const {
  FilterConformity conformity = matchesCommonFilterCriteria(filter);
  // A score of 0 or less ends the rating, while an absent score goes on to the next tests.
  if (conformity.score && *conformity.score <= 0) return conformity;

  if (filter.isFilterSet(FilterData::FilterType::contentFlags)) {
    // An entry outside any object has no user group to check the flags against and skips this
    // test.
    if (const auto object = owningObject()) {
      const QString groupId = object->tagValue(ObjectData::userGroupIdTag).value_or(UserGroupData::noGroupId);
      bool passes = true;
      const bool known = filter.matchContentFlags(groupId, *this, passes, conformity.score);
      ++conformity.filledCriterias;
      // Flags that cannot be judged count like flags that fail.
      if (!known || !passes) return FilterConformity::noMatch;
    }
  }

  const auto entryLanguage = language();
  if (!entryLanguage) {
    const auto kind = mediaType();
    // Speech and text without a language match no filter, whereas the other kinds fit whatever the
    // language is.
    return kind == MediaType::speak || kind == MediaType::textDoc ? FilterConformity::noMatch : conformity;
  }
  // Past this line the language counts, so an entry that ignores it is spared both the language
  // filter and the factor.
  if (ignoresLanguage()) return conformity;
  if (filter.isFilterSet(FilterData::FilterType::language)) {
    if (!filter.isLanguageEnabled(*entryLanguage)) return FilterConformity::noMatch;
    ++conformity.filledCriterias;
  }
  const auto settings = UserSettingsDelegate::registered();
  if (*entryLanguage != settings->currentLanguageId()) {
    // Languages earlier in the user's list weigh more; a language outside the list halves the score.
    const QStringList languageIds = settings->languageIds();
    const auto position = languageIds.indexOf(*entryLanguage);
    const auto count = static_cast<double>(languageIds.size());
    // Example with three languages in the list: position 0 gives 3/4 + 0.5 = 1.25, position 1
    // gives 1.0 and position 2 gives 0.75. The count + 1 keeps the last position above the 0.5 of
    // a language outside the list.
    const double factor = position < 0 ? 0.5 : (count - static_cast<double>(position)) / (count + 1) + 0.5;
    // An absent score counts as 0 here and stays 0 under any factor.
    conformity.score = conformity.score.value_or(0.0) * factor;
  }
  return conformity;
}

void MediaEntryData::deleteFiles(const TaggableData* keeping) {
  for (const auto& file : departingFiles(keeping)) {
    // Deletes at once, unlike the container, which holds files back until the object has been
    // written. A file still in use elsewhere stays.
    if (!isFileStillUsed(file.fileId)) FileStore::remove(file.path);
  }
}

std::vector<MediaEntryData::ReplacedFile> MediaEntryData::departingFiles(const TaggableData* keeping) {
  // Null, or a tag holder that is no media entry, keeps nothing, so all files of this entry
  // depart.
  const auto* replacement = dynamic_cast<const MediaEntryData*>(keeping);
  const auto keptFileId = replacement ? replacement->_fileId : std::nullopt;
  const auto keptTextFileId = replacement ? replacement->_textFileId : std::nullopt;
  std::vector<ReplacedFile> files;
  const auto add = [&](const QString& fileId, const std::optional<QString>& path) {
    // Each id is compared with both kept ids, so a file that has moved from the media id to the
    // text id is not given up.
    if (!fileId.isEmpty() && path && fileId != keptFileId && fileId != keptTextFileId) files.push_back({fileId, *path});
  };
  if (_fileId) add(*_fileId, mediaFileURL(*_fileId));
  if (_textFileId) add(*_textFileId, textFileURL(*_textFileId));
  // Files replaced earlier pass the same test, since the entry that stays may name one of them
  // again.
  for (const auto& replaced : takeReplacedFiles()) add(replaced.fileId, replaced.path);
  return files;
}

void MediaEntryData::replaceFile(const QString& fileId, const std::optional<QString>& path) {
  // Without an id or a path there is no file to delete later, so nothing is recorded.
  if (!fileId.isEmpty() && path) _replacedFiles.push_back({fileId, *path});
}

void MediaEntryData::decode(const QJsonObject& json, const CodingContext& context) {
  auto mediaId = optionalString(json, QStringLiteral("mediaId"));
  // The older key is asked for only when "mediaId" is missing; an entry with neither cannot be
  // read.
  if (!mediaId) mediaId = JsonDecoding::requiredString(json, QStringLiteral("soundtrackId"), {});
  auto textFileId = optionalString(json, QStringLiteral("textFileId"));
  auto fileId = optionalString(json, QStringLiteral("fileId"));
  if (!fileId) fileId = optionalString(json, QStringLiteral("soundtrackFileId"));
  // Old files kept a text as the media file and marked it by its type.
  if (optionalString(json, QStringLiteral("mimeType")) == QStringLiteral("text/plain")) {
    // Example: "soundtrackFileId" with "abc" and this type ends as the text file id "abc" and no
    // media file id.
    textFileId = std::move(fileId);
    fileId.reset();
  }
  TaggableData::decode(json, context);
  // Members are assigned only after the tags have been read, so an exception up to that point
  // leaves the ids and the picture as they were.
  _mediaId = std::move(*mediaId);
  _textFileId = std::move(textFileId);
  _fileId = std::move(fileId);
  // The picture held so far belongs to the former file id and must not be shown for the new one.
  _avatarImage.reset();
  _avatarImageId.reset();
}

void MediaEntryData::encode(QJsonObject& json, const CodingContext& context) const {
  TaggableData::encode(json, context);
  // Only the current key names are written, so an entry read with "soundtrackId" and
  // "soundtrackFileId" is stored with "mediaId" and "fileId".
  json.insert(QStringLiteral("mediaId"), _mediaId);
  if (_textFileId) json.insert(QStringLiteral("textFileId"), *_textFileId);
  if (_fileId) json.insert(QStringLiteral("fileId"), *_fileId);
}

// Orders by text and not by enum value: avatar, icon, plan, relatedObj, speak, textDoc, webLink.
// Renaming a text can therefore change the order.
bool operator<(MediaEntryData::MediaType a, MediaEntryData::MediaType b) {
  return MediaEntryData::rawValue(a) < MediaEntryData::rawValue(b);
}
