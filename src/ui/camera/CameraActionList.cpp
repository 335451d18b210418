/*
 * Turns the selected object, the ids of the last played speaks and the earlier selections into
 * actions handed one by one to a callback. Each run walks a fixed series of steps that share the
 * object, its media container and a set of object ids already used. The order of the steps
 * therefore decides both the order of the actions and the role under which an object related in
 * several ways appears. The badge counts and the universal button run the same enumeration with
 * callbacks of their own, so they follow the same rules as the list. Names and images come from
 * one table indexed by role.
 */
#include "ui/camera/CameraActionList.h"

#include "core/AppUtilities.h"
#include "core/Localization.h"
#include "model/MediaContainerData.h"
#include "model/ObjectData.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "playback/MainPreviewManager.h"
#include "settings/SettingsManager.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>

namespace {

using ActionRole = CameraActionList::ActionRole;
using ActionInfo = CameraActionList::ActionInfo;
using MediaType = MediaEntryData::MediaType;

// A null image pointer means that the role has no such image; imageName() turns it into nullopt.
struct RoleRow {
  ActionRole role;
  const char* name;
  const char* listImage;
  const char* universalImage;
};

// The rows must stand in the order of the ActionRole enumerators, because roleRow() uses the
// enumerator's value as the index: leaveSpot has the value 15 and reads the sixteenth row. A role
// added in the header needs its row at the same position here and a larger array size.
constexpr std::array<RoleRow, 16> roleRows{{
    {ActionRole::playMainSpeek, "playMainSpeek", "play_icon", nullptr},
    {ActionRole::linkGeneral, "linkGeneral", nullptr, nullptr},
    {ActionRole::linkWikipedia, "linkWikipedia", "link_icon", "GoToWiki"},
    {ActionRole::linkVideo, "linkVideo", "link_icon", "GoToVideo"},
    {ActionRole::linkHomepage, "linkHomepage", "link_icon", "GoToWww"},
    {ActionRole::linkSocialProfile, "linkSocialProfile", "link_icon", "GoToSocial"},
    {ActionRole::linkImage, "linkImage", "link_icon", "GoToImage"},
    {ActionRole::goToHistory, "goToHistory", "history_icon", nullptr},
    {ActionRole::goToParent, "goToParent", "goToParent", "goToParent"},
    {ActionRole::goToChild, "goToChild", nullptr, nullptr},
    {ActionRole::goToAuthor, "goToAuthor", "author_icon", "author_icon"},
    {ActionRole::goToStyle, "goToStyle", nullptr, nullptr},
    {ActionRole::goToGeneral, "goToGeneral", nullptr, nullptr},
    {ActionRole::goToLector, "goToLector", "lector_icon", "lector_icon"},
    {ActionRole::goToSpot, "goToSpot", "antenna_icon", nullptr},
    {ActionRole::leaveSpot, "leaveSpot", "LeaveSpot", "LeaveSpot"},
}};

const RoleRow& roleRow(ActionRole role) { return roleRows[static_cast<std::size_t>(role)]; }

std::optional<QString> imageName(const char* name) {
  return name ? std::optional<QString>(QString::fromLatin1(name)) : std::nullopt;
}

// Gives the text key of a sentence that wraps the title; nullopt makes relations() show the bare
// title, as it does for goToGeneral.
std::optional<QString> noteFormat(ActionRole role) {
  switch (role) {
    case ActionRole::goToLector: return QStringLiteral("lectorNoteFormat");
    case ActionRole::goToAuthor: return QStringLiteral("authorNoteFormat");
    case ActionRole::goToStyle: return QStringLiteral("styleNoteFormat");
    default: return std::nullopt;
  }
}

QString objectTitle(const ObjectData& object) {
  return object.displayText(TaggableData::DisplayType::publicDisplay, std::nullopt);
}

// Lists sort by code points so that the order is the same in every locale.
bool codePointsBefore(const QString& a, const QString& b) {
  // Composing first makes an accented letter compare equal whether it is stored as one code point
  // or as a letter with a combining accent. Comparing UTF-32 then keeps characters beyond U+FFFF
  // after all others, where UTF-16 surrogates would sort them before U+E000.
  const auto left = a.normalized(QString::NormalizationForm_C).toUcs4();
  const auto right = b.normalized(QString::NormalizationForm_C).toUcs4();
  return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
}

// A value shorter than an object id passes unchanged, and an absent one stays absent.
std::optional<QString> cutToObjectId(const std::optional<QString>& value) {
  return value ? std::optional<QString>(value->left(ObjectData::objectIdLength)) : std::nullopt;
}

// Null for an unknown object as well as for a disabled one, so the callers handle both with one
// check.
std::shared_ptr<ObjectData> enabledObject(const QString& objectId) {
  auto object = findObjectInWorlds(objectId);
  return object && object->isEnabled() ? object : nullptr;
}

struct LinkKind {
  ActionRole role;
  const char* defaultDescription;
};

// A missing type and a type without a case of its own both end as a general link. Wikipedia and
// lexicon links share one role, but webLinks() finds duplicates by key and not by role.
LinkKind linkKind(std::optional<MediaEntryData::WebLinkType> type) {
  using WebLinkType = MediaEntryData::WebLinkType;
  if (!type) return {ActionRole::linkGeneral, "generalUrlTitle"};
  switch (*type) {
    case WebLinkType::homepage: return {ActionRole::linkHomepage, "homepageUrlTitle"};
    case WebLinkType::wikipedia:
    case WebLinkType::lexicon: return {ActionRole::linkWikipedia, "objectPediaUrlTitle"};
    case WebLinkType::socialMedia: return {ActionRole::linkSocialProfile, "socialProfileUrlType"};
    case WebLinkType::video: return {ActionRole::linkVideo, "videoUrlType"};
    case WebLinkType::image: return {ActionRole::linkImage, "imageUrlType"};
    default: return {ActionRole::linkGeneral, "generalUrlTitle"};
  }
}

// One pass over the selected object and the screen's history; usedObjectIds keeps an object from
// showing up twice under different roles.
class Enumeration {
 public:
  // Both arguments are kept as references, so the list and the callback must outlive the run;
  // enumerateActions() creates and runs the object within one expression.
  Enumeration(const CameraActionList& list, const CameraActionList::ActionBody& body) : _list(list), _body(body) {}

