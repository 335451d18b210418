/*
 * Keeps the download queue of one list in step with the two worlds without building it anew for
 * each change. Objects stand in a sorted order, each is expanded into the keys it wants
 * downloaded, and each key's holding gathers the entries that want it, the least value winning.
 * offerAll builds everything, offerChanged replays what the worlds' journals name, and setListed
 * follows the server's answer; all three end by settling keys, which updates the progress and
 * drops holdings nobody needs. Offers, entries, holdings and readers point at one another, so
 * entries and reads must be taken back before their offer goes.
 */
#include "server/DownloadListQueue.h"

#include "model/ObjectData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectLookupRecord.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "server/DownloadFilterInfo.h"
#include "server/DownloadObjectExpansion.h"

#include <QLocale>

#include <algorithm>
#include <set>
#include <tuple>

namespace {

using Type = DownloadEntryType;

// Objects are offered in the order of their comment, else their description, else their creation time as text.
QString sortKey(const ObjectData& object) {
  // Only presence is tested, so a comment that is there but empty still decides. Creation times
  // compare as text in the user's locale, not as times: "10/1/24" sorts before "9/1/24". An object
  // with none of the three gets an empty key and so comes first.
  if (const auto comment = object.tagValue(QStringLiteral("Comment"))) return *comment;
  if (const auto description = object.descriptionText(std::nullopt)) return *description;
  if (const auto created = object.creationTime()) return QLocale().toString(*created, QLocale::ShortFormat);
  return {};
}

}  // namespace

DownloadListQueue::DownloadListQueue(DownloadListQueue&& other) noexcept { *this = std::move(other); }

DownloadListQueue& DownloadListQueue::operator=(DownloadListQueue&& other) noexcept {
  // This queue's own keys leave the shared counts while its old holdings are still there to name
  // them.
  shareCounts(nullptr);
  _priority = other._priority;
  // Moving the containers leaves their elements where they are, so the pointers between offers,
  // entries and holdings stay good.
  _offers = std::move(other._offers);
  _order = std::move(other._order);
  _holdings = std::move(other._holdings);
  _readers = std::move(other._readers);
  _listed = std::move(other._listed);
  _localPosition = other._localPosition;
  _serverPosition = other._serverPosition;
  _progressTenths = std::exchange(other._progressTenths, 0);
  // Goes along with the holdings, whose countedIn is compared with it.
  _change = other._change;
  // The counts already contain the moved keys, so the pointer changes hands without counting them
  // again. Once it is null in the other queue, forgetAll there can take nothing out of them.
  _sharedCounts = std::exchange(other._sharedCounts, nullptr);
  other.forgetAll();
  return *this;
}

// The keys are taken out of the old counts before they are added to the new ones; either side may
// be null, which countShared passes over.
void DownloadListQueue::shareCounts(SharedCounts* counts) {
  if (counts == _sharedCounts) return;
  for (const auto& [key, holding] : _holdings) {
    if (holding.countsForProgress) countShared(key, -1);
  }
  _sharedCounts = counts;
  for (const auto& [key, holding] : _holdings) {
    if (holding.countsForProgress) countShared(key, 1);
  }
}

void DownloadListQueue::countShared(const DownloadQueueKey& key, int change) {
  if (!_sharedCounts) return;
  // The map holds only keys that some queue counts. A key counted by two queues stands at 2, drops
  // to 1 when one lets go, and is erased when the other does.
  const auto counted = _sharedCounts->try_emplace(key, 0).first;
  counted->second += change;
  if (counted->second == 0) _sharedCounts->erase(counted);
}

// The id settles what is left, so no two offers compare equal and a binary search can find one
// exact offer. An offer's sort key and serverOnly must therefore not change while it stands in the
// order.
bool DownloadListQueue::comesBefore(const Offer* a, const Offer* b) {
  if (a->sortKey != b->sortKey) return a->sortKey < b->sortKey;
  if (a->serverOnly != b->serverOnly) return !a->serverOnly;
  return a->objectId < b->objectId;
}

