/*
 * Keeps an object's media entries by id, decides the order in which they are offered, and plays,
 * encodes and decodes them. An order is read in two steps: entries are filtered and sorted by
 * rank, then the preferred-neighbour links stored in their tags move some of them. linksForOrder
 * runs this backwards, working out which links make a wanted order and reading them back as proof.
 * Replaced or removed entries leave their files in a queue, which is emptied by takeReplacedFiles
 * and deleted from disk only by a separate call.
 */
#include "model/MediaContainerData.h"

#include "core/DecodingError.h"
#include "core/FileStore.h"
#include "core/LinkedList.h"
#include "model/FilterData.h"
#include "model/MediaPlayerDelegate.h"
#include "model/ObjectData.h"
#include "model/UserSettingsDelegate.h"
#include "model/WorldQueries.h"
#include "platform/app/Log.h"
#include "platform/app/RegisteredDelegate.h"

#include <QHash>
#include <QJsonValue>

#include <cstdlib>
#include <utility>

namespace {

const QString mediaEntriesKey = QStringLiteral("mediaEntries");
const QString soundtracksKey = QStringLiteral("soundtracks");
const QString independentLanguage = QStringLiteral("independent");

// The same failure, placed below the given keys.
DecodingError below(const QStringList& keys, const DecodingError& error) {
  // The outer keys come first, so a failure at "x" inside entry "m1" gets the path mediaEntries,
  // m1, x.
  const QStringList path = keys + error.codingPath();
  switch (error.kind()) {
    case DecodingError::Kind::typeMismatch: return DecodingError::typeMismatch(error.name(), path);
    case DecodingError::Kind::valueNotFound: return DecodingError::valueNotFound(error.name(), path);
    case DecodingError::Kind::keyNotFound: return DecodingError::keyNotFound(error.name(), path);
    case DecodingError::Kind::dataCorrupted: break;
  }
  return DecodingError::dataCorrupted(path, error.description());
}

// Ranks by lower priority number, then more filled criterias, then higher score. The media id
// settles what is left, so equal ranks sort the same way wherever the order is read.
bool comesBefore(const MediaContainerData::OrderElement& a, const MediaContainerData::OrderElement& b) {
  if (a.mediaPrio != b.mediaPrio) return a.mediaPrio < b.mediaPrio;
  if (a.filledCriterias != b.filledCriterias) return a.filledCriterias > b.filledCriterias;
  if (a.score != b.score) return a.score > b.score;
  return a.mediaId < b.mediaId;
}

// Rearrangements one reading of the order makes at most, so that preferences naming each other cannot loop.
constexpr int maximumRearrangements = 10;

using OrderNode = LinkedList<MediaContainerData::OrderElement>::NodePtr;

// Whether the element may pull the one its next link names to follow it: not when it scores clearly higher.
bool mayPull(const MediaContainerData::OrderElement& element, const MediaContainerData::OrderElement& next) {
  // An element scoring 0.75 may pull one scoring 0.7, since 0.75 is below 0.8, but not one scoring
  // 0.5. A lower scoring element may pull any higher one.
  return element.score < next.score + 0.1;
}

// Lets spoken texts move next to the text they name as preferred previous or next.
QStringList chainByPreferredNeighbours(LinkedList<MediaContainerData::OrderElement>& list) {
  // Holds the list node of each element not yet given out. Every move creates a new node, so it
  // must be stored here again, or a later link would work on a node that has left the list.
  QHash<QString, OrderNode> waiting;
  for (auto node = list.nodeAt(0); node; node = node->next) waiting.insert(node->value.mediaId, node);
  const auto waitingNode = [&waiting](const QString& mediaId) {
    return mediaId.isEmpty() ? nullptr : waiting.value(mediaId);
  };

  QStringList result;
  int rearrangements = 0;
  while (auto element = list.removeFirst()) {
    waiting.remove(element->mediaId);
    // Once the limit is reached, links are ignored and the rest comes out as the list stands, so
    // the loop ends even when two elements name each other as previous.
    if (rearrangements < maximumRearrangements) {
      // An element whose preferred previous is still waiting steps behind it and comes up again
      // later. With A, B, C and A naming C, the list becomes B, C, A, and A is given out when C no
      // longer waits.
      if (const auto previous = waitingNode(element->prevSpeekId)) {
        waiting.insert(element->mediaId, list.insertAfter(previous, *element));
        ++rearrangements;
        continue;
      }
      const auto next = waitingNode(element->nextSpeekId);
      // The previous link was looked at first, so an element that has just moved back pulls
      // nothing until it comes up again.
      if (next && mayPull(*element, next->value)) {
        const auto pulled = list.remove(next);
        // The pulled element is only put in front, not given out: its own links are still followed
        // when it comes up in the next round.
        waiting.insert(pulled.mediaId, list.prepend(pulled));
        ++rearrangements;
      }
    }
    result.append(element->mediaId);
  }
  return result;
}

// The places in the wanted order of the entries that may stay where sorting puts them: the longest run, in the wanted
// order, of entries that keep their sorted order among themselves, beginning with the first entry and passing through
// every place kept. A reading moves every other entry once at least: it cannot pull the first entry forward, and what
// it neither moves nor pulls keeps its sorted order. Empty when no such run passes through the places kept.
std::vector<bool> placesKeptInSortedOrder(const std::vector<qsizetype>& sortedPlaces, const std::vector<bool>& kept) {
  const auto count = sortedPlaces.size();
  std::vector<size_t> runLength(count, 0);
  std::vector<std::optional<size_t>> before(count);
  // Needs at least one place; linksForOrder answers an empty order before it gets here. A run
  // length of 0 marks a place that no run from the first entry reaches.
  runLength[0] = 1;
  size_t lastKept = 0;
  for (size_t place = 1; place < count; ++place) {
    // Starting at the last kept place stops a run from jumping over it. For sorted places 1, 0, 2
    // with nothing kept, place 1 gets no run and place 2 follows place 0, so only the middle entry
    // has to move.
    for (size_t earlier = lastKept; earlier < place; ++earlier) {
      if (runLength[earlier] > 0 && sortedPlaces[earlier] < sortedPlaces[place] &&
          runLength[earlier] + 1 > runLength[place]) {
        runLength[place] = runLength[earlier] + 1;
        before[place] = earlier;
      }
    }
    if (kept[place]) {
      // A kept place that no run reaches makes the whole request impossible, which the caller sees
      // as an empty result.
      if (runLength[place] == 0) return {};
      lastKept = place;
    }
  }
  auto end = lastKept;
  // Only ends at or after the last kept place count, since an earlier end would leave that place
  // out.
  for (size_t place = lastKept; place < count; ++place) {
    if (runLength[place] > runLength[end]) end = place;
  }
  std::vector<bool> inRun(count, false);
  for (std::optional<size_t> place = end; place; place = before[*place]) inRun[*place] = true;
  return inRun;
}

// The links by media id, and what reading them costs; or the place a pull could not reach.
struct Linking {
  QHash<QString, QString> previous;
  QHash<QString, QString> next;
  // Compared with maximumRearrangements by linksForOrder, so it has to count as
  // chainByPreferredNeighbours does: one for each move back and one for each pull.
  int rearrangements = 0;
  // An index into the wanted order. When it is set, the links are incomplete and must not be used.
  std::optional<qsizetype> unpulled;
};

// The links that read the sorted elements as the order, when the places kept stay where sorting puts them: an entry
// that comes up before its turn goes behind the nearest entry before it in the order that is settled (kept, or moved
// already), so that those between slot in ahead of it as they come; an entry whose turn has come while another stands
// first is pulled by the one before it. Each moved entry costs one rearrangement. The place whose entry its predecessor
// scores too far above to pull is answered instead, for it to be kept.
Linking linkingKeeping(const std::vector<MediaContainerData::OrderElement>& elements, const QStringList& order,
                       const std::vector<bool>& kept) {
  QHash<QString, qsizetype> place;
  for (qsizetype index = 0; index < order.size(); ++index) place.insert(order[index], index);
  // Starts with the kept places and grows with each entry moved back, because a moved entry
  // already stands where later ones can be lined up behind it.
  std::vector<bool> settled = kept;
  LinkedList<MediaContainerData::OrderElement> list(elements);
  QHash<QString, OrderNode> waiting;
  for (auto node = list.nodeAt(0); node; node = node->next) waiting.insert(node->value.mediaId, node);
  Linking linking;
  // The place in the wanted order that is to be given out next. Entries at lower places have left
  // the list, so an element that comes up is at this place or a later one.
  qsizetype turn = 0;
  while (auto element = list.removeFirst()) {
    waiting.remove(element->mediaId);
    const auto elementPlace = place.value(element->mediaId);
    if (elementPlace != turn) {
      // The search stops at the current turn at the latest, and that entry is still in the list,
      // so there is always a node to insert behind. For sorted A, B, C and wanted C, A, B, A goes
      // behind C, then B behind A, at a cost of two.
      auto anchor = elementPlace - 1;
      while (anchor > turn && !settled[static_cast<size_t>(anchor)]) --anchor;
      linking.previous.insert(element->mediaId, order[anchor]);
      settled[static_cast<size_t>(elementPlace)] = true;
      waiting.insert(element->mediaId, list.insertAfter(waiting.value(order[anchor]), *element));
      ++linking.rearrangements;
      continue;
    }
    // The size test must come first, as it guards the look-ups at turn. Nothing is pulled when the
    // next entry is already in front, nor when it is kept: whatever stands before a kept entry
    // moves behind it by its own previous link.
    if (++turn == order.size() || list.nodeAt(0)->value.mediaId == order[turn] || kept[static_cast<size_t>(turn)])
      continue;
    const auto following = waiting.value(order[turn]);
    if (!mayPull(*element, following->value)) {
      // The predecessor scores too high for a reading to follow such a link, so the attempt ends
      // here and fewestRearrangements starts over with this place kept.
      linking.unpulled = turn;
      return linking;
    }
    // This makes the same move in the working list as a reading will make, so the following steps
    // see the list as the reader will.
    linking.next.insert(element->mediaId, order[turn]);
    const auto pulled = list.remove(following);
    waiting.insert(pulled.mediaId, list.prepend(pulled));
    ++linking.rearrangements;
  }
  return linking;
}

// The links for the order with the fewest rearrangements a reading makes for it. A place whose entry its predecessor
// cannot pull is kept where sorting puts it, and the places kept are sought again around it.
std::optional<Linking> fewestRearrangements(const std::vector<MediaContainerData::OrderElement>& elements,
                                            const QStringList& order) {
  QHash<QString, qsizetype> sortedPlace;
  for (size_t index = 0; index < elements.size(); ++index)
    sortedPlace.insert(elements[index].mediaId, static_cast<qsizetype>(index));
  // Translates the wanted order into sorted positions: sorted A, B, C and wanted C, A, B give 2,
  // 0, 1.
  std::vector<qsizetype> sortedPlaces;
  for (const auto& mediaId : order) sortedPlaces.push_back(sortedPlace.value(mediaId));
  std::vector<bool> mustKeep(sortedPlaces.size(), false);
  // Ends after at most one round for each place: a kept place is never reported as unpulled, so
  // every failed round marks a new one, until the links work or no run passes through all marked
  // places.
  for (;;) {
    const auto kept = placesKeptInSortedOrder(sortedPlaces, mustKeep);
    if (kept.empty()) return std::nullopt;
    auto linking = linkingKeeping(elements, order, kept);
    if (!linking.unpulled) return linking;
    mustKeep[static_cast<size_t>(*linking.unpulled)] = true;
  }
}

// Reads a copy of the elements exactly as orderedMediaEntries would, leaving the vector as it is
// for the next trial.
QStringList readBack(const std::vector<MediaContainerData::OrderElement>& elements) {
  LinkedList<MediaContainerData::OrderElement> list(elements);
  return chainByPreferredNeighbours(list);
}

// Offering a related object as content needs the object itself to fit the filter.
bool relatedObjectFits(const MediaEntryData& entry, const FilterData& filter) {
  const auto relatedId = entry.tagValue(MediaEntryData::relatedObjectIdKey);
  const auto related = relatedId ? findObjectInWorlds(*relatedId) : nullptr;
  // An entry without a related id, or whose object is not found in the worlds, does not fit. A
  // found object without a score does fit; one with a score of 0 does not.
  if (!related) return false;
  const auto score = related->filterConformity(filter).score;
  return !score || *score > 0;
}

// The parent, content and automatic-play conditions of the ordering.
bool passesConditions(const MediaEntryData& entry, const FilterData* filter, const std::optional<QString>& parentId,
                      std::optional<bool> contentAvailable, std::optional<bool> autoPlay) {
  const auto parentSoundtrack = entry.tagValue(MediaEntryData::parentSoundtrackKey);
  // With a parent id only that parent's entries pass; without one only entries that have no parent
  // soundtrack tag at all.
  if (parentId ? parentSoundtrack != parentId : parentSoundtrack.has_value()) return false;
  if (contentAvailable && entry.isContentAvailable() != *contentAvailable) return false;
  // Checked only when available content is asked for: an unset or false contentAvailable skips the
  // look-up of the related object.
  if (contentAvailable == true && filter && entry.mediaType() == MediaEntryData::MediaType::relatedObj &&
      !relatedObjectFits(entry, *filter))
    return false;
  if (autoPlay) {
    // A missing tag counts as allowed. Asking for autoPlay true drops the entries that forbid it,
    // and asking for false returns only those.
    const bool forbidsAutoPlay = entry.tagValue(MediaEntryData::allowAutoPlayKey) == TaggableData::falseValue;
    if (*autoPlay == forbidsAutoPlay) return false;
  }
  return true;
}

}  // namespace

