#pragma once

#include <QHash>
#include <QString>

#include <functional>
#include <map>

// Which items of a store changed, and in which order, for those who keep something built from the store and bring it
// up to date with only what changed. A reader keeps the position it has seen the journal up to. Positions are unique
// across every journal of the process, so that a position taken from a journal made before this one counts as older
// than all of it. Written and read on the main thread.
class ChangeJournal {
 public:
  ChangeJournal();

  // The position after the latest change.
  qint64 position() const { return _position; }
  void note(const QString& id);
  // Every item may have changed (the store was emptied or read anew, or changed in a way that names no item).
  void noteAll();
  // Calls the body once with each id noted after the position, the latest last. False, and no call, when every item
  // may have changed since: the reader builds anew from the whole store.
  bool forEachSince(qint64 position, const std::function<void(const QString& id)>& body) const;

 private:
  qint64 _position;
  // Readers from before this position cannot learn what changed.
  qint64 _allChangedAt;
  std::map<qint64, QString> _idsByPosition;
  QHash<QString, qint64> _positionsById;
};