DownloadListQueue::Placement DownloadListQueue::placement(const QString& objectId) {
  // The local world decides first: an object marked there for deletion is not offered even if the
  // server world still has it. The second value is true when only the server world knows the
  // object.
  if (const auto local = WorldLocalData::shared()->findObject(objectId)) {
    const auto copy = std::dynamic_pointer_cast<ObjectLocalData>(local);
    if (copy && copy->isToBeDeleted()) return std::nullopt;
    return std::pair(sortKey(*local), false);
  }
  if (const auto server = WorldServerData::shared()->findObject(objectId)) return std::pair(sortKey(*server), true);
  return std::nullopt;
}

double DownloadListQueue::base(std::size_t position) const {
  // With priority 100 the first offer stands at 100.4 and the sixth at 100.9. Values are worked
  // out when asked for and not stored, so an offer that moves changes the values of all its
  // entries at once.
  return _priority + 0.4 + 0.1 * static_cast<double>(position);
}

std::pair<double, const DownloadListQueue::Entry*> DownloadListQueue::least(const Holding& holding) const {
  const Entry* best = nullptr;
  double bestValue = 0;
  for (const auto* given : holding.entries) {
    const double value = base(given->offer->position) + given->offset;
    // On equal values the earlier offer wins, so the result does not depend on the order of the
    // entries, which withdraw shuffles.
    if (!best || value < bestValue || (value == bestValue && given->offer->position < best->offer->position)) {
      best = given;
      bestValue = value;
    }
  }
  // The server's list gives the bare priority and no entry. With priority 0, entries at 0.6 and
  // 0.7 yield 0.6, but a listed key yields 0 unless an entry's negative offset takes it to 0 or
  // below.
  if (holding.listed && (!best || _priority < bestValue)) return {_priority, nullptr};
  return {bestValue, best};
}

std::optional<std::pair<double, QStringList>> DownloadListQueue::find(const DownloadQueueKey& key) const {
  const auto holding = _holdings.find(key);
  if (holding == _holdings.end()) return std::nullopt;
  // A key that wins by the server's list alone has no entry, and so gets an empty list.
  const auto [value, given] = least(holding->second);
  return std::pair(value, given ? given->list : QStringList());
}

void DownloadListQueue::forEachEntry(const Body& body) const {
  for (const auto& [key, holding] : _holdings) {
    const auto [value, given] = least(holding);
    body(key, value, given ? given->list : QStringList());
  }
}

bool DownloadListQueue::countsForProgress(const DownloadQueueKey& key) const {
  const auto holding = _holdings.find(key);
  return holding != _holdings.end() && holding->second.countsForProgress;
}

void DownloadListQueue::forEachKey(
    const std::function<void(const DownloadQueueKey& key, bool countsForProgress)>& body) const {
  for (const auto& [key, holding] : _holdings) body(key, holding.countsForProgress);
}

void DownloadListQueue::offerAll(const DownloadFilterInfo& entry) {
  forgetAll();
  ++_change;
  _priority = entry.priority;
  // Positions are taken before the worlds are read, so a change noted meanwhile is replayed later
  // and not missed.
  followJournals();
  // An object that both worlds hold is collected once; placement then decides which copy counts.
  std::set<QString> objectIds;
  const auto collect = [&objectIds](const std::shared_ptr<ObjectData>& object, bool&) {
    if (object) objectIds.insert(object->objectId());
  };
  WorldLocalData::shared()->forEachObject(true, collect);
  WorldServerData::shared()->forEachObject(true, collect);
  _order.reserve(objectIds.size());
  for (const auto& objectId : objectIds) {
    const auto where = placement(objectId);
    if (!where) continue;
    auto& offer = _offers[objectId];
    offer.objectId = objectId;
    std::tie(offer.sortKey, offer.serverOnly) = *where;
    _order.push_back(&offer);
  }
  std::sort(_order.begin(), _order.end(), comesBefore);
  std::vector<DownloadQueueKey> keys;
  for (std::size_t position = 0; position < _order.size(); ++position) {
    auto& offer = *_order[position];
    // Set before hold, which compares the values at this position with the progress bound.
    offer.position = position;
    const auto reads = expand(offer, entry);
    hold(offer, {}, keys);
    noteReads(offer, reads);
  }
  _listed = entry.serverObjectIds;
  // A listed id gets a holding even when neither world offers the object, so that it can be
  // downloaded at all.
  for (const auto& objectId : std::as_const(_listed)) _holdings[{Type::object, objectId}].listed = true;
  // Each holding has an entry or the list mark by now, so settle erases none and the loop may run
  // over the map. That is also why the gathered keys are not needed here.
  for (auto& [key, holding] : _holdings) settle(key, holding);
}