std::set<QString> MediaContainerData::mediaEntries(std::optional<MediaType> kind, bool excludeSoundtracks) const {
  std::set<QString> ids;
  for (const auto& [mediaId, entry] : _mediaEntries) {
    // A null entry is a removal marker and is never listed, whatever the kind.
    if (!entry || (kind && entry->mediaType() != *kind)) continue;
    if (excludeSoundtracks && !entry->isTopLevel()) continue;
    ids.insert(mediaId);
  }
  return ids;
}

ConsistencyState MediaContainerData::checkEntriesConsistency(std::optional<MediaType> kind, bool excludeSoundtracks,
                                                             const ConsistencyCheckProtocol::IssueCallback& report,
                                                             ConsistencyState state) {
  // The own entries only: the master's are checked where they were made.
  for (const auto& mediaId : MediaContainerData::mediaEntries(kind, excludeSoundtracks)) {
    // Naming the class here and in the loop head bypasses any override in a subclass, which could
    // bring in entries that are not held here.
    if (const auto entry = MediaContainerData::mediaEntry(mediaId)) checkEntryConsistency(entry, report, state);
  }
  return state;
}

void MediaContainerData::checkEntryConsistency(const std::shared_ptr<MediaEntryData>& entry,
                                               const ConsistencyCheckProtocol::IssueCallback& report,
                                               ConsistencyState& state) {
  // An entry that offers no consistency check is itself reported as an internal problem, so it
  // cannot pass unnoticed.
  if (auto* checkable = dynamic_cast<ConsistencyCheckProtocol*>(entry.get())) {
    state = worstOf(state, checkable->checkConsistency(ChangeScope::all, report));
  } else {
    state = ConsistencyCheckProtocol::reportIssue(
        report, state, {ConsistencyState::error, ConsistencyCheckProtocol::internalProblemMessage, {}});
  }
}