  void run() {
    // Without a selection or a found object, _container stays null and the steps that read it are
    // skipped. History and leaving the spot need neither and run regardless.
    if (_list.selectedObjectInfo)
      _object = WorldLocalData::shared()->findOrCreateShownObject(_list.selectedObjectInfo->objectId);
    if (_object) {
      _container = _object->mediaContainer();
      // The object counts as used from the start, so that no relation, parent tag, lector or
      // history entry offers it to itself.
      _usedObjectIds.insert(_object->objectId());
      mainSpeaks();
      childrenOrSiblings();
      relations();
      parent();
      lector();
      webLinks();
    }
    // History runs after the object's own steps, so an object already listed as a child, relation,
    // parent or lector is not repeated as a recent one.
    history();
    leaveSpot();
  }

 private:
  QStringList orderedEntries(MediaType kind, const std::optional<QString>& parentId) const {
    // The local variable holds the filter for the length of the call, which gets only a raw
    // pointer.
    const auto filter = SettingsManager::shared()->playingFilter();
    return _container->orderedMediaEntries(kind, filter.get(), parentId, std::nullopt, true, std::nullopt);
  }

  // The entries of a kind attached to the last played main speak, then those of the object itself.
  std::vector<std::shared_ptr<MediaEntryData>> availableEntries(MediaType kind) const {
    std::vector<std::shared_ptr<MediaEntryData>> entries;
    std::vector<std::optional<QString>> parents;
    // The speak's entries go first because relations() and webLinks() keep the first entry for
    // each key: a link of the played speak thus takes the place of the object's own link with the
    // same key.
    if (_list.lastPlayedMainSpeekId) parents.push_back(_list.lastPlayedMainSpeekId);
    parents.push_back(std::nullopt);
    for (const auto& parentId : parents) {
      for (const auto& mediaId : orderedEntries(kind, parentId)) {
        auto entry = _container->mediaEntry(mediaId);
        if (entry && entry->isContentAvailable()) entries.push_back(std::move(entry));
      }
    }
    return entries;
  }

