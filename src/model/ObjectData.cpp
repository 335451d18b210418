/*
 * Holds an object's tags, its media container and its table of activators, and moves them between
 * memory, a JSON file and the world. Decoding builds the new children aside, swaps them in and
 * links them to their parent; a user change clears the in-sync flag, and a save writes the file
 * before the media files it has stopped naming may go. An object that leaves passes those pending
 * files to a kept object sharing its path, or disposes of them itself. Filters, display texts and
 * right checks read tags, partly along the chain of parents, which is looked up in the worlds.
 */
#include "model/ObjectData.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QLocale>
#include <algorithm>
#include <array>

#include "core/AppUtilities.h"
#include "core/AutoSave.h"
#include "core/DecodingError.h"
#include "core/DecodingReport.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "core/JsonDecoding.h"
#include "core/Localization.h"
#include "model/ActivatorData.h"
#include "model/FilterData.h"
#include "model/MediaContainerData.h"
#include "model/UserGroupData.h"
#include "model/UserServerData.h"
#include "model/UserSettingsDelegate.h"
#include "model/WorldQueries.h"
#include "model/WorldServerData.h"
#include "platform/app/Log.h"

namespace {

// Plain literals, so that the texts are usable while other files' statics are built.
constexpr std::array<const char*, 23> objectClassTexts{
    "undefined", "museum",   "artGallery",  "book",   "exhibition",   "building",     "concept", "team",
    "person",    "project",  "painting",    "photo",  "illustration", "sculpture",    "relief",  "architecture",
    "diorama",   "object3D", "distantView", "detail", "locationPlan", "logicalGroup", "place"};

// Position is meaning here and in the class texts above: rawValue uses the enumerator as an index,
// and enumFromRawValue casts the index back. Enum and array must therefore change together, or
// stored tags would be read as other values.
constexpr std::array<const char*, 3> activationRoleTexts{"background", "exclusive", "permanent"};

const QString objectCoordsKey = QStringLiteral("ObjectCoords");
const QString tryDisableScannerKey = QStringLiteral("TryDisableScanner");
const QString activatorsKey = QStringLiteral("activators");

// Compares exactly, case included: "painting" is found at index 10 and becomes the enumerator of
// value 10, while "Painting" gives nothing.
template <class Enum, size_t count>
std::optional<Enum> enumFromRawValue(const std::array<const char*, count>& texts, const QString& text) {
  for (size_t index = 0; index < count; ++index) {
    if (text == QLatin1String(texts[index])) return static_cast<Enum>(index);
  }
  return std::nullopt;
}

// An absent set restricts nothing, whereas a present but empty set lets nothing through.
bool contains(const std::optional<QSet<QString>>& set, const QString& value) { return !set || set->contains(value); }

// The filter's first class row writes the empty text, and an object the author adds plainly carries "undefined": both
// stand for objects without a class, as does an absent class.
bool hasClassOf(const std::optional<QSet<QString>>& classes, const std::optional<QString>& objectClass) {
  const QString undefined = ObjectData::rawValue(ObjectData::ObjectClass::undefined);
  const QString value = objectClass.value_or(QString());
  if (!value.isEmpty() && value != undefined) return contains(classes, value);
  return contains(classes, QString()) || contains(classes, undefined);
}

// An absent score counts as fitting; a score of zero or less does not.
bool fits(const FilterConformity& conformity) { return !conformity.score || *conformity.score > 0; }

// Areas that just touch overlap too: with radii 30 and 20, an average distance of exactly 50 still
// counts.
bool overlap(const LocationArea& a, const LocationArea& b) {
  return a.distance(b, ApproxLocation::ApproximationType::average) <= a.radius + b.radius;
}

}  // namespace

QString ObjectData::rawValue(ObjectClass objectClass) {
  return QString::fromLatin1(objectClassTexts[static_cast<size_t>(objectClass)]);
}

QString ObjectData::localizedText(ObjectClass objectClass) {
  return localizedString(rawValue(objectClass), QStringLiteral("TaggableData"));
}

std::optional<ObjectData::ObjectClass> ObjectData::objectClassFromRawValue(const QString& text) {
  return enumFromRawValue<ObjectClass>(objectClassTexts, text);
}

// Holds the classes in an order of its own and leaves out undefined. Positions here differ from
// the enum values (concept_ stands near the end), so an index into this list must not be cast to
// the enum.
const std::vector<ObjectData::ObjectClass>& ObjectData::objectClassList() {
  using enum ObjectClass;
  static const std::vector<ObjectClass> list{
      museum,      artGallery, book,         exhibition, building,     team,         person,  project,
      painting,    photo,      illustration, sculpture,  relief,       architecture, diorama, object3D,
      distantView, detail,     locationPlan, concept_,   logicalGroup, place};
  return list;
}

