/*
 * Keeps an item's text tags, creation time and rank, and answers reads by falling back from the
 * own value to the master and, for tags, to a default. Writes through setTagValue store only what
 * differs from that fallback and report through tagDidChange, whereas decoding, copying and the
 * "setTags" command write the map directly. Display texts, filter rating and user rights are all
 * built on these lookups, so a change to the fallback order reaches all three. Subclasses adapt
 * the behaviour through the virtual hooks, whose versions here are mostly neutral.
 */
#include "model/TaggableData.h"

#include "core/AppUtilities.h"
#include "core/DecodingError.h"
#include "core/JsonDecoding.h"
#include "core/Localization.h"
#include "core/ReferenceDate.h"
#include "model/CodableTextMessage.h"
#include "model/FilterData.h"
#include "model/LocationArea.h"
#include "model/ServerChangeReceiverProtocol.h"
#include "model/ServerDataDecoding.h"
#include "model/UserData.h"
#include "model/UserServerData.h"
#include "model/UserSettingsDelegate.h"
#include "platform/app/Log.h"

#include <QJsonValue>
#include <QLocale>

namespace {

// Indexed by the enum's numeric value, so the order must match TargetType: ios is 1 and yields the
// second text.
const std::array<QString, 5> targetTypeTexts{"web", "ios", "android", "appleCar", "androidAuto"};

// Must stay in the order of StandardCTFlag, since both directions of the conversion use the
// position.
const std::array<QString, 15> standardCTFlagTexts{
    "forChildren", "forTeens",     "forAdults", "forSeniors", "fun",          "inappropriate", "professional",
    "amateurish",  "scientifical", "religious", "rightWing",  "leftist",      "forVImpaired",  "nonVImpaired",
    "paidContent"};

// The position of the matching text becomes the enum value. The comparison is case-sensitive, and
// an unknown text gives no value instead of an error.
template <class Enum, size_t N>
std::optional<Enum> enumFromText(const std::array<QString, N>& texts, const QString& text) {
  for (size_t index = 0; index < N; ++index) {
    if (texts[index] == text) return static_cast<Enum>(index);
  }
  return std::nullopt;
}

// A null becomes an entry without value, which is not the same as a missing key: it hides the
// master's value. Any other non-text value, such as a number, fails the whole map, with the tag's
// key added to the path in the error.
TaggableData::Tags decodeTags(const QJsonValue& value, const QStringList& codingPath) {
  if (!value.isObject()) throw DecodingError::typeMismatch(QStringLiteral("Dictionary<String, Any>"), codingPath);
  TaggableData::Tags tags;
  const QJsonObject tagObject = value.toObject();
  for (auto entry = tagObject.begin(); entry != tagObject.end(); ++entry) {
    if (entry.value().isString())
      tags[entry.key()] = entry.value().toString();
    else if (entry.value().isNull())
      tags[entry.key()] = std::nullopt;
    else
      throw DecodingError::typeMismatch(QStringLiteral("String"), codingPath + QStringList{entry.key()});
  }
  return tags;
}

}  // namespace

// Every right on an item the user created, except the roles that only the server grants.
class TaggableData::MyObjectRights : public AccessRightsProtocol {
 public:
  bool hasRight(AccessRight right) const override {
    return right != AccessRight::cooperative && right != AccessRight::superAdmin && right != AccessRight::developer;
  }
};

// Any of the listed scopes holding the right is enough.
class TaggableData::CombinedRights : public AccessRightsProtocol {
 public:
  explicit CombinedRights(std::vector<std::shared_ptr<const AccessRightsProtocol>> rights)
      : _rights(std::move(rights)) {}

  // An empty list grants nothing. The pointers are used unchecked, so each one must be set.
  bool hasRight(AccessRight right) const override {
    return std::any_of(_rights.begin(), _rights.end(), [right](const auto& rights) { return rights->hasRight(right); });
  }

 private:
  std::vector<std::shared_ptr<const AccessRightsProtocol>> _rights;
};

QString TaggableData::rawValue(TargetType type) { return targetTypeTexts[static_cast<size_t>(type)]; }

std::optional<TaggableData::TargetType> TaggableData::targetTypeFromRawValue(const QString& text) {
  return enumFromText<TargetType>(targetTypeTexts, text);
}

QString TaggableData::localizedText(TargetType type) {
  return localizedString(rawValue(type), QStringLiteral("TaggableData"));
}

QString TaggableData::rawValue(StandardCTFlag flag) { return standardCTFlagTexts[static_cast<size_t>(flag)]; }

std::optional<TaggableData::StandardCTFlag> TaggableData::standardCTFlagFromRawValue(const QString& text) {
  return enumFromText<StandardCTFlag>(standardCTFlagTexts, text);
}

QString TaggableData::localizedText(StandardCTFlag flag) {
  return localizedString(rawValue(flag), QStringLiteral("Filter"));
}