void DownloadListQueue::forgetAll() {
  // Only the holdings know what was counted, so the shared counts are reduced before they are
  // cleared. The priority, the journal positions and the counts' pointer stay.
  for (const auto& [key, holding] : _holdings) {
    if (holding.countsForProgress) countShared(key, -1);
  }
  _order.clear();
  _holdings.clear();
  _readers.clear();
  _offers.clear();
  _listed.clear();
  _progressTenths = 0;
}

bool DownloadListQueue::collectChanged(QSet<QString>& objectIds) const {
  const auto collect = [&objectIds](const QString& objectId) { objectIds.insert(objectId); };
  const bool localNamed = WorldLocalData::shared()->objectChanges().forEachSince(_localPosition, collect);
  // The server's journal is asked first in this expression, so it is read whatever the local one
  // returned. Unless both return true, offerChanged sets the gathered ids aside.
  return WorldServerData::shared()->objectChanges().forEachSince(_serverPosition, collect) && localNamed;
}

void DownloadListQueue::followJournals() {
  _localPosition = WorldLocalData::shared()->objectChanges().position();
  _serverPosition = WorldServerData::shared()->objectChanges().position();
}

// An object that changed is expanded again, and so is every offer that looked it up; one that no longer is offered, or
// whose sort key changed, leaves its place, and the offers after the first place that changed move.
bool DownloadListQueue::offerChanged(const DownloadFilterInfo& entry, std::vector<DownloadQueueKey>& touched,
                                     Placements& placements) {
  QSet<QString> changed;
  // After building anew it returns false and leaves touched as it was, so the caller must then
  // look at all keys.
  if (!collectChanged(changed)) {
    offerAll(entry);
    return false;
  }
  followJournals();
  if (changed.isEmpty()) return true;
  ++_change;
  // Ids and not pointers, since an offer found here may itself be erased further down; its id is
  // then taken out again.
  QSet<QString> toExpand;
  for (const auto& objectId : std::as_const(changed)) {
    const auto readers = _readers.find(objectId);
    if (readers == _readers.end()) continue;
    for (const auto* reader : readers->second) toExpand.insert(reader->objectId);
  }
  // Past the end means that nothing moved.
  std::size_t firstMoved = _order.size();
  for (const auto& objectId : std::as_const(changed)) {
    // The caller's map keeps placements already worked out, so each object is looked up once for
    // as long as the map is passed on. It holds good only while the worlds stay unchanged.
    const auto [placed, isNew] = placements.try_emplace(objectId);
    if (isNew) placed->second = placement(objectId);
    const auto& where = placed->second;
    const auto known = _offers.find(objectId);
    const bool keepsPlace =
        known != _offers.end() && where && std::pair(known->second.sortKey, known->second.serverOnly) == *where;
    // Must come before the new sort key is stored, because the search goes by the old one.
    if (known != _offers.end() && !keepsPlace) unplace(known->second, firstMoved);
    if (!where) {
      if (known != _offers.end()) {
        // Holdings and readers point into the offer, so both are released before it is erased.
        withdraw(known->second.entries, touched);
        dropReads(known->second);
        _offers.erase(known);
      }
      toExpand.remove(objectId);
      continue;
    }
    // Expanded even if it keeps its place, as the change may alter which keys it brings.
    toExpand.insert(objectId);
    if (keepsPlace) continue;
    auto& offer = _offers[objectId];
    offer.objectId = objectId;
    std::tie(offer.sortKey, offer.serverOnly) = *where;
    place(offer, firstMoved);
  }
  // Positions first: the entries held anew count for the progress by where their offers stand.
  const auto nearTheBound = renumberFrom(firstMoved);
  for (const auto& objectId : std::as_const(toExpand)) {
    expandAgain(_offers.at(objectId), entry, touched);
  }
  for (auto* offer : nearTheBound) {
    if (toExpand.contains(offer->objectId)) continue;
    placeEntries(*offer);
    for (const auto& moved : offer->entries) settle(moved.key, *moved.holding);
  }
  for (const auto& key : touched) settle(key);
  return true;
}

