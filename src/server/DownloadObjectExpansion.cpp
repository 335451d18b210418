/*
 * Walks from one object to what hangs on it and gives each thing found a value in the queue. An
 * object is queued first and expanded only where its server copy is held and its rating lets it
 * through; its media entries and pictures are then rated one by one. Parent, lector, activation
 * and related objects go back into enqueueObject, with a value built on that of the object naming
 * them. Two sums run through the walk: own, and withPenalty, which adds the cost of a lock.
 */
#include "server/DownloadObjectExpansion.h"

#include "model/ActivatorData.h"
#include "model/FilterData.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "settings/SettingsManager.h"

#include <cmath>
#include <set>

namespace {

using Type = DownloadEntryType;
using MediaType = MediaEntryData::MediaType;

// Items that fail a filter wanting all data, and the locked parts of objects, come this far behind.
constexpr double farBehind = 200.0;

const QString parentObjectIdTag = QStringLiteral("ParentObjectId");
const QString lectorObjectIdTag = QStringLiteral("LectorObjectId");
const QString activatorTypeTag = QStringLiteral("ActivatorType");
const QString ignoreLangTag = QStringLiteral("IgnoreLang");
const QString parentSoundtrackTag = QStringLiteral("ParentSoundtrack");
const QString relatedObjectIdTag = QStringLiteral("RelatedObjectId");
const QString relationTypeTag = QStringLiteral("RelationType");

// How far behind a related object follows, by its relation; previous and next are not followed.
std::optional<double> relatedObjectOffset(const std::optional<QString>& relationType) {
  if (relationType == QStringLiteral("author")) return 1.0;
  if (relationType == QStringLiteral("style")) return 5.0;
  if (relationType == QStringLiteral("prefPrevious") || relationType == QStringLiteral("prefNext")) return std::nullopt;
  return 10.0;
}

// Only trained pictures are fetched; an activator without a known kind is a picture when it has one.
bool isSightWithPicture(const ActivatorData& activator) {
  static const std::set<QString> kinds{"sight", "code", "location", "direction", "driveThru"};
  if (!activator.acquisitionData()) return false;
  const auto kind = activator.tagValue(activatorTypeTag);
  return !kind || !kinds.contains(*kind) || *kind == QStringLiteral("sight");
}

std::optional<QString> nonEmpty(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text;
}

}  // namespace

// A missing score counts as 0.5 and a missing rank as 0. With filter priority 0, score 0.5 and
// rank 0.2 the term is 0 + 0.8 + 0.5 = 1.3. A score of 0 or less drops the item, or under needAll
// gives a flat 200 that ignores priority and rank.
std::optional<double> DownloadObjectExpansion::scoreTerm(std::optional<double> score,
                                                         std::optional<double> contentRank) const {
  const double s = score.value_or(0.5);
  if (s <= 0) {
    if (!_filterInfo.needAll) return std::nullopt;
    return farBehind;
  }
  const double r = contentRank ? 1.0 - *contentRank : 1.0;
  return _filterInfo.priority + r + 1.0 - s;
}

bool DownloadObjectExpansion::put(Type type, const QString& id, double value, QStringList list) {
  return _queue.push({type, id}, std::move(list), value);
}

void DownloadObjectExpansion::enqueueObject(const QString& objectId, double priority) {
  // Stopping at an entry queued as early or earlier also ends cycles between linked objects.
  if (!put(Type::object, objectId, priority)) return;
  // Without a server copy nothing is known of its parts: the object's own entry then stays alone.
  const auto object = std::dynamic_pointer_cast<ObjectServerData>(WorldServerData::shared()->findObject(objectId));
  if (!object) return;
  // Queued before the rating, so the group is asked for even where the object is rated out.
  put(Type::userGroup, object->userGroupId().value_or(QString()), priority);
  const auto term = scoreTerm(object->filterScore(*_filterInfo.filter, true).score, object->contentRank());
  if (!term) return;
  // With term 1.3 and priority 0 a locked object has own 1.3 and withPenalty 201.3, which lies
  // past downloadProgressBound.
  const double own = *term + priority;
  const double withPenalty = own + unlockPenalty(*object);
  if (const auto parentId = object->tagValue(parentObjectIdTag)) enqueueObject(*parentId, withPenalty);
  enqueueActivators(*object, own, withPenalty);
  const auto rated = enqueueLinkedMedia(*object, withPenalty);
  const auto ranks = languageRanks(rated);
  for (const auto& entry : rated) enqueueMediaFiles(*object, entry, own, withPenalty, ranks);
}

// Either 0 or 200. The given copy says that the object is locked, the local copy whether it was
// unlocked here; without a local copy it counts as still locked.
double DownloadObjectExpansion::unlockPenalty(const ObjectData& object) const {
  if (!object.needUnlock()) return 0;
  const auto local = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(object.objectId()));
  if (!local) return farBehind;
  if (local->wasUnlocked()) return 0;
  return local->needUnlock() ? farBehind : 0;
}