// Answers null both for an unknown id and for a removal marker. Code that must tell them apart has
// to look in the map, as removeMediaEntry does.
std::shared_ptr<MediaEntryData> MediaContainerData::mediaEntry(const QString& mediaId) const {
  const auto found = _mediaEntries.find(mediaId);
  return found == _mediaEntries.end() ? nullptr : found->second;
}

// The entry must not be null. An entry already stored under the same id is replaced, and so is a
// removal marker.
void MediaContainerData::addMediaEntry(const std::shared_ptr<MediaEntryData>& entry) {
  entry->setParent(sharedHierarchical());
  auto& stored = _mediaEntries[entry->mediaId()];
  // Adding the stored entry again must skip this block, or it would lose the parent it was just
  // given and its files would be asked for as departing.
  if (stored && stored != entry) {
    replaceFiles(stored->departingFiles(entry.get()));
    // An entry that left its container no longer belongs to the object.
    stored->setParent(nullptr);
  }
  stored = entry;
  markChanged(false, true);
}

// Returns false only when the id is not in the map. A removal marker counts as present: it is
// erased and the container is marked as changed.
bool MediaContainerData::removeMediaEntry(const QString& mediaId) {
  const auto found = _mediaEntries.find(mediaId);
  if (found == _mediaEntries.end()) return false;
  if (const auto entry = found->second) {
    replaceFiles(entry->departingFiles(nullptr));
    entry->setParent(nullptr);
  }
  _mediaEntries.erase(found);
  markChanged(false, true);
  return true;
}