  void produce(ActionRole role, const QString& description, const QString& accText, const QString& id,
            std::optional<QString> activatorId = std::nullopt, std::optional<int> index = std::nullopt) {
    _body(ActionInfo{role, description, accText, id, std::move(activatorId), index});
  }

  void mainSpeaks() {
    const auto& languages = SettingsManager::shared()->languages();
    // Counts only the speaks that are offered: of three ids whose second has no available content,
    // the first gets index 0 and the third index 1.
    int index = 0;
    for (const auto& mediaId : orderedEntries(MediaType::speak, std::nullopt)) {
      const auto entry = _container->mediaEntry(mediaId);
      if (!entry || !entry->isContentAvailable()) continue;
      const auto language = _container->entryLanguage(mediaId);
      // The entry's own description wins, then the object's description in the entry's language,
      // then an empty text.
      const QString title =
          entry->descriptionText(std::nullopt).value_or(_object->descriptionText(language).value_or(QString()));
      QString description = title;
      // This text stays in place when the entry has no language or one that the settings do not
      // list; in the latter case the description still gets its flag.
      QString accText = homeViewText(QStringLiteral("playSpeakNoLangAccFormat")).arg(title);
      if (language) {
        description += QLatin1Char('\t') + languageFlagEmoji(*language);
        const auto known = std::ranges::find_if(languages, [&](const auto& info) { return info.id == *language; });
        // Passing both values to one arg call fills them in a single pass, so a title that happens
        // to contain a place marker is not filled with the language name.
        if (known != languages.end())
          accText = homeViewText(QStringLiteral("playSpeakWithLangAccFormat")).arg(title, known->displayName());
      }
      produce(ActionRole::playMainSpeek, description, accText, mediaId, std::nullopt, index++);
    }
  }

  // Gathers both groups in a single pass over the worlds and lists the siblings only when there is
  // no child at all.
  void childrenOrSiblings() {
    const auto filter = SettingsManager::shared()->playingFilter();
    const auto parentId = cutToObjectId(_object->tagValue(ObjectData::parentObjectIdTag));
    std::vector<std::pair<QString, QString>> children;
    std::vector<std::pair<QString, QString>> siblings;
    forEachObjectInWorlds(false, [&](const std::shared_ptr<ObjectData>& other) {
      // Only a score of zero or less drops an object; one without a score passes.
      const auto score = other->filterScore(*filter, true).score;
      if ((score && *score <= 0) || other->objectId() == _object->objectId() ||
          _usedObjectIds.contains(other->objectId()))
        return;
      const auto otherParent = cutToObjectId(other->tagValue(ObjectData::parentObjectIdTag));
      // The parentId check in the second branch matters: two absent parents compare equal, so
      // without it every object without a parent would be a sibling of every other one.
      if (otherParent == _object->objectId())
        children.emplace_back(other->objectId(), objectTitle(*other));
      else if (parentId && otherParent == parentId)
        siblings.emplace_back(other->objectId(), objectTitle(*other));
    });
    auto& listed = children.empty() ? siblings : children;
    // The stable sort leaves objects with equal titles in the order in which the worlds gave them.
    std::ranges::stable_sort(listed, codePointsBefore, &std::pair<QString, QString>::second);
    for (const auto& [objectId, title] : listed) {
      _usedObjectIds.insert(objectId);
      produce(ActionRole::goToChild, title, title, objectId);
    }
  }

