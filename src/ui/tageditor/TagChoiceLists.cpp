/*
 * Builds the entry lists for the tag editor's list rows from the edited items and from shared
 * state such as settings, server groups and filtered objects. Each list starts with an entry
 * without a value, which clears the tag, except for languages when an item refuses that. The entry
 * type carries the verdict: enabled entries can be picked, disabled ones only lend their name to a
 * value already held, and comments are headings. Functions returning an optional give nothing when
 * the edited items do not fit the list.
 */
#include "ui/tageditor/TagChoiceLists.h"

#include "core/Localization.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectData.h"
#include "model/UserGroupData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "settings/FilteredObjectsManager.h"
#include "settings/SettingsManager.h"

#include <QSet>

#include <algorithm>

namespace {

using Entry = ListPickerTagModel::SelectionEntry;
using EntryType = Entry::EntryType;

// True for an empty list of items, as nobody refuses.
bool allAllow(const TagChoiceLists::Items& items, const QString& key, const std::optional<QString>& value) {
  return std::all_of(items.begin(), items.end(), [&](const auto& item) { return item->isTagValueAllowed(key, value); });
}

Entry mediaEntryChoice(const MediaEntryData& entry) {
  return {entry.mediaId(),
          entry.displayText(TaggableData::DisplayType::overview, std::nullopt),
          EntryType::enabled,
          {},
          std::nullopt};
}

// Null both for an item that is no media entry and for an entry without a container; callers treat
// the two alike.
std::shared_ptr<MediaContainerData> containerOf(const std::shared_ptr<TaggableData>& item) {
  const auto entry = std::dynamic_pointer_cast<MediaEntryData>(item);
  return entry ? entry->container() : nullptr;
}

}  // namespace

Entry TagChoiceLists::undefinedEntry() {
  return {std::nullopt,
          localizedString(QStringLiteral("undefined"), QStringLiteral("Localizable")),
          EntryType::enabled,
          {},
          std::nullopt};
}

TagChoiceLists::Entries TagChoiceLists::enumeration(const QStringList& values) {
  Entries entries{undefinedEntry()};
  // Each raw value is both the text stored and the key of its localized name.
  for (const QString& value : values)
    entries.push_back({value, localizedString(value, QStringLiteral("TaggableData")), EntryType::enabled, {}, {}});
  return entries;
}

TagChoiceLists::Entries TagChoiceLists::objectClasses() {
  QStringList names;
  for (const auto objectClass : ObjectData::objectClassList()) names.append(ObjectData::rawValue(objectClass));
  return enumeration(names);
}

// Offers the user's own groups as choices and adds other server groups as disabled entries, so
// that an item's present group can be named even where the user could not choose it.
TagChoiceLists::Entries TagChoiceLists::groups(const Items& items) {
  const QString key = ObjectData::userGroupIdTag;
  // Each item is asked about the group it holds now. A single refusal disables every entry, even
  // groups that all the items would accept.
  const bool currentAllowed = std::all_of(
      items.begin(), items.end(), [&](const auto& item) { return item->isTagValueAllowed(key, item->tagValue(key)); });
  const bool noneAllowed = allAllow(items, key, std::nullopt);
  Entries entries{undefinedEntry()};
  // Disabled rather than left out, so that items without a group still show the undefined text.
  entries.front().entryType = currentAllowed && noneAllowed ? EntryType::enabled : EntryType::disabled;

  const auto user = SettingsManager::shared()->userData();
  const auto knownGroups = WorldServerData::shared()->groups();
  for (const QString& groupId : user->groupIds()) {
    if (groupId == UserGroupData::noGroupId) continue;
    const auto group = (*knownGroups)[groupId];
    const auto description = group ? group->tagValue(TaggableData::descriptionKey) : std::nullopt;
    const bool allowed = currentAllowed && allAllow(items, key, groupId);
    // A group that is not known, or has no description, appears under its id.
    entries.push_back(
        {groupId, description.value_or(groupId), allowed ? EntryType::enabled : EntryType::disabled, {}, std::nullopt});
  }
  knownGroups->forEach([&](const std::shared_ptr<UserGroupServerData>& group) {
    if (user->groupRights().count(group->groupId())) return;
    entries.push_back({group->groupId(), group->nameAndAccessText(), EntryType::disabled, {}, std::nullopt});
  });
  return entries;
}

