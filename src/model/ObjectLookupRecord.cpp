/*
 * Links each thread's living records into a stack through _outer, so they must be destroyed in
 * reverse order of creation, on their own thread.
 */
#include "model/ObjectLookupRecord.h"

namespace {

thread_local ObjectLookupRecord* innermostRecord = nullptr;

}  // namespace

ObjectLookupRecord::ObjectLookupRecord() : _outer(innermostRecord) { innermostRecord = this; }

ObjectLookupRecord::~ObjectLookupRecord() { innermostRecord = _outer; }

void ObjectLookupRecord::note(const QString& objectId) {
  for (auto* record = innermostRecord; record; record = record->_outer) record->_objectIds.insert(objectId);
}