const std::vector<TaggableData::StandardCTFlag>& TaggableData::standardCTFlags() {
  static const std::vector<StandardCTFlag> flags = [] {
    std::vector<StandardCTFlag> offered;
    // Stops before paidContent, which must therefore remain the last enumerator; a flag added
    // after it would not be offered.
    for (int index = 0; index < static_cast<int>(StandardCTFlag::paidContent); ++index)
      offered.push_back(static_cast<StandardCTFlag>(index));
    return offered;
  }();
  return flags;
}

const std::map<QString, QString>& TaggableData::standardCTFlagDescriptions() {
  // Built on the first call and kept, so the localised texts stay as they were at that moment.
  static const std::map<QString, QString> descriptions = [] {
    std::map<QString, QString> texts;
    for (const auto flag : standardCTFlags()) texts[rawValue(flag)] = localizedText(flag);
    return texts;
  }();
  return descriptions;
}

std::shared_ptr<const TaggableData> TaggableData::taggableMaster() const {
  return std::dynamic_pointer_cast<const TaggableData>(master());
}

// Looks one level up only and does not go on to the master's own master. A missing entry and one
// without value give the same result, so callers go on to their next fallback in both cases.
std::optional<QString> TaggableData::masterOwnTagValue(const QString& key) const {
  const auto taggable = taggableMaster();
  if (!taggable) return std::nullopt;
  const auto entry = taggable->_tags.find(key);
  return entry != taggable->_tags.end() ? entry->second : std::nullopt;
}

// Only the exact text "false" disables an item; a missing tag or any other text leaves it enabled.
bool TaggableData::isEnabled() const { return tagValue(isEnabledKey) != falseValue; }

// Unlike a tag, the time is searched along the whole chain of masters, since the call repeats
// itself on each taggable master until one has a time.
std::optional<QDateTime> TaggableData::creationTime() const {
  if (_creationTime) return _creationTime;
  const auto taggable = taggableMaster();
  return taggable ? taggable->creationTime() : std::nullopt;
}

std::optional<double> TaggableData::contentRank() const {
  if (_contentRank) return _contentRank;
  const auto taggable = taggableMaster();
  return taggable ? taggable->contentRank() : std::nullopt;
}

// An own entry ends the search even without value. If the master holds "de" and the own entry is
// empty, the result is the default and not "de".
std::optional<QString> TaggableData::tagValue(const QString& key) const {
  const auto own = _tags.find(key);
  if (own != _tags.end()) return own->second ? own->second : defaultTagValue(key);
  if (auto inherited = masterOwnTagValue(key)) return inherited;
  return defaultTagValue(key);
}

// Keeps the own map down to real differences. With "de" on the master, setting "de" removes the
// own entry, setting "fr" stores it, and setting no value stores an empty entry that hides "de".
// If neither master nor default supplies anything, setting no value removes the entry instead.
void TaggableData::setTagValue(const QString& key, const std::optional<QString>& value) {
  auto inherited = masterOwnTagValue(key);
  if (!inherited) inherited = defaultTagValue(key);
  const auto own = _tags.find(key);
  if (optionalTextsEqual(value, inherited)) {
    if (own == _tags.end()) return;
    _tags.erase(own);
    tagDidChange(key);
    return;
  }
  // Storing the same value again must not report a change.
  if (own != _tags.end() && optionalTextsEqual(own->second, value)) return;
  _tags[key] = value;
  tagDidChange(key);
}

bool TaggableData::isTagValueAllowed(const QString& /*key*/, const std::optional<QString>& /*value*/) const {
  return true;
}

// An override affects reading and writing alike: tagValue returns the default last, and
// setTagValue does not store a value equal to it when the master has none.
std::optional<QString> TaggableData::defaultTagValue(const QString& /*key*/) const { return std::nullopt; }

std::optional<LocationArea> TaggableData::locationArea(const QString& key) const {
  const auto text = tagValue(key);
  return text ? LocationArea::fromTagText(*text) : std::nullopt;
}

std::optional<QString> TaggableData::descriptionText(const std::optional<QString>& /*languageId*/) const {
  return tagValue(descriptionKey);
}

// The flag is left out for sorting so that items are ordered by their text and not by their
// language. An item without a description is shown by its creation time.
QString TaggableData::displayText(DisplayType type, const std::optional<QString>& languageId) const {
  QString text;
  if (const auto description = descriptionText(languageId)) {
    text = *description;
  } else {
    text = creationTimeText();
  }
  if (type != DisplayType::sorting) {
    if (const auto language = tagValue(languageKey)) text = languageFlagEmoji(*language) + ' ' + text;
  }
  return text;
}

QString TaggableData::creationTimeText() const {
  const auto time = creationTime();
  return time ? QLocale().toString(time->toLocalTime(), QStringLiteral("d MMM yyyy, HH:mm:ss")) : QString();
}

