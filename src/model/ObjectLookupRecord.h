#pragma once

#include <QSet>
#include <QString>

// While a record lives, the ids its thread looks up in the worlds are collected in it (and in the records it lies
// within): what a computation read of the worlds, objects that were not there included, so that it needs doing again
// only when one of those objects changes.
class ObjectLookupRecord {
 public:
  ObjectLookupRecord();
  ~ObjectLookupRecord();
  ObjectLookupRecord(const ObjectLookupRecord&) = delete;
  ObjectLookupRecord& operator=(const ObjectLookupRecord&) = delete;

  const QSet<QString>& objectIds() const { return _objectIds; }

  // The worlds tell of each lookup.
  static void note(const QString& objectId);

 private:
  ObjectLookupRecord* _outer;
  QSet<QString> _objectIds;
};