  // Works in two rounds: the first keeps one entry per key, the second looks up the targets. A key
  // stays taken even if its target then proves disabled or already used, so a later entry with the
  // same key does not step in.
  void relations() {
    std::set<QString> seenKeys;
    std::vector<std::pair<QString, ActionRole>> pending;
    for (const auto& entry : availableEntries(MediaType::relatedObj)) {
      const auto target = entry->tagValue(MediaEntryData::relatedObjectIdKey);
      if (!target) continue;
      // An absent type reads as an empty text, which names no relation type.
      const auto type =
          MediaEntryData::relationTypeFromRawValue(entry->tagValue(MediaEntryData::relationTypeKey).value_or(QString()));
      auto role = ActionRole::goToGeneral;
      if (type == MediaEntryData::RelationType::author) role = ActionRole::goToAuthor;
      if (type == MediaEntryData::RelationType::style) role = ActionRole::goToStyle;
      auto key = entry->tagValue(MediaEntryData::relationKeyKey);
      // An entry without a key goes by its type, so of two author relations without keys only the
      // first is kept. An entry with neither a key nor a known type is dropped.
      if (!key && type) key = MediaEntryData::rawValue(*type);
      if (!key || !seenKeys.insert(*key).second) continue;
      pending.emplace_back(*target, role);
    }
    for (const auto& [target, role] : pending) {
      const auto object = enabledObject(target);
      if (!object || _usedObjectIds.contains(object->objectId())) continue;
      _usedObjectIds.insert(object->objectId());
      const auto title = objectTitle(*object);
      const auto format = noteFormat(role);
      const auto description = format ? homeViewText(*format).arg(title) : title;
      produce(role, description, description, target);
    }
  }

  void parent() {
    // Everywhere else a parent reference is matched by its first 36 characters; a longer value would
    // otherwise find no parent here and let the parent come back as a history entry.
    const auto value = cutToObjectId(_object->tagValue(ObjectData::parentObjectIdTag));
    // A parent that is already listed, for instance as the author, keeps that role and gets no
    // second action.
    if (!value || _usedObjectIds.contains(*value)) return;
    // Marked before the lookup, so a parent that proves disabled is settled and the later steps
    // skip its id.
    _usedObjectIds.insert(*value);
    const auto object = enabledObject(*value);
    if (!object) return;
    const auto title = objectTitle(*object);
    produce(ActionRole::goToParent, title, title, *value);
  }

  void lector() {
    // The sub speak takes precedence over the main speak. If it has no entry or names no lector,
    // the main speak is not tried instead.
    const auto mediaId = _list.lastPlayedSubSpeekId ? _list.lastPlayedSubSpeekId : _list.lastPlayedMainSpeekId;
    const auto entry = mediaId ? _container->mediaEntry(*mediaId) : nullptr;
    if (!entry) return;
    const auto value = entry->tagValue(MediaEntryData::lectorObjectIdKey);
    if (!value || _usedObjectIds.contains(*value)) return;
    _usedObjectIds.insert(*value);
    const auto object = enabledObject(*value);
    if (!object) return;
    const auto description = homeViewText(QStringLiteral("lectorNoteFormat")).arg(objectTitle(*object));
    produce(ActionRole::goToLector, description, description, *value);
  }

  void webLinks() {
    std::set<QString> seenKeys;
    for (const auto& entry : availableEntries(MediaType::webLink)) {
      const auto url = entry->tagValue(MediaEntryData::linkUrlKey);
      if (!url) continue;
      const auto typeText = entry->tagValue(MediaEntryData::linkTypeKey);
      const auto type = typeText ? MediaEntryData::webLinkTypeFromRawValue(*typeText) : std::nullopt;
      const auto kind = linkKind(type);
      // Links with neither a key nor a known type share one key, so only the first of them is
      // shown.
      const auto key = entry->tagValue(MediaEntryData::linkKeyKey)
                           .value_or(type ? MediaEntryData::rawValue(*type) : QString());
      if (!seenKeys.insert(key).second) continue;
      // The default descriptions are text keys; shown bare they would read as code to the visitor.
      const auto description =
          entry->descriptionText(std::nullopt).value_or(homeViewText(QString::fromLatin1(kind.defaultDescription)));
      // The accText names the kind of link, while the description may be the entry's own text.
      produce(kind.role, description, CameraActionList::localizedText(kind.role), *url);
    }
  }