std::optional<QString> TaggableData::firstLanguageTagValue(const QString& prefix, const QStringList& languageIds) const {
  for (const auto& id : languageIds) {
    const QString key = prefix + id;
    if (const auto own = _tags.find(key); own != _tags.end()) {
      if (own->second) return own->second;
      // Moves on without asking the master, whose text for this language stays hidden. Defaults
      // are not consulted here, unlike in tagValue.
      continue;
    }
    if (auto inherited = masterOwnTagValue(key)) return inherited;
  }
  return std::nullopt;
}

QStringList TaggableData::contextTexts(const std::optional<QString>& /*languageId*/, int /*count*/) const {
  return {};
}

QStringList TaggableData::displayTexts(const std::optional<QString>& languageId, int count) const {
  if (count < 1) return {};
  const auto description = descriptionText(languageId);
  if (!description) return contextTexts(languageId, count);
  if (count == 1) return {*description};
  // One line is reserved for the description. With a count of 3, description A and context lines B
  // and C give A, B, C; if the context already starts with A, it is not repeated.
  QStringList lines = contextTexts(languageId, count - 1);
  if (lines.isEmpty() || lines.first() != *description) lines.prepend(*description);
  return lines;
}

bool TaggableData::supportsTag(const QString& /*key*/) const { return false; }

// Copies nothing unless a subclass accepts keys in supportsTag. Entries without value are copied
// too, own tags missing from the other item stay, and no change is reported, so the caller has to
// do that where it matters.
void TaggableData::copyTags(const TaggableData& other) {
  for (const auto& [key, value] : other._tags) {
    if (supportsTag(key)) _tags[key] = value;
  }
}

void TaggableData::deleteFiles(const TaggableData* /*keeping*/) {}

// Called by setTagValue after the map has changed, so an override already sees the new value. An
// override that does not call this version must report the change itself.
void TaggableData::tagDidChange(const QString& /*key*/) { markChanged(false, true); }

bool TaggableData::matchesSearchText(const QString& text) const {
  const auto description = descriptionText(std::nullopt);
  // Both sides are in lower case by now, so the case-sensitive search in effect ignores case.
  return description && description->toLower().contains(text, Qt::CaseSensitive);
}

FilterConformity TaggableData::filterScore(const FilterData& filter, bool /*withSubitems*/) const {
  return matchesCommonFilterCriteria(filter);
}

// Every criterion that is set must be met, and the first miss ends the rating. The second number
// counts the criteria met: an enabled item that also matches a search text gives 1.0 and 2.
FilterConformity TaggableData::matchesCommonFilterCriteria(const FilterData& filter) const {
  qint64 filled = 0;
  if (filter.enabledOnly()) {
    if (!isEnabled()) return FilterConformity::noMatch;
    filled = 1;
  }
  if (filter.isFilterSet(FilterData::FilterType::targetType)) {
    const auto types = filter.targetTypes();
    // One matching client type is enough. A type counts as offered unless its tag is exactly
    // "false", so an item without such tags is offered everywhere.
    const bool offered = std::any_of(types.begin(), types.end(), [this](const QString& type) {
      return tagValue(targetTypePrefixKey + type) != falseValue;
    });
    if (!offered) return FilterConformity::noMatch;
    ++filled;
  }
  // An empty search text is a cleared search box, not a search for nothing.
  const auto& search = filter.searchText();
  if (filter.isFilterSet(FilterData::FilterType::search) && search && !search->isEmpty()) {
    if (!matchesSearchText(search->toLower())) return FilterConformity::noMatch;
    ++filled;
  }
  return FilterConformity{1.0, filled};
}

// A media entry's owner is the object above its container.
bool TaggableData::holdsAnotherUsersWork() const {
  // Steps over parents that are not tagged items and asks the nearest one that is. That call is
  // virtual, so a subclass that knows about unpublished work answers for everything below it;
  // without one the walk ends in false.
  for (auto item = parent(); item; item = item->parent()) {
    if (const auto owner = std::dynamic_pointer_cast<const TaggableData>(item)) return owner->holdsAnotherUsersWork();
  }
  return false;
}