// Only queues the files. They stay on disk until the list is taken and passed to
// deleteReplacedFiles or deleteUnusedFiles.
void MediaContainerData::replaceFiles(std::vector<ReplacedFile> files) {
  _replacedFiles.insert(_replacedFiles.end(), std::make_move_iterator(files.begin()),
                        std::make_move_iterator(files.end()));
}

std::vector<MediaContainerData::ReplacedFile> MediaContainerData::takeReplacedFiles() {
  // The exchange empties the container's queue, so a second call does not hand out the same files
  // again. Files that the entries queued themselves are added below.
  auto files = std::exchange(_replacedFiles, {});
  for (const auto& [mediaId, entry] : _mediaEntries) {
    if (!entry) continue;
    const auto replaced = entry->takeReplacedFiles();
    files.insert(files.end(), replaced.begin(), replaced.end());
  }
  return files;
}

void MediaContainerData::deleteReplacedFiles(const std::vector<ReplacedFile>& files) const {
  if (files.empty()) return;
  // A file is spared while any entry held here still names it as media or text: if one entry gave
  // up f1 but another still uses it, f1 stays on disk.
  QSet<QString> named;
  for (const auto& [mediaId, entry] : _mediaEntries) {
    if (!entry) continue;
    named.insert(entry->fileId());
    named.insert(entry->textFileId());
  }
  removeFiles(files, named);
}