// Only the difference is marked: going from A and B to B and C clears A, marks C and leaves B
// alone. A's holding then goes in settle unless entries still need it.
void DownloadListQueue::setListed(const QSet<QString>& objectIds, std::vector<DownloadQueueKey>& touched) {
  ++_change;
  const auto mark = [this, &touched](const QString& objectId, bool listed) {
    const DownloadQueueKey key{Type::object, objectId};
    _holdings[key].listed = listed;
    touched.push_back(key);
  };
  for (const auto& objectId : std::as_const(_listed)) {
    if (!objectIds.contains(objectId)) mark(objectId, false);
  }
  for (const auto& objectId : objectIds) {
    if (!_listed.contains(objectId)) mark(objectId, true);
  }
  _listed = objectIds;
  for (const auto& key : touched) settle(key);
}

void DownloadListQueue::place(Offer& offer, std::size_t& firstMoved) {
  const auto at = std::lower_bound(_order.begin(), _order.end(), &offer, comesBefore);
  // Everything before the smallest index touched keeps its position, so renumbering can start
  // there.
  firstMoved = std::min(firstMoved, static_cast<std::size_t>(at - _order.begin()));
  _order.insert(at, &offer);
}

void DownloadListQueue::unplace(const Offer& offer, std::size_t& firstMoved) {
  const auto at = std::lower_bound(_order.begin(), _order.end(), &offer, comesBefore);
  // An offer that is not in the order is left alone, and firstMoved with it.
  if (at == _order.end() || *at != &offer) return;
  firstMoved = std::min(firstMoved, static_cast<std::size_t>(at - _order.begin()));
  _order.erase(at);
}

// Expanded where nothing else is queued, at no value: what it brings are its offsets from where it stands.
QSet<QString> DownloadListQueue::expand(Offer& offer, const DownloadFilterInfo& entry) {
  // Created ahead of the expansion, so that it can name afterwards the objects looked up on the
  // way. These become the offer's reads.
  ObjectLookupRecord lookups;
  DownloadQueue expanded;
  DownloadObjectExpansion(expanded, entry).enqueueObject(offer.objectId, 0);
  offer.entries.clear();
  offer.entries.reserve(expanded.count());
  offer.leastOffset = 0;
  for (const auto& [key, queued] : expanded.idToPriorityMap()) {
    offer.entries.push_back({key, queued.priority, queued.value, &offer});
    // Starts from 0 and so never rises above it, which makes it a lower bound for all offsets of
    // the offer.
    offer.leastOffset = std::min(offer.leastOffset, queued.priority);
  }
  return lookups.objectIds();
}

void DownloadListQueue::expandAgain(Offer& offer, const DownloadFilterInfo& entry,
                                    std::vector<DownloadQueueKey>& keys) {
  // Moved, the entries stay where the holdings point.
  const auto before = std::move(offer.entries);
  withdraw(before, keys);
  // Runs after the withdrawal and before hold: the old holdings are still there, and hold takes
  // their pointers over for keys that come back.
  const auto reads = expand(offer, entry);
  hold(offer, before, keys);
  noteReads(offer, reads);
}

void DownloadListQueue::hold(Offer& offer, const std::vector<Entry>& before, std::vector<DownloadQueueKey>& keys) {
  for (auto& held : offer.entries) {
    const auto same =
        std::find_if(before.begin(), before.end(), [&held](const Entry& old) { return old.key == held.key; });
    held.holding = same != before.end() ? same->holding : &_holdings[held.key];
    // The slot is the entry's index in its holding, which lets withdraw remove it without a
    // search. The holding keeps the entry's address, so the vector must not grow or be copied
    // afterwards.
    held.slot = held.holding->entries.size();
    held.holding->entries.push_back(&held);
    keys.push_back(held.key);
  }
  placeEntries(offer);
}