std::shared_ptr<const AccessRightsProtocol> TaggableData::currentUserRights() const {
  // Must come before the creator test, otherwise the creator would keep full rights while another
  // user's work is pending.
  if (holdsAnotherUsersWork()) return std::make_shared<NoRights>();
  const auto user = UserSettingsDelegate::registered()->userData();
  // An item counts as the user's own only when both the signed-in user and the creator are known.
  const auto creator = tagValue(creatorIdKey);
  if (user->userId() && !user->userId()->isEmpty() && creator == user->userId())
    return std::make_shared<MyObjectRights>();

  const QString group = tagValue(QStringLiteral("UserGroupId")).value_or(QString());
  std::shared_ptr<const AccessRightsProtocol> groupRights;
  const auto& allGroupRights = user->groupRights();
  if (const auto entry = allGroupRights.find(group); entry != allGroupRights.end())
    groupRights = std::make_shared<UserData::RightData>(entry->second);

  // The parent's rights are worked out by the same rules up the hierarchy, so the creator of a
  // parent also has rights on the items below it. Group rights can only add to them: a right
  // missing in the group is still granted if the parent has it.
  if (const auto parentRights = std::dynamic_pointer_cast<const CurrentUserRightsProtocol>(parent())) {
    if (!groupRights) return parentRights->currentUserRights();
    return std::make_shared<CombinedRights>(
        std::vector<std::shared_ptr<const AccessRightsProtocol>>{groupRights, parentRights->currentUserRights()});
  }
  if (groupRights) return groupRights;
  return std::make_shared<NoRights>();
}

void TaggableData::decode(const QJsonObject& json, const CodingContext& context) {
  // Everything is read before anything is stored, so that a damaged form leaves the item as it was.
  std::optional<QDateTime> creationTime;
  const QString creationTimeKey = QStringLiteral("creationTime");
  // The key is required but may be null, which means that the item has no time of its own. This
  // differs from the rank, whose key may be missing.
  if (!json.contains(creationTimeKey)) throw DecodingError::keyNotFound(creationTimeKey, {});
  const QJsonValue creation = json.value(creationTimeKey);
  if (creation.isDouble())
    creationTime = JsonDecoding::dateFromReferenceSeconds(creation.toDouble(), {creationTimeKey});
  else if (!creation.isNull())
    throw DecodingError::typeMismatch(QStringLiteral("Double"), {creationTimeKey});

  // A rank that cannot be read is dropped rather than failing the whole item.
  std::optional<double> rank;
  const QString rankKey = QStringLiteral("rank");
  if (const QJsonValue rankValue = json.value(rankKey); rankValue.isDouble())
    rank = rankValue.toDouble();
  else if (!rankValue.isUndefined() && !rankValue.isNull())
    context.noteLeftOut({rankKey}, QStringLiteral("Expected to decode Double."));

  const QString tagsKey = QStringLiteral("tags");
  if (!json.contains(tagsKey)) throw DecodingError::keyNotFound(tagsKey, {});
  Tags tags = decodeTags(json.value(tagsKey), {tagsKey});

  // Replaces the old state completely, including tags that the new form no longer has, and reports
  // no change.
  _creationTime = std::move(creationTime);
  _contentRank = rank;
  _tags = std::move(tags);
}

// Writes own values only, so nothing inherited from the master or the defaults becomes fixed in
// the copy. An absent time is written as null because decode insists on the key.
void TaggableData::encode(QJsonObject& json, const CodingContext& /*context*/) const {
  json.insert(QStringLiteral("creationTime"),
              _creationTime ? QJsonValue(ReferenceDate::secondsSinceReferenceDate(*_creationTime)) : QJsonValue());
  json.insert(QStringLiteral("rank"), _contentRank ? QJsonValue(*_contentRank) : QJsonValue());
  QJsonObject tags;
  for (const auto& [key, value] : _tags) tags.insert(key, value ? QJsonValue(*value) : QJsonValue());
  json.insert(QStringLiteral("tags"), tags);
}

bool TaggableData::applySetTagsCommand(TaggableData& item, const std::shared_ptr<IncomingMessageProtocol>& message) {
  const auto textMessage = std::dynamic_pointer_cast<CodableTextMessage>(message);
  if (!textMessage || textMessage->command != QStringLiteral("setTags")) return false;
  Log::print(QStringLiteral("Received command 'Set Tags'"));
  Tags tags;
  try {
    // Decoded into a local map first, so that an unreadable entry cannot leave the item with half
    // of the new tags.
    tags = decodeTags(ServerDataDecoding::messageObject(*textMessage), {});
  } catch (const DecodingError& error) {
    throw ServerChangeReceiverProtocol::parsingError(QStringLiteral("Set Tags"), error);
  }
  // Merges instead of replacing: a message with Language "de" changes that tag and leaves an own
  // Comment alone. The values bypass setTagValue, so they are stored even if they equal the
  // master's, and one report follows for all of them.
  for (auto& [key, value] : tags) item._tags[key] = std::move(value);
  item.markChanged(false, true);
  return true;
}

// Compares own data only. Two items that show the same text are unequal if one holds it and the
// other inherits it.
bool TaggableData::operator==(const TaggableData& other) const {
  return _creationTime == other._creationTime && _contentRank == other._contentRank && _tags == other._tags;
}

bool optionalTextsEqual(const std::optional<QString>& a, const std::optional<QString>& b) { return a == b; }
