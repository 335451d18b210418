#include "core/ChangeJournal.h"

#include <atomic>

namespace {

qint64 nextPosition() {
  static std::atomic<qint64> last = 0;
  return ++last;
}

}  // namespace

// Starting with both positions equal makes any position taken earlier, from whichever journal, too
// old to catch up from.
ChangeJournal::ChangeJournal() : _position(nextPosition()), _allChangedAt(_position) {}

void ChangeJournal::note(const QString& id) {
  _position = nextPosition();
  // Only the latest change of an item counts: the journal holds each item once.
  if (const auto known = _positionsById.find(id); known != _positionsById.end()) {
    // The old position is the key of the ordered entry, so that entry goes before the position is
    // overwritten.
    _idsByPosition.erase(known.value());
    known.value() = _position;
  } else {
    _positionsById.insert(id, _position);
  }
  _idsByPosition.emplace(_position, id);
}

void ChangeJournal::noteAll() {
  _position = nextPosition();
  _allChangedAt = _position;
  _idsByPosition.clear();
  _positionsById.clear();
}

bool ChangeJournal::forEachSince(qint64 position, const std::function<void(const QString& id)>& body) const {
  // With noteAll at 7, then a at 8, b at 9 and a again at 10, a reader at 7 gets b, a; a reader at
  // 6 gets false.
  if (position < _allChangedAt) return false;
  // The body must not note changes in this journal: erasing the entry in hand would invalidate the
  // iterator.
  for (auto entry = _idsByPosition.upper_bound(position); entry != _idsByPosition.end(); ++entry) body(entry->second);
  return true;
}