void MediaContainerData::deleteUnusedFiles(const std::vector<ReplacedFile>& files) const {
  // Spares nothing, so the caller must already know that none of these files is in use.
  if (!files.empty()) removeFiles(files, {});
}

void MediaContainerData::removeFiles(const std::vector<ReplacedFile>& files, const QSet<QString>& spared) const {
  for (const auto& file : files) {
    if (!spared.contains(file.fileId)) FileStore::remove(file.path);
  }
}

std::optional<QString> MediaContainerData::entryLanguage(const QString& mediaId) const {
  const auto entry = mediaEntry(mediaId);
  if (!entry) return std::nullopt;
  // The parent's language wins over the entry's own. Under a parent in "de" an entry tagged "en"
  // answers "de"; if the parent is "independent", untagged or not found, it answers "en".
  if (const auto parentId = entry->tagValue(MediaEntryData::parentSoundtrackKey)) {
    if (const auto parent = mediaEntry(*parentId)) {
      const auto parentLanguage = parent->tagValue(TaggableData::languageKey);
      if (parentLanguage && *parentLanguage != independentLanguage) return parentLanguage;
    }
  }
  return entry->tagValue(TaggableData::languageKey);
}

// The links are followed after filtering, so a link to an entry that was filtered out has no
// effect.
QStringList MediaContainerData::orderedMediaEntries(std::optional<MediaType> kind, const FilterData* filter,
                                                    const std::optional<QString>& parentId,
                                                    std::optional<double> minScore,
                                                    std::optional<bool> contentAvailable,
                                                    std::optional<bool> autoPlay) const {
  LinkedList<OrderElement> list(sortedElements(kind, filter, parentId, minScore, contentAvailable, autoPlay));
  return chainByPreferredNeighbours(list);
}