bool ObjectData::isContainerClass(ObjectClass objectClass) {
  using enum ObjectClass;
  return objectClass == museum || objectClass == artGallery || objectClass == book || objectClass == exhibition ||
         objectClass == project;
}

QString ObjectData::rawValue(ActivationRole role) {
  return QString::fromLatin1(activationRoleTexts[static_cast<size_t>(role)]);
}

QString ObjectData::localizedText(ActivationRole role) {
  return localizedString(rawValue(role), QStringLiteral("TaggableData"));
}

std::optional<ObjectData::ActivationRole> ObjectData::activationRoleFromRawValue(const QString& text) {
  return enumFromRawValue<ActivationRole>(activationRoleTexts, text);
}

const std::vector<ObjectData::ActivationRole>& ObjectData::activationRoleList() {
  static const std::vector<ActivationRole> list{ActivationRole::background, ActivationRole::exclusive,
                                                ActivationRole::permanent};
  return list;
}

// Without a class no tag is written, and objectClass() then reads undefined. The children get no
// parent yet, since no shared pointer to the object exists during construction; linkChildren has
// to follow.
ObjectData::ObjectData(std::shared_ptr<MediaContainerData> mediaContainer, std::optional<ObjectClass> objectClass,
                       QString objectId)
    : _mediaContainer(std::move(mediaContainer)), _objectId(std::move(objectId)) {
  if (objectClass) mutableTags()[objectClassTag] = rawValue(*objectClass);
}

// Has to run again whenever the container or the activator table is exchanged, as decode does;
// otherwise the new children would have no way up to this object. Null entries in the table are
// passed over.
void ObjectData::linkChildren() {
  const auto self = sharedHierarchical();
  _mediaContainer->setParent(self);
  for (const auto& [activatorId, activator] : _activators) {
    if (activator) activator->setParent(self);
  }
}

// A null activator is stored as an entry as well: its id stays in the table, and keptActivator
// then stops there instead of asking the master. markChanged is not called here, unlike in
// removeActivator.
void ObjectData::setActivator(const QString& activatorId, const std::shared_ptr<ActivatorData>& activator) {
  _activators[activatorId] = activator;
  if (activator) activator->setParent(sharedHierarchical());
}

ObjectData::ObjectClass ObjectData::objectClass() const {
  // A missing tag and a text that names no known class both end as undefined.
  return objectClassFromRawValue(tagValue(objectClassTag).value_or(QString())).value_or(ObjectClass::undefined);
}

std::optional<QImage> ObjectData::avatarImage() const {
  const auto entry = _mediaContainer->mediaEntry(tagValue(avatarMediaIdTag).value_or(defaultAvatarMediaId));
  if (!entry) return std::nullopt;
  // The picture is cached under the file id it was loaded from, so a new file id causes a fresh
  // load. After a failed load the remembered id is cleared, which makes the next call try again
  // instead of repeating the failure.
  const QString fileId = entry->fileId();
  if (_avatarImageFileId == fileId) return _avatarImage;
  _avatarImage = entry->loadAvatarImage();
  _avatarImageFileId = _avatarImage ? std::optional<QString>(fileId) : std::nullopt;
  return _avatarImage;
}

std::optional<ScaledPictureCache::Source> ObjectData::avatarPictureSource() const {
  const auto entry = _mediaContainer->mediaEntry(tagValue(avatarMediaIdTag).value_or(defaultAvatarMediaId));
  return entry ? entry->pictureSource() : std::nullopt;
}

bool ObjectData::needUnlock() const { return tagValue(needUnlockKey) == trueValue; }

// The object's own coordinates win. Otherwise the first activator in table order that has a
// location decides; activators held by the master alone are not asked.
std::optional<LocationArea> ObjectData::location() const {
  if (auto area = locationArea(objectCoordsKey)) return area;
  for (const auto& [activatorId, activator] : _activators) {
    if (!activator) continue;
    if (auto area = activator->location()) return area;
  }
  return std::nullopt;
}

// Unites the own ids with those of the whole chain of masters. Ids with a null entry are included,
// so a caller must expect findActivator to answer null for some of them.
QSet<QString> ObjectData::activatorIds() const {
  QSet<QString> ids;
  for (const auto& [activatorId, activator] : _activators) ids.insert(activatorId);
  if (const auto masterObject = std::dynamic_pointer_cast<const ObjectData>(master()))
    ids.unite(masterObject->activatorIds());
  return ids;
}

// Null means either that the id is unknown here or that its entry is null; the caller cannot tell
// which.
std::shared_ptr<ActivatorData> ObjectData::findActivator(const QString& activatorId) {
  const auto entry = _activators.find(activatorId);
  return entry != _activators.end() ? entry->second : nullptr;
}