// Items that are not objects are passed over, so the result can be shorter than the items, or
// empty.
QStringList TagChoiceLists::editedObjectIds(const Items& items) {
  QStringList ids;
  for (const auto& item : items) {
    if (const auto object = std::dynamic_pointer_cast<ObjectData>(item)) ids.append(object->objectId());
  }
  return ids;
}

Entry TagChoiceLists::objectEntry(const ObjectData& object) {
  // An object not found in the local world data can be named but not picked.
  const bool held = WorldLocalData::shared()->findObject(object.objectId()) != nullptr;
  return {object.objectId(),
          object.displayText(TaggableData::DisplayType::overview, std::nullopt),
          held ? EntryType::enabled : EntryType::disabled,
          {},
          std::nullopt};
}

// Like the undefined entry, a heading has no tag value; only its type tells the two apart, so code
// that matches values has to check the type.
Entry TagChoiceLists::heading(const QString& key) {
  return {std::nullopt, localizedString(key, QStringLiteral("DataEditor")), EntryType::comment, {}, std::nullopt};
}

// Lists possible parents with suggestions ahead of the rest. Two suggestions and three others give
// eight entries: undefined, a heading, the two, a second heading and the three. Without
// suggestions there are no headings, and the same three others give four entries.
TagChoiceLists::Entries TagChoiceLists::parentObjects(const Items& items, const std::shared_ptr<FilterData>& filter) {
  const QStringList ids = editedObjectIds(items);
  const QSet<QString> editedIds(ids.begin(), ids.end());
  QSet<QString> editedGroups;
  for (const auto& item : items) {
    if (std::dynamic_pointer_cast<ObjectData>(item)) {
      if (const auto group = item->userGroupId()) editedGroups.insert(*group);
    }
  }
  Entries suggestions;
  Entries rest;
  for (const auto& candidate : FilteredObjectsManager::shared()->filteredObjects(filter, false, editedIds)) {
    // An edited object can't become its own parent.
    if (editedIds.contains(candidate->objectId())) continue;
    Entry entry = objectEntry(*candidate);
    // A candidate below an edited object would close a loop: if B lies under A, making B the
    // parent of A would leave each above the other.
    const bool usable = entry.entryType == EntryType::enabled && !candidate->hasAncestor(editedIds);
    // A suggestion must be usable, share its group with at least one edited object and be of a
    // container class.
    const bool suggested = usable && editedGroups.contains(candidate->userGroupId().value_or(QString())) &&
                           ObjectData::isContainerClass(candidate->objectClass());
    if (suggested) {
      suggestions.push_back(std::move(entry));
      continue;
    }
    // Unusable candidates stay in the list as disabled entries, so a parent the items already have
    // can still be named.
    entry.entryType = usable ? EntryType::enabled : EntryType::disabled;
    rest.push_back(std::move(entry));
  }
  Entries entries{undefinedEntry()};
  if (!suggestions.empty()) {
    entries.push_back(heading(QStringLiteral("suggestedObjects")));
    entries.insert(entries.end(), suggestions.begin(), suggestions.end());
    // The second heading only serves to set the rest apart from suggestions, so it needs both
    // parts to be present.
    if (!rest.empty()) entries.push_back(heading(QStringLiteral("anotherObjects")));
  }
  entries.insert(entries.end(), rest.begin(), rest.end());
  return entries;
}

// Unlike parentObjects, this keeps the order of the filtered objects and does not check ancestors,
// since it forms no suggestions and rules out no loops.
TagChoiceLists::Entries TagChoiceLists::objects(const Items& items, const std::shared_ptr<FilterData>& filter) {
  const QStringList ids = editedObjectIds(items);
  const QSet<QString> editedIds(ids.begin(), ids.end());
  Entries entries{undefinedEntry()};
  for (const auto& object : FilteredObjectsManager::shared()->filteredObjects(filter, false, editedIds)) {
    if (!editedIds.contains(object->objectId())) entries.push_back(objectEntry(*object));
  }
  return entries;
}

// Makes just the entries that name the values the items hold now, looking each up singly instead
// of walking all filtered objects. That is enough for a row whose full list is made when it opens.
TagChoiceLists::Entries TagChoiceLists::namedObjects(const Items& items, const QString& key,
                                                     const std::shared_ptr<FilterData>& filter) {
  const QStringList ids = editedObjectIds(items);
  // Starts with the edited ids and grows with each value met, so a shared value is looked up once:
  // items holding "p", "p" and "q" lead to two lookups.
  QSet<QString> skipped(ids.begin(), ids.end());
  Entries entries{undefinedEntry()};
  for (const auto& item : items) {
    const auto value = item->tagValue(key);
    if (!value || skipped.contains(*value)) continue;
    skipped.insert(*value);
    // A value whose object is not found gets no entry, and the row then falls back to its unknown
    // text.
    if (const auto object = FilteredObjectsManager::shared()->filteredObject(filter, false, *value))
      entries.push_back(objectEntry(*object));
  }
  return entries;
}