std::vector<MediaContainerData::OrderElement> MediaContainerData::sortedElements(
    std::optional<MediaType> kind, const FilterData* filter, const std::optional<QString>& parentId,
    std::optional<double> minScore, std::optional<bool> contentAvailable, std::optional<bool> autoPlay) const {
  std::vector<OrderElement> elements;
  // When a parent is given, its child entries must be listed too; passesConditions then narrows
  // them to that parent.
  for (const auto& mediaId : mediaEntries(kind, !parentId)) {
    // A local container also lists its master's ids, among them those it holds only as removal markers.
    const auto entry = mediaEntry(mediaId);
    if (!entry || !passesConditions(*entry, filter, parentId, contentAvailable, autoPlay)) continue;
    if (auto element = orderElement(mediaId, *entry, filter, minScore)) elements.push_back(std::move(*element));
  }
  std::stable_sort(elements.begin(), elements.end(), comesBefore);
  return elements;
}

// Answers the tag changes that make an unfiltered reading give this order, or nothing when the
// order cannot be reached. No entry is changed here; applying the links is up to the caller.
std::optional<std::vector<MediaContainerData::OrderLink>> MediaContainerData::linksForOrder(
    const QStringList& order, const std::optional<QString>& parentId) const {
  const auto elements = sortedElements(std::nullopt, nullptr, parentId, std::nullopt, std::nullopt, std::nullopt);
  QStringList ids;
  for (const auto& element : elements) ids.append(element.mediaId);
  // Comparing sets alone would let a repeated id through: A, B, B has the same set as A, B but a
  // different size.
  if (QSet<QString>(ids.begin(), ids.end()) != QSet<QString>(order.begin(), order.end()) || ids.size() != order.size())
    return std::nullopt;
  if (order.isEmpty()) return std::vector<OrderLink>();
  const auto linking = fewestRearrangements(elements, order);
  // A reading stops following links after the maximum, so a longer plan would be carried out only
  // in part.
  if (!linking || linking->rearrangements > maximumRearrangements) return std::nullopt;
  // The old links are dropped in the copy and the planned ones set, while elements keeps the old
  // ones for comparison. An empty string stands for no link.
  auto linked = elements;
  for (auto& element : linked) {
    element.prevSpeekId = linking->previous.value(element.mediaId);
    element.nextSpeekId = linking->next.value(element.mediaId);
  }
  // A link already there that reads the same stays, so that a move sends what it changed and little more.
  for (size_t index = 0; index < linked.size(); ++index) {
    for (auto field : {&OrderElement::prevSpeekId, &OrderElement::nextSpeekId}) {
      auto& link = linked[index].*field;
      // Puts the old link back on trial and holds the planned one in found. If the order then no
      // longer reads as wanted, the planned link returns. Every trial builds on the links settled
      // so far, so the copy keeps reading correctly throughout.
      const QString found = std::exchange(link, elements[index].*field);
      if (link != found && readBack(linked) != order) link = found;
    }
  }
  // What is written must read back as asked here and on every other device.
  if (readBack(linked) != order) return std::nullopt;
  std::vector<OrderLink> changes;
  const auto changed = [&changes](const QString& mediaId, const QString& key, const QString& was, const QString& is) {
    // Only real differences are listed, and a link that has gone is given without a value. If
    // sorted A, B, C had no links and B, A, C is wanted, the single change is A naming B as its
    // previous.
    if (was != is) changes.push_back({mediaId, key, is.isEmpty() ? std::nullopt : std::optional(is)});
  };
  for (size_t index = 0; index < elements.size(); ++index) {
    const auto& before = elements[index];
    const auto& after = linked[index];
    changed(before.mediaId, MediaEntryData::prefPrevSpeakIdKey, before.prevSpeekId, after.prevSpeekId);
    changed(before.mediaId, MediaEntryData::prefNextSpeakIdKey, before.nextSpeekId, after.nextSpeekId);
  }
  return changes;
}