bool ObjectData::hasAncestor(const QSet<QString>& objectIds) const {
  bool found = false;
  forEachAncestor([&](const QString& parentId, const std::shared_ptr<ObjectData>&) {
    // The id is tested without looking at the parent itself, so an ancestor counts even when it is
    // not found in the worlds. Answering false ends the walk at the first hit.
    found = objectIds.contains(parentId);
    return !found;
  });
  return found;
}

void ObjectData::forEachAncestor(
    const std::function<bool(const QString& parentId, const std::shared_ptr<ObjectData>& parent)>& body) const {
  // Starting with the own id makes a circular chain end: if A names B as its parent and B names A,
  // the body sees B once, and the walk stops when A comes up again.
  QSet<QString> visited{_objectId};
  auto parentText = tagValue(parentObjectIdTag);
  while (parentText) {
    // Just the leading part of the tag, as long as an object id, names the parent; whatever
    // follows is ignored.
    const QString parentId = parentText->left(objectIdLength);
    if (visited.contains(parentId)) return;
    visited.insert(parentId);
    const auto parent = findObjectInWorlds(parentId);
    // The body is called for a parent that cannot be found too, with a null pointer, and must be
    // ready for it. The walk ends there because nothing tells the next parent.
    if (!body(parentId, parent) || !parent) return;
    parentText = parent->tagValue(parentObjectIdTag);
  }
}

// Takes out the own entry only. If the master has an activator of the same id, activatorIds()
// keeps listing it. The files are deleted first, while the entry still holds the activator.
bool ObjectData::removeActivator(const QString& activatorId) {
  const auto entry = _activators.find(activatorId);
  if (entry == _activators.end()) return false;
  if (entry->second) entry->second->deleteFiles(nullptr);
  _activators.erase(entry);
  markChanged(false, true);
  return true;
}

// A kind of object without a file extension has no path, and then neither saving nor loading does
// anything.
std::optional<QString> ObjectData::filePath() const {
  const auto extension = fileExtension();
  if (!extension) return std::nullopt;
  return FileSystemManager::shared()->filePath(FileSystemManager::FileType::objects, _objectId, *extension);
}

void ObjectData::setSyncWithFile(bool isSyncWithFile) {
  _isSyncWithFile = isSyncWithFile;
  // Reported on each call with false, even if the flag was false already. Setting the flag to true
  // reports nothing.
  if (!isSyncWithFile) AutoSave::noteChange(autoSaveKey);
}