// Holdings left without entries stay until they are settled.
void DownloadListQueue::withdraw(const std::vector<Entry>& entries, std::vector<DownloadQueueKey>& keys) {
  for (const auto& held : entries) {
    auto& others = held.holding->entries;
    // The last entry fills the gap: taking a out of a, b, c puts c at index 0, gives it slot 0 and
    // leaves c, b. If the entry is the last one itself, it is only popped.
    others[held.slot] = others.back();
    others[held.slot]->slot = held.slot;
    others.pop_back();
    held.holding->belowTheBound -= held.belowTheBound ? 1 : 0;
    keys.push_back(held.key);
  }
}

// An object changed mostly looks up what it looked up before.
void DownloadListQueue::noteReads(Offer& offer, const QSet<QString>& reads) {
  // The offer's reads are distinct, so equal sizes and full containment mean equal sets, and the
  // index can stay as it is.
  const bool same = static_cast<qsizetype>(offer.reads.size()) == reads.size() &&
                    std::all_of(offer.reads.begin(), offer.reads.end(),
                                [&reads](const Readers::value_type* readers) { return reads.contains(readers->first); });
  if (same) return;
  dropReads(offer);
  offer.reads.reserve(static_cast<std::size_t>(reads.size()));
  for (const auto& objectId : reads) {
    auto& readers = *_readers.try_emplace(objectId).first;
    readers.second.push_back(&offer);
    offer.reads.push_back(&readers);
  }
}

void DownloadListQueue::dropReads(Offer& offer) {
  for (auto* readers : offer.reads) {
    std::erase(readers->second, &offer);
    // The key is copied because the original lies in the element being erased.
    if (readers->second.empty()) _readers.erase(QString(readers->first));
  }
  offer.reads.clear();
}

std::vector<DownloadListQueue::Offer*> DownloadListQueue::renumberFrom(std::size_t firstMoved) {
  std::vector<Offer*> nearTheBound;
  for (std::size_t position = firstMoved; position < _order.size(); ++position) {
    auto* offer = _order[position];
    if (offer->position == position) continue;
    const std::size_t earlier = std::min(offer->position, position);
    offer->position = position;
    // The earlier of the two positions gives the lower values. If even the least offset does not
    // fall below the bound from there, no entry was or gets below it, and the offer can be
    // skipped.
    if (base(earlier) + offer->leastOffset < downloadProgressBound) nearTheBound.push_back(offer);
  }
  return nearTheBound;
}

void DownloadListQueue::placeEntries(Offer& offer) {
  for (auto& held : offer.entries) {
    const bool below = base(offer.position) + held.offset < downloadProgressBound;
    // The holding's count changes only when an entry crosses the bound.
    if (below == held.belowTheBound) continue;
    held.belowTheBound = below;
    if (below)
      ++held.holding->belowTheBound;
    else
      --held.holding->belowTheBound;
  }
}

void DownloadListQueue::settle(const DownloadQueueKey& key) {
  // A key among the changes twice may have left already.
  const auto holding = _holdings.find(key);
  if (holding != _holdings.end()) settle(key, holding->second);
}

void DownloadListQueue::settle(const DownloadQueueKey& key, Holding& holding) {
  // Keys may be named several times in one change; the stamp lets the first call do the work and
  // ends the others here.
  if (holding.countedIn == _change) return;
  holding.countedIn = _change;
  const bool given = holding.listed || !holding.entries.empty();
  // One entry below the bound is enough. A listed key stands at the bare priority, so that is what
  // is compared for it.
  const bool counts = holding.belowTheBound > 0 || (holding.listed && _priority < downloadProgressBound);
  if (counts != holding.countsForProgress) {
    holding.countsForProgress = counts;
    // What a key adds depends on its type alone, so the same amount is taken back when it stops
    // counting.
    _progressTenths += (counts ? 1 : -1) * downloadProgressTenths(key.type);
    countShared(key, counts ? 1 : -1);
  }
  // The key may lie in the holding itself.
  if (!given) _holdings.erase(DownloadQueueKey(key));
}