bool MediaContainerData::playMedia(const QString& mediaId, bool headsetOnly, bool /*skipUsageCount*/,
                                   bool allowText, bool allowFile) {
  const auto entry = mediaEntry(mediaId);
  if (!entry) return false;
  const auto parentId = entry->tagValue(MediaEntryData::parentSoundtrackKey);
  const auto parent = parentId ? mediaEntry(*parentId) : nullptr;
  // Unlike entryLanguage, the entry's own language comes first here.
  auto language = entry->tagValue(TaggableData::languageKey);
  if (!language && parent) language = parent->tagValue(TaggableData::languageKey);
  const QString languageId = language.value_or(QString());

  const auto player = RegisteredDelegate<MediaPlayerDelegate>::get();
  if (!player) return false;
  // The media file comes before the text. The text gets its turn only when there is no media file
  // or allowFile is off; with neither usable the answer is false.
  if (allowFile && !entry->fileId().isEmpty()) return player->play(entry->fileId(), false, languageId, headsetOnly);
  if (allowText && !entry->textFileId().isEmpty()) {
    // No voice speaks "independent" or no language: such a text is read in the visitor's language.
    const bool hasVoice = !languageId.isEmpty() && languageId != independentLanguage;
    const QString voiceLanguage = hasVoice ? languageId : UserSettingsDelegate::registered()->currentLanguageId();
    return player->play(entry->textFileId(), true, voiceLanguage, headsetOnly);
  }
  return false;
}

// Adds to what the caller passes in: the set is not cleared and ignoresLanguage is only ever
// switched on, so the caller must set both beforehand.
void MediaContainerData::collectLanguages(std::optional<MediaType> kind, bool excludeSoundtracks,
                                          std::set<std::optional<QString>>& languages,
                                          bool& ignoresLanguage) const {
  for (const auto& mediaId : mediaEntries(kind, excludeSoundtracks)) {
    const auto entry = mediaEntry(mediaId);
    const auto language = entryLanguage(mediaId);
    // Entries without a language of their own or from their parent, and independent ones, are
    // skipped before the next check, so their ignore tag has no effect.
    if (!entry || !language || *language == independentLanguage) continue;
    if (entry->tagValue(TaggableData::ignoreLangKey) == TaggableData::trueValue) ignoresLanguage = true;
    languages.insert(language);
  }
}

FilterConformity MediaContainerData::filterConformity(const FilterData& filter) const {
  FilterConformity best = FilterConformity::noMatch;
  for (const auto& [mediaId, entry] : _mediaEntries) {
    if (!entry) continue;
    const auto conformity = entry->filterScore(filter, false);
    // Entries without a score cannot win. Reading best.score is valid only because noMatch carries
    // a score and just scored results replace it.
    if (conformity.score && *conformity.score > *best.score) best = conformity;
  }
  return best;
}

std::shared_ptr<const AccessRightsProtocol> MediaContainerData::currentUserRights() const {
  // With no parent, or one that knows no user rights, the cast gives null and the user gets no
  // rights.
  if (const auto owner = std::dynamic_pointer_cast<const CurrentUserRightsProtocol>(parent()))
    return owner->currentUserRights();
  return std::make_shared<NoRights>();
}

std::optional<QString> MediaContainerData::childPathComponents(const HierarchicalObject& child) const {
  // Compares addresses, so only the very entry stored here has a path; child does the reverse by
  // id.
  for (const auto& [mediaId, entry] : _mediaEntries)
    if (entry.get() == &child) return mediaId;
  return std::nullopt;
}

std::shared_ptr<HierarchicalObject> MediaContainerData::child(const QString& pathComponent) const {
  return mediaEntry(pathComponent);
}

void MediaContainerData::decode(const QJsonObject& /*json*/, const CodingContext& /*context*/) {
  Log::print(QStringLiteral("Decoding of recording without subclassed implementation is not allowed"));
  // The base class does not know which kind of entry to create. A subclass has to override this
  // and pass its factory to decodeEntries.
  std::abort();
}

void MediaContainerData::encode(QJsonObject& json, const CodingContext& context) const {
  QJsonObject entries;
  for (const auto& [mediaId, entry] : _mediaEntries) {
    QJsonObject entryJson;
    if (entry) entry->encode(entryJson, context);
    // A removal marker is written as JSON null, which readEntries turns back into a null entry, so
    // it survives a round trip.
    entries.insert(mediaId, entry ? QJsonValue(entryJson) : QJsonValue());
  }
  json.insert(mediaEntriesKey, entries);
}