void DownloadObjectExpansion::enqueueActivators(const ObjectData& object, double own, double withPenalty) {
  for (const auto& activatorId : object.activatorIds()) {
    const auto found = object.activators().find(activatorId);
    if (found == object.activators().end() || !found->second) continue;
    const auto& activator = *found->second;
    if (isSightWithPicture(activator)) {
      const auto term = scoreTerm(activator.filterConformity(*_filterInfo.filter).score, activator.contentRank());
      if (!term) continue;
      // A picture that unlocks its object must not wait behind that lock. With own 1.3,
      // withPenalty 201.3 and a term of 1.0 it comes at 2.4, where another picture comes at 202.4.
      const bool unlocks = activator.tagValue(ActivatorData::unlockObjectKey) == QStringLiteral("true");
      if (!put(Type::sightFile, activatorId, *term + (unlocks ? own : withPenalty) + 0.1, {object.objectId()}))
        continue;
    }
    if (const auto activationId = activator.tagValue(ActivatorData::activationObjectIdKey))
      enqueueObject(*activationId, withPenalty + farBehind);
  }
}

std::vector<DownloadObjectExpansion::RatedEntry> DownloadObjectExpansion::enqueueLinkedMedia(const ObjectData& object,
                                                                                            double withPenalty) {
  std::vector<RatedEntry> rated;
  const auto& container = object.mediaContainer();
  if (!container) return rated;
  for (const auto& [mediaId, entry] : container->mediaEntryTable()) {
    if (!entry) continue;
    // An entry dropped here is missing from the answer, so its files are not queued and it claims
    // no rank for its language.
    const auto term = scoreTerm(entry->filterConformity(*_filterInfo.filter).score, entry->contentRank());
    if (!term) continue;
    rated.push_back({mediaId, entry, *term, container->entryLanguage(mediaId)});
    if (const auto lectorId = entry->tagValue(lectorObjectIdTag)) enqueueObject(*lectorId, withPenalty + *term + 1.0);
  }
  return rated;
}

// The current language has rank 0 even where no entry uses it; the others follow in the order of
// the settings. Unused ones are passed over: with en current, the order en, de, fr and entries
// only in fr, fr gets 1 and de none.
std::map<QString, int> DownloadObjectExpansion::languageRanks(const std::vector<RatedEntry>& entries) const {
  std::set<QString> used;
  for (const auto& entry : entries) {
    if (entry.language) used.insert(*entry.language);
  }
  const auto settings = SettingsManager::shared();
  std::map<QString, int> ranks{{settings->currentLanguageId(), 0}};
  int next = 1;
  for (const auto& language : settings->languages()) {
    if (used.contains(language.id) && !ranks.contains(language.id)) ranks[language.id] = next++;
  }
  return ranks;
}

void DownloadObjectExpansion::enqueueMediaFiles(const ObjectData& object, const RatedEntry& rated, double own,
                                                double withPenalty, const std::map<QString, int>& ranks) {
  const auto& entry = *rated.entry;
  // An entry without a language, or one told to ignore it, keeps 3, the same as the language of
  // rank 1; ranks 0, 1 and 2 give 1, 3 and 9.
  double factor = 3.0;
  if (rated.language && entry.tagValue(ignoreLangTag) != QStringLiteral("true")) {
    const auto rank = ranks.find(*rated.language);
    if (rank != ranks.end()) {
      factor = std::pow(3.0, rank->second);
    } else if (_filterInfo.needAll) {
      factor = farBehind;
    } else {
      return;
    }
  }
  // Built on own, so a lock does not hold back speech and text documents. With own 1.3, term 0.8
  // and factor 1 the base is 3.1: outside a soundtrack, a speak entry's text comes at 3.6 and its
  // audio at 4.1.
  const double base = own + rated.term + factor;
  const bool partOfSoundtrack = entry.tagValue(parentSoundtrackTag).has_value();
  const QString& objectId = object.objectId();
  const auto type = entry.mediaType();
  const auto fileId = nonEmpty(entry.fileId());
  const auto textFileId = nonEmpty(entry.textFileId());
  if (type == MediaType::speak || type == MediaType::textDoc) {
    const bool speak = type == MediaType::speak;
    const double audioOffset = speak ? (partOfSoundtrack ? 2.0 : 1.0) : (partOfSoundtrack ? 7.0 : 5.0);
    const double textOffset = speak ? (partOfSoundtrack ? 1.5 : 0.5) : (partOfSoundtrack ? 0.2 : 0.1);
    if (fileId)
      put(Type::soundtrackFile, *fileId, base + audioOffset, {objectId, rated.mediaId, MediaEntryData::rawValue(type)});
    if (textFileId) put(Type::textFile, *textFileId, base + textOffset, {objectId, rated.mediaId});
    return;
  }
  if (type == MediaType::relatedObj) {
    const auto relatedId = entry.tagValue(relatedObjectIdTag);
    const auto offset = relatedObjectOffset(entry.tagValue(relationTypeTag));
    if (relatedId && offset) enqueueObject(*relatedId, withPenalty + rated.term + factor + *offset);
  }
  if (!fileId) return;
  const auto avatarMediaId = object.tagValue(ObjectData::avatarMediaIdTag).value_or(ObjectData::defaultAvatarMediaId);
  // The object's avatar skips the entry's term, the language factor and the lock: with own 1.3 it
  // comes at 1.9, while another file with factor 1 comes at 12.3, or at 212.3 when the object is
  // locked.
  const double value = rated.mediaId == avatarMediaId ? own + 0.6 : withPenalty + factor + 10.0;
  put(Type::avatarFile, *fileId, value, {objectId, rated.mediaId});
}