TagChoiceLists::Entries TagChoiceLists::lectorVisibility() {
  using Visibility = MediaEntryData::VisibityType;
  // Invisible is expressed by having no value, so only the other two settings carry a raw text.
  Entries entries{{std::nullopt, MediaEntryData::localizedText(Visibility::invisible), EntryType::enabled, {}, {}}};
  for (const auto visibility : {Visibility::showMin, Visibility::showAll}) {
    entries.push_back({MediaEntryData::rawValue(visibility),
                       MediaEntryData::localizedText(visibility),
                       EntryType::enabled,
                       {},
                       std::nullopt});
  }
  return entries;
}

TagChoiceLists::Entries TagChoiceLists::languages(const Items& items) {
  Entries entries;
  // Left out rather than disabled when an item refuses it, so an absent language has no entry to
  // name it.
  if (allAllow(items, TaggableData::languageKey, std::nullopt)) entries.push_back(undefinedEntry());
  // The display name serves as the spoken text, in place of the shown text with its flag.
  for (const auto& language : SettingsManager::shared()->languages())
    entries.push_back({language.id, language.flagAndName(), EntryType::enabled, {}, language.displayName()});
  return entries;
}

// Offers the other entries beside a single edited media entry; several items, or one without a
// container, give no list at all.
std::optional<TagChoiceLists::Entries> TagChoiceLists::neighbouringTexts(const Items& items) {
  if (items.size() != 1) return std::nullopt;
  const auto edited = std::dynamic_pointer_cast<MediaEntryData>(items.front());
  const auto container = containerOf(items.front());
  if (!edited || !container) return std::nullopt;
  Entries entries;
  for (const QString& mediaId : container->mediaEntries(std::nullopt, false)) {
    const auto entry = container->mediaEntry(mediaId);
    if (!entry || entry->mediaId() == edited->mediaId()) continue;
    // Two absent parents compare equal, so entries without a parent soundtrack count as neighbours
    // of each other.
    if (entry->parentSoundtrackId() == edited->parentSoundtrackId()) entries.push_back(mediaEntryChoice(*entry));
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.displayName < b.displayName; });
  // Inserted after sorting, so that it stays first whatever its localized name is.
  entries.insert(entries.begin(), undefinedEntry());
  return entries;
}

std::optional<TagChoiceLists::Entries> TagChoiceLists::pictures(const Items& items) {
  if (items.empty()) return std::nullopt;
  const auto container = containerOf(items.front());
  for (const auto& item : items) {
    const auto other = containerOf(item);
    // Past this loop every item is known to be a media entry of an equal container, which the
    // static cast below depends on.
    if (!container || !other || !(*other == *container)) return std::nullopt;
  }
  const auto soundtrackKey = [](const std::shared_ptr<TaggableData>& item) {
    const auto entry = std::static_pointer_cast<MediaEntryData>(item);
    // An entry without a parent soundtrack stands for itself: an entry with id "s" and another
    // whose parent is "s" both give "s" and so agree.
    return entry->parentSoundtrackId().value_or(entry->mediaId());
  };
  std::optional<QString> commonKey = soundtrackKey(items.front());
  for (const auto& item : items) {
    // A single deviating item is enough to drop the common key.
    if (soundtrackKey(item) == *commonKey) continue;
    commonKey.reset();
    break;
  }
  Entries entries{undefinedEntry()};
  const auto append = [&](const std::optional<QString>& parentId) {
    const auto ids = container->orderedMediaEntries(MediaEntryData::MediaType::avatar, nullptr, parentId, std::nullopt,
                                                    std::nullopt, std::nullopt);
    for (const QString& mediaId : ids) {
      if (const auto entry = container->mediaEntry(mediaId)) entries.push_back(mediaEntryChoice(*entry));
    }
  };
  append(std::nullopt);
  // Pictures under a soundtrack are added only when all the items agree on it; otherwise the list
  // ends with those from the first call.
  if (commonKey) append(commonKey);
  return entries;
}