QByteArray ObjectData::fileContent() const {
  QJsonObject json;
  encode(json, CodingContext::file());
  return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// False can mean that there was nothing to save, not just that the write failed. After a failed
// write the flag and the list of replaced files are untouched, so the next call tries with both
// again.
bool ObjectData::saveToFile() {
  if (_isSyncWithFile) return false;
  const auto path = filePath();
  if (!path) return false;
  if (!FileStore::writeAtomically(*path, fileContent())) return false;
  _isSyncWithFile = true;
  // Only now does the file on disk no longer name these media files. Deleting them earlier could
  // leave it pointing at files that are gone.
  _mediaContainer->deleteReplacedFiles(_mediaContainer->takeReplacedFiles());
  return true;
}

// True means that the content, as it is at this moment, was handed to the writer, not that it has
// reached the disk. The outcome arrives later in settleReplacedFiles.
bool ObjectData::saveToFileInBackground(const QString& after, FileStore::Origin origin) {
  if (_isSyncWithFile) return false;
  const auto path = filePath();
  if (!path) return false;
  // The files replaced so far are named by the file on disk until this one is written, and only then may go. The
  // object is held until the writer answers: whatever became of it meanwhile decides where they go.
  FileStore::writeInBackground(
      *path, fileContent(),
      [self = std::static_pointer_cast<ObjectData>(shared_from_this()),
       replaced = _mediaContainer->takeReplacedFiles()](bool written) { self->settleReplacedFiles(replaced, written); },
      after, origin);
  // Set before the outcome is known, so that a user change made while the writer is busy clears it
  // again and gets a save of its own. Setting it only in the callback would hide such a change.
  _isSyncWithFile = true;
  return true;
}

// Decides about the files a background write took along. For an object still in place, a
// successful write lets them go; a failed one puts them back into the container and clears the
// flag, so that a later save takes them up again.
void ObjectData::settleReplacedFiles(std::vector<MediaEntryData::ReplacedFile> files, bool written) {
  if (!_hasLeftFile) {
    if (written) {
      _mediaContainer->deleteReplacedFiles(files);
      return;
    }
    _mediaContainer->replaceFiles(std::move(files));
    setSyncWithFile(false);
    return;
  }
  // The object has left: its file is now the heir's to write, or went with it, and so do these files (a write that
  // did not come through left the file on disk as it was).
  if (const auto heir = _fileHeir.lock()) {
    // Passed on as not written even if the write succeeded, because it wrote this object's content
    // and not the heir's. The heir thus keeps the files until its own save, or hands them on if it
    // has left as well.
    heir->settleReplacedFiles(std::move(files), false);
    return;
  }
  _mediaContainer->deleteUnusedFiles(files);
}

// False covers a missing path, an unreadable file and damaged content. In the last case the file
// is set aside, and the reason goes along with it.
bool ObjectData::loadFromFile(const QString& objectId) {
  const auto extension = fileExtension();
  if (!extension) return false;
  const auto path = FileSystemManager::shared()->filePath(FileSystemManager::FileType::objects, objectId, *extension);
  if (!path) return false;
  const auto data = FileStore::read(*path);
  if (!data) return false;
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
  // Catches JSON that does not parse, which leaves an empty document, as well as valid JSON of
  // another shape, such as an array.
  if (!document.isObject()) {
    FileStore::setAsideDamaged(
        *path, error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object"));
    return false;
  }
  const QJsonObject json = document.object();
  // A missing id, or one that is no string, passes this test and is then rejected by decode, which
  // requires it.
  if (const QJsonValue storedId = json.value(QStringLiteral("objectId")); storedId.isString() && storedId != objectId) {
    FileStore::setAsideDamaged(*path, QStringLiteral("holds another object"));
    return false;
  }
  DecodingReport report;
  try {
    decode(json, CodingContext::file(&report));
  } catch (const DecodingError& decodingError) {
    FileStore::setAsideDamaged(*path, decodingError.description());
    return false;
  }
  // Decoding came through but reported problems. The original bytes are kept, since the next save
  // would overwrite them with what was understood.
  if (!report.isEmpty()) FileStore::keepDamagedCopy(*path, *data, report.summary());
  // Has to come after decode, which marks the object as changed. With the flag set again, a save
  // finds nothing to write until the next change.
  _isSyncWithFile = true;
  return true;
}

void ObjectData::collectUnlockHints(std::vector<UnlockHint>& hints) {
  const QString languageId = UserSettingsDelegate::registered()->currentLanguageId();
  for (const auto& activatorId : activatorIds()) {
    const auto activator = findActivator(activatorId);
    if (!activator) continue;
    // An activator without a description gives no hint; one without a location still does, with
    // the location left absent.
    if (auto description = activator->descriptionText(languageId))
      hints.emplace_back(std::move(*description), activator->location());
  }
}

ConsistencyState ObjectData::checkActivatorsConsistency(ConsistencyState state,
                                                        const ConsistencyCheckProtocol::IssueCallback& report) {
  for (const auto& activatorId : activatorIds()) {
    const auto activator = findActivator(activatorId);
    if (!activator) continue;
    // Only the local variants check themselves; a server activator below a local object should not occur.
    if (auto* checkable = dynamic_cast<ConsistencyCheckProtocol*>(activator.get())) {
      state = worstOf(state, checkable->checkConsistency(ChangeScope::all, report));
    } else {
      state = ConsistencyCheckProtocol::reportIssue(
          report, state, {ConsistencyState::error, ConsistencyCheckProtocol::internalProblemMessage, {}});
    }
  }
  return state;
}

// Unlike location(), which settles for the first area found, this tries the own coordinates and
// then the area of each own activator until one overlaps.
bool ObjectData::overlapsLocationArea(const LocationArea& area) const {
  if (const auto own = locationArea(objectCoordsKey); own && overlap(*own, area)) return true;
  return std::any_of(_activators.begin(), _activators.end(), [&area](const auto& entry) {
    const auto activatorArea = entry.second ? entry.second->location() : std::nullopt;
    return activatorArea && overlap(*activatorArea, area);
  });
}

void ObjectData::forEachFilteredActivator(const FilterData& filter, const ActivatorBody& body,
                                          const ActivatorBody& otherBody) {
  // The ids are a separate set and the activator is held by a shared pointer, so a body may change
  // the table during the loop. Activators known only by id are skipped and reach neither body.
  for (const auto& activatorId : activatorIds()) {
    const auto activator = findActivator(activatorId);
    if (!activator) continue;
    if (fits(activator->filterScore(filter, true)))
      body(activator);
    else if (otherBody)
      otherBody(activator);
  }
}

// Gives a value in every case, with noGroupId standing for a missing tag; that is why the code
// here dereferences the result without a test.
std::optional<QString> ObjectData::userGroupId() const {
  return tagValue(userGroupIdTag).value_or(UserGroupData::noGroupId);
}

// A general admin may set anything. For the others the activation role needs the admin right on
// this object, and the checks of group and parent can only refuse: a value that passes them still
// needs the edit right. Clearing the parent takes the edit right alone.
bool ObjectData::isTagValueAllowed(const QString& key, const std::optional<QString>& value) const {
  if (UserSettingsDelegate::registered()->userData()->generalRights().currentUserHasRight(AccessRight::admin)) return true;
  if (key == activationRoleTag) return currentUserRights()->isAdmin();
  if (key == userGroupIdTag && !isUserGroupChangeAllowed(value)) return false;
  if (key == parentObjectIdTag && value) {
    // The whole text must name the parent here, unlike where the chain is read.
    const auto parent = findObjectInWorlds(*value);
    if (!parent || !parent->currentUserRights()->canExtend()) return false;
  }
  return currentUserRights()->canEdit();
}

// Moving an object takes the edit right on its group (which its creator keeps) and the create right on the new one.
bool ObjectData::isUserGroupChangeAllowed(const std::optional<QString>& value) const {
  const auto user = UserSettingsDelegate::registered()->userData();
  const auto hasGroupRight = [&user](const QString& groupId, AccessRight right) {
    // A group without an entry among the user's group rights gives no right at all.
    const auto rights = user->groupRights().find(groupId);
    return rights != user->groupRights().end() && rights->second.currentUserHasRight(right);
  };
  const QString oldGroupId = *userGroupId();
  // The test for a present, non-empty user id matters: without it, a user without an id would
  // equal the absent creator tag of an object and pass as its creator.
  const bool isCreator = user->userId() && !user->userId()->isEmpty() && user->userId() == tagValue(creatorIdKey);
  if (!isCreator && !hasGroupRight(oldGroupId, AccessRight::edit)) return false;
  const QString newGroupId = value.value_or(UserGroupData::noGroupId);
  // Naming the present group again is no move and needs no create right. Removing the tag counts
  // as a move to noGroupId.
  return newGroupId == oldGroupId || hasGroupRight(newGroupId, AccessRight::create);
}

QStringList ObjectData::descriptionLanguageIds() const {
  const auto settings = UserSettingsDelegate::registered();
  if (objectClass() == ObjectClass::person) return settings->alphabetCompatibleLanguageCodes();
  QStringList ids;
  for (const auto& languageId : settings->languageIds()) {
    if (languageId != independentLanguageId()) ids.append(languageId);
  }
  return ids;
}

// An own empty entry for a language hides the master's text in that language only.
std::optional<QString> ObjectData::descriptionText(const std::optional<QString>& languageId) const {
  if (languageId) {
    // A text that is present but empty is returned as it is, and no other language is tried. Only
    // an absent tag leads on to the language list and finally to the description without a
    // language.
    if (auto text = tagValue(descriptionPrefixKey + *languageId)) return text;
  }
  if (auto text = firstLanguageTagValue(descriptionPrefixKey, descriptionLanguageIds())) return text;
  return tagValue(descriptionKey);
}

// Sorting prefers the comment to the description and the overview does the reverse. The public
// text never shows the comment or the creation time and falls back to the name of the class.
QString ObjectData::displayText(DisplayType type, const std::optional<QString>& languageId) const {
  switch (type) {
    case DisplayType::publicDisplay:
      return descriptionText(languageId).value_or(localizedText(objectClass()));
    case DisplayType::sorting:
      if (auto comment = tagValue(commentKey)) return *comment;
      return descriptionText(languageId).value_or(creationTimeText());
    case DisplayType::overview:
      if (auto description = descriptionText(languageId)) return *description;
      return tagValue(commentKey).value_or(creationTimeText());
  }
  return {};
}

// The descriptions of the container ancestors of the object's own group, nearest first, then the group's.
// The limit is tested only after a line was added, so the group line may exceed it by one.
QStringList ObjectData::contextTexts(const std::optional<QString>& languageId, int count) const {
  if (count <= 0) return {};
  const QString groupId = *userGroupId();
  std::optional<QString> groupText;
  if (!groupId.isEmpty()) {
    const auto groups = WorldServerData::shared()->groups();
    const auto group = groups ? (*groups)[groupId] : nullptr;
    if (group) groupText = group->tagValue(descriptionKey);
  }
  // The line for the group is counted before it is added, so that the walk stops early enough to
  // leave room for it.
  const qsizetype reserved = groupText ? 1 : 0;
  QStringList lines;
  forEachAncestor([&](const QString&, const std::shared_ptr<ObjectData>& parent) {
    if (!parent) return false;
    // An ancestor of another class or group is left out, but the walk goes on above it.
    if (!isContainerClass(parent->objectClass()) || *parent->userGroupId() != groupId) return true;
    const auto text = parent->descriptionText(languageId);
    if (!text) return true;
    lines.append(*text);
    // With a count of 3 and a group text, the walk continues after the first line (1 + 1 < 3) and
    // stops after the second, giving three lines in all. With a count of 1 it stops after the
    // first, and the group makes two.
    return lines.size() + reserved < count;
  });
  if (groupText) lines.append(groupText->toUpper());
  return lines;
}

// The keys ending in "_" stand for their whole family; the tag editor asks with them alone.
bool ObjectData::supportsTag(const QString& key) const {
  static const QSet<QString> supported{isEnabledKey,   needUnlockKey,        descriptionKey,    descriptionPrefixKey,
                                       commentKey,     contentFlagPrefixKey, needFlagPrefixKey, targetTypePrefixKey,
                                       objectClassTag, userGroupIdTag,       parentObjectIdTag, activationRoleTag,
                                       datingTag,      objectCoordsKey};
  if (supported.contains(key)) return true;
  // From here on the answer depends on the object's present class or activation role, so it can
  // change when those tags do.
  if (key == pictureSizeTag) return objectClass() == ObjectClass::painting;
  if (key == requireHeadsetKey)
    return activationRoleFromRawValue(tagValue(activationRoleTag).value_or(QString())).has_value();
  if (key == tryDisableScannerKey) return tagValue(activationRoleTag) == rawValue(ActivationRole::exclusive);
  return false;
}

void ObjectData::copyTags(const TaggableData& other) {
  // Tags that the source does not have stay as they are; supported ones it has replace the values
  // here. Content flags are left out although their prefix is a supported key.
  for (const auto& [key, value] : other.tags()) {
    if (!key.startsWith(contentFlagPrefixKey) && supportsTag(key)) mutableTags()[key] = value;
  }
}

// Each criterion that is set can only exclude, and the first that fails ends the check. What
// remains is rated by the common criteria and, with subitems, by the media container.
FilterConformity ObjectData::filterScore(const FilterData& filter, bool withSubitems) const {
  using Type = FilterData::FilterType;
  const QString groupId = *userGroupId();
  if (filter.isFilterSet(Type::objectClass) && !hasClassOf(filter.objectClasses(), tagValue(objectClassTag)))
    return FilterConformity::noMatch;
  if (filter.isFilterSet(Type::activationRole) &&
      !contains(filter.activationRoles(), tagValue(activationRoleTag).value_or(QString())))
    return FilterConformity::noMatch;
  if (filter.isFilterSet(Type::contentFlags)) {
    bool passes = true;
    // There are two ways to fail here, the answer itself and the passes flag, and both have to be
    // tested.
    if (!filter.matchContentFlags(groupId, *this, passes) || !passes) return FilterConformity::noMatch;
  }
  // The objects named by the filter match as well, not only those below them.
  if (const auto& parentIds = filter.parentObjectIds(); parentIds && filter.isFilterSet(Type::parentObject) &&
                                                         !parentIds->contains(_objectId) && !hasAncestor(*parentIds))
    return FilterConformity::noMatch;
  if (filter.isFilterSet(Type::creationTime)) {
    const auto time = creationTime();
    // Both limits are inclusive, and an object without a creation time does not match.
    if (!time || (filter.minCreationTime() && *time < *filter.minCreationTime()) ||
        (filter.maxCreationTime() && *time > *filter.maxCreationTime()))
      return FilterConformity::noMatch;
  }
  if (filter.isFilterSet(Type::location) && filter.locationArea() && !overlapsLocationArea(*filter.locationArea()))
    return FilterConformity::noMatch;
  if (filter.isFilterSet(Type::creators)) {
    const auto creator = tagValue(creatorIdKey);
    if (!creator || !contains(filter.creatorIds(), *creator)) return FilterConformity::noMatch;
  }
  if (filter.isFilterSet(Type::groups)) {
    // A switch set for this very group outranks the default.
    const auto ownSwitch = filter.ownGroupIds().find(groupId);
    const bool enabled =
        ownSwitch != filter.ownGroupIds().end() ? ownSwitch->second : filter.isGroupEnabledByDefault(groupId);
    if (!enabled) return FilterConformity::noMatch;
  }
  const FilterConformity common = matchesCommonFilterCriteria(filter);
  if (!fits(common)) return FilterConformity::noMatch;
  if (!withSubitems) return common;
  // The better of the two ratings counts, so media can raise an object that already passed but
  // cannot rescue one that failed above.
  const FilterConformity rating = FilterConformity::maximum(common, _mediaContainer->filterConformity(filter));
  return passesActivatorCriteria(filter) ? rating : FilterConformity::noMatch;
}

// Codes, beacons and spots are properties of activators: an object fits them through one of its own.
bool ObjectData::passesActivatorCriteria(const FilterData& filter) const {
  using Type = FilterData::FilterType;
  if (!filter.isFilterSet(Type::foreignCode) && !filter.isFilterSet(Type::activationObject) &&
      !filter.isFilterSet(Type::beaconId))
    return true;
  // One activator has to fit the filter by itself; two that each meet a part do not add up. An
  // object without activators fails as soon as one of these criteria is set.
  return std::any_of(_activators.begin(), _activators.end(), [&filter](const auto& entry) {
    return entry.second && fits(entry.second->filterScore(filter, true));
  });
}

std::shared_ptr<ActivatorData> ObjectData::keptActivator(const QString& activatorId) const {
  // An own entry decides even when it is null, and hides the master's activator of that id.
  // findActivator above does not look at the master at all.
  if (const auto entry = _activators.find(activatorId); entry != _activators.end()) return entry->second;
  const auto masterObject = std::dynamic_pointer_cast<const ObjectData>(master());
  return masterObject ? masterObject->keptActivator(activatorId) : nullptr;
}

// A kept object of the same id and kind replaces this one in the same file: the file stays until the kept object is
// saved over it, so that a crash in between loses nothing, and the media files this one names go only with that save.
void ObjectData::deleteFiles(const TaggableData* keeping) {
  const auto* kept = dynamic_cast<const ObjectData*>(keeping);
  for (const auto& [activatorId, activator] : _activators) {
    if (activator) activator->deleteFiles(kept ? kept->keptActivator(activatorId).get() : nullptr);
  }
  const auto keptEntry = [kept](const QString& mediaId) {
    return kept ? kept->mediaContainer()->mediaEntry(mediaId) : nullptr;
  };
  // Set before any file is touched. A background write that finishes later then takes the path for
  // departed objects in settleReplacedFiles, instead of putting its files back into this
  // container.
  _hasLeftFile = true;
  const auto path = filePath();
  if (path && kept && kept->filePath() == path) {
    // Remembered for a background write still under way. The reference is weak, so it does not
    // keep the heir alive.
    _fileHeir =
        std::static_pointer_cast<ObjectData>(std::const_pointer_cast<ObservableObject>(kept->weak_from_this().lock()));
    auto files = _mediaContainer->takeReplacedFiles();
    for (const auto& [mediaId, entry] : _mediaContainer->mediaEntryTable()) {
      if (!entry) continue;
      // A null counterpart means that the entry goes for good; a server entry then first hands the
      // values its local copies show over to them.
      const auto departing = entry->departingFiles(keptEntry(mediaId).get());
      files.insert(files.end(), departing.begin(), departing.end());
    }
    // Nothing is deleted on this path: the kept object takes over the list and works it off after
    // its own save.
    kept->mediaContainer()->replaceFiles(std::move(files));
    return;
  }
  // The object's file first: a crash on the way must not leave it naming a media file already gone.
  if (path) FileStore::remove(*path);
  for (const auto& [mediaId, entry] : _mediaContainer->mediaEntryTable()) {
    if (entry) entry->deleteFiles(keptEntry(mediaId).get());
  }
  // Files replaced since the last save are named by no entry any more, so the loop above does not
  // reach them.
  _mediaContainer->deleteUnusedFiles(_mediaContainer->takeReplacedFiles());
}

// The text must already be in lower case, because only the searched side is converted: "Tower"
// would not be found in "Old Tower", but "tower" is. An empty text matches every object.
bool ObjectData::matchesSearchText(const QString& text) const {
  return displayText(DisplayType::overview, std::nullopt).toLower().contains(text) || mentionsInRelatedObjects(text);
}

// Whether the description of an object that one of the related-object entries names holds the text.
bool ObjectData::mentionsInRelatedObjects(const QString& text) const {
  for (const auto& mediaId : _mediaContainer->mediaEntries(MediaEntryData::MediaType::relatedObj, true)) {
    const auto entry = _mediaContainer->mediaEntry(mediaId);
    const auto relatedId = entry ? entry->tagValue(MediaEntryData::relatedObjectIdKey) : std::nullopt;
    const auto related = relatedId ? findObjectInWorlds(*relatedId) : nullptr;
    // Only the description is read, not the related object's own relations, so objects that refer
    // to each other cannot cause an endless search.
    const auto description = related ? related->descriptionText(std::nullopt) : std::nullopt;
    if (description && description->toLower().contains(text)) return true;
  }
  return false;
}

ObjectData::Activators ObjectData::decodeActivators(const QJsonObject& json, const CodingContext& context) const {
  // The key is required even when there are no activators, and encode accordingly writes an empty
  // table.
  if (!json.contains(activatorsKey)) throw DecodingError::keyNotFound(activatorsKey, {});
  const QJsonValue value = json.value(activatorsKey);
  if (!value.isObject()) throw DecodingError::typeMismatch(QStringLiteral("Dictionary<String, Any>"), {activatorsKey});
  Activators activators;
  const QJsonObject entries = value.toObject();
  for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
    if (entry.value().isNull()) {
      // A null entry is kept, not dropped, and encode writes it back as null.
      activators[entry.key()] = nullptr;
      continue;
    }
    if (!entry.value().isObject())
      throw DecodingError::typeMismatch(QStringLiteral("Dictionary<String, Any>"), {activatorsKey, entry.key()});
    auto activator = makeActivator();
    activator->decode(entry.value().toObject(), context);
    // Key and stored id must agree, since lookups go by the key: an activator "a2" filed under
    // "a1" is logged and left out, while the rest of the object still loads.
    if (activator->activatorId() != entry.key()) {
      Log::print(QStringLiteral("Dropped activator ") + entry.key() + QStringLiteral(" carrying another id"));
      continue;
    }
    activators[entry.key()] = std::move(activator);
  }
  return activators;
}

// Older files nest the media under "recordings".
std::shared_ptr<MediaContainerData> ObjectData::decodeMediaContainer(const QJsonObject& json,
                                                                     const CodingContext& context) const {
  auto container = makeMediaContainer();
  try {
    container->decode(json, context);
  } catch (const DecodingError&) {
    const QJsonValue recordings = json.value(QStringLiteral("recordings"));
    // Without the nested form the first error is passed on, as it describes the actual content. If
    // the nested form fails too, its own error is thrown.
    if (!recordings.isObject()) throw;
    container->decode(recordings.toObject(), context);
  }
  return container;
}

void ObjectData::decode(const QJsonObject& json, const CodingContext& context) {
  // The steps that can throw come before the assignments, so an error leaves the id, the
  // activators and the media container as they were.
  QString objectId = JsonDecoding::requiredString(json, QStringLiteral("objectId"), {});
  Activators activators = decodeActivators(json, context);
  auto container = decodeMediaContainer(json, context);
  TaggableData::decode(json, context);
  _objectId = std::move(objectId);
  _activators = std::move(activators);
  _mediaContainer = std::move(container);
  // The content may now differ from the file. loadFromFile, which knows that it does not, sets the
  // flag again afterwards.
  setSyncWithFile(false);
  _avatarImage.reset();
  _avatarImageFileId.reset();
  linkChildren();
}

void ObjectData::encode(QJsonObject& json, const CodingContext& context) const {
  TaggableData::encode(json, context);
  json.insert(QStringLiteral("objectId"), _objectId);
  QJsonObject activators;
  for (const auto& [activatorId, activator] : _activators) {
    QJsonObject activatorJson;
    if (activator) activator->encode(activatorJson, context);
    activators.insert(activatorId, activator ? QJsonValue(activatorJson) : QJsonValue());
  }
  json.insert(activatorsKey, activators);
  // The container writes its keys directly into the object's JSON, on the level where
  // decodeMediaContainer looks first.
  _mediaContainer->encode(json, context);
}

// Finds the child by address, not by id, and is the counterpart of child(), which turns the same
// component back into the pointer. A change to the prefix or the container id has to suit both.
std::optional<QString> ObjectData::childPathComponents(const HierarchicalObject& child) const {
  if (&child == _mediaContainer.get()) return _mediaContainerId;
  for (const auto& [activatorId, activator] : _activators) {
    if (activator.get() == &child) return _activatorIdPrefix + activatorId;
  }
  return std::nullopt;
}

std::shared_ptr<HierarchicalObject> ObjectData::child(const QString& pathComponent) const {
  if (pathComponent == _mediaContainerId) return _mediaContainer;
  if (!pathComponent.startsWith(_activatorIdPrefix)) return nullptr;
  const auto entry = _activators.find(pathComponent.mid(_activatorIdPrefix.size()));
  return entry != _activators.end() ? entry->second : nullptr;
}

void ObjectData::markChanged(bool fromChild, bool isUserAction) {
  HierarchicalObject::markChanged(fromChild, isUserAction);
  // Other changes are announced through the base class but do not cause the file to be written.
  if (isUserAction) setSyncWithFile(false);
}

// Depends on the id alone. Since decode can replace the id, an object must not be decoded while a
// hashed container holds it.
size_t qHash(const ObjectData& object, size_t seed) { return qHash(object.objectId(), seed); }