bool MediaContainerData::operator==(const MediaContainerData& other) const {
  return std::equal(_mediaEntries.begin(), _mediaEntries.end(), other._mediaEntries.begin(),
                    other._mediaEntries.end(), [](const auto& a, const auto& b) {
                      // Ids must match and both sides must be markers or both be entries. The cast
                      // below selects the comparison of TaggableData.
                      if (a.first != b.first || !a.second != !b.second) return false;
                      return !a.second || static_cast<const TaggableData&>(*a.second) == *b.second;
                    });
}

void MediaContainerData::decodeEntries(const QJsonObject& json, const CodingContext& context,
                                       const EntryFactory& makeEntry) {
  MediaEntries entries;
  try {
    // Any decoding failure here, not just a missing key, leads to a second attempt under the
    // soundtracks key. What fails there reaches the caller.
    entries = readEntries(json, mediaEntriesKey, context, makeEntry);
  } catch (const DecodingError&) {
    entries = readEntries(json, soundtracksKey, context, makeEntry);
  }
  // Drops entries whose own id is empty or differs from their key, since addMediaEntry files
  // entries under their own id. Removal markers have no id to check and stay.
  std::erase_if(entries, [](const auto& item) {
    return item.second && (item.second->mediaId().isEmpty() || item.second->mediaId() != item.first);
  });
  for (const auto& [mediaId, entry] : entries)
    if (entry) entry->setParent(sharedHierarchical());
  // Assigned last, so a decoding error leaves the entries held so far untouched.
  _mediaEntries = std::move(entries);
}

MediaContainerData::MediaEntries MediaContainerData::readEntries(const QJsonObject& json, const QString& key,
                                                                 const CodingContext& context,
                                                                 const EntryFactory& makeEntry) {
  if (!json.contains(key)) throw DecodingError::keyNotFound(key, {});
  const QJsonValue value = json.value(key);
  if (!value.isObject()) throw DecodingError::typeMismatch(QStringLiteral("Dictionary<String, Any>"), {key});
  MediaEntries entries;
  const QJsonObject members = value.toObject();
  for (auto member = members.begin(); member != members.end(); ++member) {
    if (member.value().isNull()) {
      entries[member.key()] = nullptr;
      continue;
    }
    if (!member.value().isObject())
      throw DecodingError::typeMismatch(QStringLiteral("Dictionary<String, Any>"), {key, member.key()});
    auto entry = makeEntry();
    try {
      entry->decode(member.value().toObject(), context);
    } catch (const DecodingError& error) {
      // The entry knows only the path within itself. Adding the two keys here lets the error name
      // the member that failed, and that one member fails the whole read.
      throw below({key, member.key()}, error);
    }
    entries[member.key()] = std::move(entry);
  }
  return entries;
}

std::optional<MediaContainerData::OrderElement> MediaContainerData::orderElement(const QString& mediaId,
                                                                                 const MediaEntryData& entry,
                                                                                 const FilterData* filter,
                                                                                 std::optional<double> minScore) const {
  const FilterConformity conformity = filter ? entry.filterScore(*filter, false) : FilterConformity::fullMatch;
  // A score of 0 or less excludes the entry. A missing score does not: it counts as 0 below and
  // drops out only if minScore is above that.
  if (conformity.score && *conformity.score <= 0) return std::nullopt;
  // An entry without a content rank counts half: a conformity of 0.8 becomes 0.4 and fails a
  // minScore of 0.5.
  const double score = conformity.score.value_or(0.0) * entry.contentRank().value_or(0.5);
  if (minScore && score < *minScore) return std::nullopt;
  return OrderElement{mediaId,
                      mediaPrio(entry.mediaType()),
                      conformity.filledCriterias,
                      score,
                      entry.tagValue(MediaEntryData::prefPrevSpeakIdKey).value_or(QString()),
                      entry.tagValue(MediaEntryData::prefNextSpeakIdKey).value_or(QString())};
}

// Lower numbers sort first in comesBefore. A type without an entry in the map gets 10, so it
// follows every type mapped to a smaller number.
int MediaContainerData::mediaPrio(MediaType type) const {
  const auto found = _madiaTypePriorMap.find(type);
  return found == _madiaTypePriorMap.end() ? 10 : found->second;
}