  void history() {
    constexpr int maxHistoryActions = 3;
    int produced = 0;
    const auto& infos = _list.prevObjectInfos;
    // Walks from the newest selection back and counts only the actions produced, so skipped
    // entries use up no place. With A, B, C, D, E as history and D already listed as a child, the
    // result is E, C, B.
    for (auto info = infos.rbegin(); info != infos.rend() && produced < maxHistoryActions; ++info) {
      if (_usedObjectIds.contains(info->objectId)) continue;
      // An object selected several times appears once, with the activator of its latest selection.
      _usedObjectIds.insert(info->objectId);
      const auto object = enabledObject(info->objectId);
      if (!object) continue;
      const auto title = objectTitle(*object);
      produce(ActionRole::goToHistory, title, title, info->objectId, info->activatorId);
      ++produced;
    }
  }

  void leaveSpot() {
    const auto spot = MainPreviewManager::shared()->exclusiveSpotInfo();
    if (!spot) return;
    // The way out is offered even when the spot's object is unknown or disabled, only with a
    // general text. The used ids are not consulted, so the same object may also be listed under
    // another role.
    const auto object = enabledObject(spot->objectId);
    const auto description = object ? homeViewText(QStringLiteral("leaveSpotActionFormat")).arg(objectTitle(*object))
                                     : homeViewText(QStringLiteral("leaveUnknownSpotAction"));
    produce(ActionRole::leaveSpot, description, description, QString());
  }

  const CameraActionList& _list;
  const CameraActionList::ActionBody& _body;
  // Set by run() together with _container before any step that dereferences them.
  std::shared_ptr<ObjectData> _object;
  std::shared_ptr<MediaContainerData> _container;
  std::set<QString> _usedObjectIds;
};

}  // namespace

QString CameraActionList::rawValue(ActionRole role) { return QString::fromLatin1(roleRow(role).name); }

// The match is exact and case-sensitive; an unknown text gives nullopt.
std::optional<CameraActionList::ActionRole> CameraActionList::actionRoleFromRawValue(const QString& text) {
  for (const auto& row : roleRows)
    if (text == QLatin1String(row.name)) return row.role;
  return std::nullopt;
}

// The raw name doubles as the text key, so renaming a table entry also changes the text that is
// looked up.
QString CameraActionList::localizedText(ActionRole role) { return homeViewText(rawValue(role)); }

std::optional<QString> CameraActionList::listImageName(ActionRole role) { return imageName(roleRow(role).listImage); }

std::optional<QString> CameraActionList::universalImageName(ActionRole role) {
  return imageName(roleRow(role).universalImage);
}

bool CameraActionList::isGoToRole(ActionRole role) {
  switch (role) {
    case ActionRole::goToHistory:
    case ActionRole::goToParent:
    case ActionRole::goToChild:
    case ActionRole::goToAuthor:
    case ActionRole::goToStyle:
    case ActionRole::goToLector: return true;
    default: return false;
  }
}

// False for linkGeneral, which updateUniversalAction() therefore adds to its count by itself.
bool CameraActionList::isExternalLinkRole(ActionRole role) {
  switch (role) {
    case ActionRole::linkWikipedia:
    case ActionRole::linkHomepage:
    case ActionRole::linkVideo:
    case ActionRole::linkSocialProfile:
    case ActionRole::linkImage: return true;
    default: return false;
  }
}

void CameraActionList::enumerateActions(const ActionBody& body) const { Enumeration(*this, body).run(); }

// Two speaks, a parent and a homepage link give (2, 1), since links belong to neither badge.
std::pair<int, int> CameraActionList::countListActions() const {
  std::pair<int, int> counts{0, 0};
  enumerateActions([&](const ActionInfo& action) {
    if (action.role == ActionRole::playMainSpeek) ++counts.first;
    if (isGoToRole(action.role)) ++counts.second;
  });
  return counts;
}

int CameraActionList::updateUniversalAction(std::optional<ActionInfo>& universalAction) const {
  int links = 0;
  enumerateActions([&](const ActionInfo& action) {
    if (action.role == ActionRole::linkGeneral || isExternalLinkRole(action.role)) ++links;
    // Each match overwrites the one before, so with an author, a homepage link and a spot to
    // leave, leaving the spot wins. When nothing matches, universalAction keeps the value it came
    // with.
    if (universalImageName(action.role)) universalAction = action;
  });
  return links;
}
