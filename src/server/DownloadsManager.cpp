#include "server/DownloadsManager.h"

#include "core/AutoSave.h"
#include "core/CodingContext.h"
#include "model/ActivatorData.h"
#include "model/FilterData.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/UserServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldQueries.h"
#include "model/WorldServerData.h"
#include "platform/app/Log.h"
#include "platform/app/RegisteredDelegate.h"
#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"
#include "server/DataFileWriter.h"
#include "server/DownloadFilterListBuilder.h"
#include "server/DownloadObjectExpansion.h"
#include "server/PhysicalObjectsDelegate.h"
#include "server/ServerCommunicationManager.h"
#include "server/ServerDataRequest.h"
#include "settings/SettingsManager.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

using Type = DownloadEntryType;

constexpr std::chrono::milliseconds runInterval{1000};
constexpr double userGroupValue = 0.2;
constexpr int objectListLimit = 1000;

// A request lost with its connection opens the next one, ahead of every entry of its own band: the visitor's (what the
// progress counts) or the background's.
double reopeningValue(double value) {
  return value < downloadProgressBound ? -1.0 : std::nextafter(downloadProgressBound, 0.0);
}

// Public ids are mapped by sensing; without it none is known.
std::optional<QString> registeredObjectIdForPublicId(const QString& publicId) {
  const auto sensing = RegisteredDelegate<PhysicalObjectsDelegate>::get();
  return sensing ? sensing->objectIdForPublicId(publicId) : std::nullopt;
}

double progressWeight(Type type) { return downloadProgressTenths(type) / 10.0; }

// The file a file entry writes; absent for other entries and for ids that cannot name a file.
std::optional<QString> filePath(const DownloadQueueKey& key) {
  switch (key.type) {
    case Type::avatarFile:
      return MediaEntryData::avatarImageFileURL(key.id);
    case Type::sightFile:
      return ActivatorData::sightImageURL(key.id);
    case Type::soundtrackFile:
      return MediaEntryData::recordingFileURL(key.id);
    case Type::textFile:
      return MediaEntryData::textFileURL(key.id);
    default:
      return std::nullopt;
  }
}

// An object that holds a file, and its entry that reads it: a media entry, or the activator of a trained picture.
struct FileHolder {
  QString objectId;
  QString entryId;
  bool operator==(const FileHolder&) const = default;
};

// The entries of the object that read the file of the entry: a trained picture's activator, else its media entries.
QStringList holdingEntryIds(const ObjectData& object, const DownloadQueueKey& key) {
  if (key.type == Type::sightFile) return object.activators().contains(key.id) ? QStringList{key.id} : QStringList{};
  QStringList entryIds;
  const auto& container = object.mediaContainer();
  if (!container) return entryIds;
  for (const auto& [mediaId, entry] : container->mediaEntryTable()) {
    if (entry && (entry->fileId() == key.id || entry->textFileId() == key.id)) entryIds.append(mediaId);
  }
  return entryIds;
}

// Every object that holds the file, on the device or as a server copy, once for each entry that reads it. Not only the
// object it was asked for: files are shared by id, so an object kept by a switch or sent by the new server may use it
// as well.
std::vector<FileHolder> holdersInTheWorlds(const DownloadQueueKey& key) {
  std::vector<FileHolder> holders;
  const auto look = [&key, &holders](const std::shared_ptr<ObjectData>& object, bool&) {
    if (!object) return;
    for (const auto& entryId : holdingEntryIds(*object, key)) {
      FileHolder holder{object->objectId(), entryId};
      // A local copy and its server copy read the file through the same entry.
      if (std::find(holders.begin(), holders.end(), holder) == holders.end()) holders.push_back(std::move(holder));
    }
  };
  WorldLocalData::shared()->forEachObject(true, look);
  WorldServerData::shared()->forEachObject(true, look);
  return holders;
}

bool isFileEntry(Type type) {
  return type == Type::avatarFile || type == Type::sightFile || type == Type::soundtrackFile ||
         type == Type::textFile;
}

// The smallest number of strings each entry's request needs.
qsizetype neededStrings(Type type) {
  switch (type) {
    case Type::avatarFile:
    case Type::textFile:
      return 2;
    case Type::sightFile:
      return 1;
    case Type::soundtrackFile:
      return 3;
    default:
      return 0;
  }
}

bool isServerLinkApproved() {
  const auto link = SharedInstance<ServerCommunicationManager>::existing();
  return link && link->connectionApproved();
}

}  // namespace

void DownloadsManager::PriorityObjectInfo::notifyIfReady(const ObjectData& object) {
  if (!readyHandler) return;
  if (!WorldServerData::shared()->groups()->data().count(object.userGroupId().value_or(QString()))) return;
  // Cleared before the call, so that a handler that declares the object again is not called twice.
  const auto handler = std::exchange(readyHandler, nullptr);
  failureHandler = nullptr;
  handler(object.objectId());
}

void DownloadsManager::PriorityObjectInfo::notifyFailure() {
  readyHandler = nullptr;
  if (const auto handler = std::exchange(failureHandler, nullptr)) handler(id);
}

std::shared_ptr<DownloadsManager> DownloadsManager::shared() {
  return SharedInstance<DownloadsManager>::get([] { return create(ServerDataRequest::create(), nullptr, true); });
}

std::optional<DownloadsManager::QueueKey> DownloadsManager::fileToPlay(const MediaEntryData& entry) {
  if (!entry.fileId().isEmpty()) return QueueKey{Type::soundtrackFile, entry.fileId()};
  if (!entry.textFileId().isEmpty()) return QueueKey{Type::textFile, entry.textFileId()};
  return std::nullopt;
}

std::shared_ptr<DownloadsManager> DownloadsManager::create(std::shared_ptr<DataRequestProtocol> dataRequest,
                                                           ApprovalCheck isConnectionApproved, bool withTimer,
                                                           Clock clock, FullDiskHold::FreeBytes freeBytes) {
  if (!dataRequest) dataRequest = ServerDataRequest::create();
  if (!isConnectionApproved) isConnectionApproved = isServerLinkApproved;
  std::shared_ptr<DownloadsManager> manager(new DownloadsManager(
      std::move(dataRequest), std::move(isConnectionApproved), std::move(clock), std::move(freeBytes)));
  if (withTimer) {
    manager->_timer = std::make_unique<QTimer>();
    manager->_timer->setInterval(runInterval);
    QObject::connect(manager->_timer.get(), &QTimer::timeout, [weak = std::weak_ptr(manager)] {
      MainQueue::async([weak] {
        if (const auto live = weak.lock()) live->tick();
      });
    });
    manager->_timer->start();
  }
  return manager;
}

DownloadsManager::DownloadsManager(std::shared_ptr<DataRequestProtocol> dataRequest,
                                   ApprovalCheck isConnectionApproved, Clock clock, FullDiskHold::FreeBytes freeBytes)
    : _dataRequest(std::move(dataRequest)),
      _isConnectionApproved(std::move(isConnectionApproved)),
      _clock(std::move(clock)),
      _fullDisk(_clock, std::move(freeBytes)) {
  _highPrioFilter.description = QStringLiteral("High Prio");
  _highPrioFilter.filter = SettingsManager::shared()->playingFilter();
  _highPrioAllFilter.description = QStringLiteral("High Prio All");
  _highPrioAllFilter.filter =
      FilterData::create(FilterData::GroupDefaultMode::enabled, FilterData::LanguageDefaultMode::known);
}

DownloadsManager::~DownloadsManager() = default;

void DownloadsManager::setPriorityObject(const QString& key, const QString& id, DownloadMode mode,
                                         ReadyHandler readyHandler, double priority, FailureHandler failureHandler) {
  const auto info = PriorityObjectInfo::create(id, priority, mode, std::move(readyHandler), std::move(failureHandler));
  _priorityObjectsMap[key] = info;
  checkPriorityObject(*info);
  updateObjectLists();
}

void DownloadsManager::removePriorityObject(const QString& key) {
  _priorityObjectsMap.erase(key);
  updateObjectLists();
}

void DownloadsManager::checkPriorityObjectsReady() {
  // A handler may change the map; the snapshot keeps the walk valid.
  const auto priorityObjects = _priorityObjectsMap;
  for (const auto& [key, info] : priorityObjects) checkPriorityObject(*info);
}

void DownloadsManager::checkPriorityObject(PriorityObjectInfo& info) {
  if (!info.readyHandler) return;
  std::optional<QString> objectId = info.id;
  if (info.mode == DownloadMode::publicCode) objectId = registeredObjectIdForPublicId(info.id);
  const auto object = objectId ? findObjectInWorlds(*objectId) : nullptr;
  if (object) info.notifyIfReady(*object);
  // Without a failure handler the ready handler stays: a server switch forgets what was given up.
  if (info.failureHandler && isGivenUp(info, objectId, object.get())) info.notifyFailure();
}

// An object on the device needs nothing more of itself, only its group.
bool DownloadsManager::isGivenUp(const PriorityObjectInfo& info, const std::optional<QString>& objectId,
                                 const ObjectData* object) const {
  if (info.mode == DownloadMode::publicCode && hasFailedForGood(Type::publicId, info.id)) return true;
  if (object) return hasFailedForGood(Type::userGroup, object->userGroupId().value_or(QString()));
  return objectId && hasFailedForGood(Type::object, *objectId);
}

bool DownloadsManager::isDownloadPending(EntryType type, const QString& id, bool raisePriority) {
  const QueueKey key{type, id};
  if (_toDownloadQueue.contains(key)) {
    if (raisePriority) _toDownloadQueue.update(key, 0);
    return true;
  }
  if (_processingKeys.contains(key)) return true;
  if (isFileEntry(type)) return needsDownload(key);
  const auto need = _needUpdateMap.find(key);
  return need != _needUpdateMap.end() && need->second;
}

void DownloadsManager::forgetDownloaded() {
  std::erase_if(_needUpdateMap, [](const auto& entry) { return !entry.second; });
  _wantingStale = true;
  _lastMissing = 0;
  updateObjectLists();
}

void DownloadsManager::forgetServer() {
  ++_serverGeneration;
  _toDownloadQueue.removeAll();
  _processingKeys.clear();
  _retries.clear();
  _damagedResponseKeys.clear();
  _needUpdateMap.clear();
  _chosenObjectsAwaited.clear();
  _chosenPublicIdsAwaited.clear();
  _wantingStale = true;
  _areListsIn = false;
  _lastMissing = 0;
  updateObjectLists();
}

void DownloadsManager::updateObjectLists() {
  if (_isObjectListProcessed) return;
  _isObjectListProcessed = true;
  ++_objectListUpdateCount;
  MainQueue::async([weak = weak_from_this()] {
    if (const auto live = weak.lock()) live->requestObjectLists();
  });
}

// The playing filter as the lists over it were last asked for.
QByteArray DownloadsManager::playingFilterAsListed() {
  QJsonObject json;
  SettingsManager::shared()->playingFilter()->encode(json, CodingContext::file());
  return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// The replies of one list run: until those of a run have all come usable, nothing tells what there is to fetch.
struct DownloadsManager::ListRunReplies {
  quint64 serverGeneration = 0;
  // One more while the requests are sent, so that replies that come at once do not count the run done too early.
  int awaited = 1;
  bool usable = true;
};

void DownloadsManager::noteListRunReply(ListRunReplies& replies, bool usable) {
  replies.usable = replies.usable && usable;
  if (--replies.awaited > 0 || !replies.usable || replies.serverGeneration != _serverGeneration) return;
  _areListsIn = true;
  updateProgress(true);
}

void DownloadsManager::requestObjectLists() {
  if (!_isObjectListProcessed) return;
  _listedPlayingFilter = playingFilterAsListed();
  auto previous = std::exchange(_filterList,
                                DownloadFilterListBuilder::build(_priorityObjectsMap, QDateTime::currentDateTimeUtc()));
  for (const auto& entry : _filterList) takeOverQueue(*entry, previous);
  // A list the run dropped counts no more; its reply may still come, and changes only its own queue.
  for (const auto& entry : previous) entry->listQueue.shareCounts(nullptr);
  for (const auto& entry : _filterList) entry->listQueue.shareCounts(&_progressCounts);
  const auto replies = std::make_shared<ListRunReplies>(ListRunReplies{_serverGeneration});
  for (const auto& entry : _filterList) {
    ++replies->awaited;
    // A reply may come after a later run replaced the entry; it then changes the discarded one.
    _dataRequest->getObjectList(entry->description, entry->filter, objectListLimit,
                                [weak = weak_from_this(), entry, replies](DataRequestStatus status,
                                                                          std::optional<QString>,
                                                                          DataRequestProtocol::ObjectInfos objects) {
                                  const auto live = weak.lock();
                                  if (!live) return;
                                  live->handleObjectList(*entry, status, objects);
                                  live->noteListRunReply(*replies, status != DataRequestStatus::failed);
                                });
  }
  // The revisions are asked for what the queues hold now, so that an object declared just before is compared
  // in this run and not only in the next one.
  rebuildSourceQueues();
  requestRevisionNumbers(replies);
  tick();
  noteListRunReply(*replies, true);
  _isObjectListProcessed = false;
}

void DownloadsManager::requestRevisionNumbers(const std::shared_ptr<ListRunReplies>& replies) {
  QSet<QString> objectIds;
  QSet<QString> groupIds;
  QSet<QString> userIds;
  const auto world = WorldServerData::shared();
  const auto ask = [&](const QueueKey& key) {
    if (key.type == Type::object && world->findObject(key.id)) objectIds.insert(key.id);
    if (key.type == Type::userGroup && world->groups()->data().count(key.id)) groupIds.insert(key.id);
  };
  for (auto* entry : {&_highPrioFilter, &_highPrioAllFilter}) {
    entry->queue.forEachEntry([&ask](const QueueKey& key, double value, const QStringList&) {
      if (value < downloadProgressBound) ask(key);
    });
  }
  for (const auto& entry : _filterList) {
    entry->listQueue.forEachKey([&ask](const QueueKey& key, bool belowTheBound) {
      if (belowTheBound) ask(key);
    });
  }
  if (const auto userId = SettingsManager::shared()->userData()->userId()) userIds.insert(*userId);
  if (objectIds.isEmpty() && groupIds.isEmpty() && userIds.isEmpty()) return;
  ++replies->awaited;
  _dataRequest->getRevisionNumber(
      objectIds, groupIds, userIds,
      [weak = weak_from_this(), replies](DataRequestStatus status, std::optional<QString>,
                                         DataRequestProtocol::Revisions objects, DataRequestProtocol::Revisions groups,
                                         DataRequestProtocol::Revisions users) {
        const auto live = weak.lock();
        if (!live) return;
        live->handleRevisionNumbers(objects, groups, users);
        live->noteListRunReply(*replies, status != DataRequestStatus::failed);
      });
}

void DownloadsManager::handleObjectList(DownloadFilterInfo& entry, DataRequestStatus status,
                                        const std::map<QString, DataRequestObjectInfo>& objects) {
  if (status == DataRequestStatus::failed) return;
  QSet<QString> listed;
  for (const auto& [objectId, info] : objects) {
    listed.insert(objectId);
    const auto held = std::dynamic_pointer_cast<ObjectServerData>(WorldServerData::shared()->findObject(objectId));
    if (!held || held->serverRevision() < info.revisionNumber) noteNeedsUpdate({Type::object, objectId});
  }
  if (entry.serverObjectIds == listed) return;
  entry.serverObjectIds = listed;
  if (!entry.builtFrom) return;
  std::vector<QueueKey> touched;
  entry.listQueue.setListed(listed, touched);
  noteWanting(entry, touched);
}

// A list run makes its entries anew; one named as before takes over the queue of the last, without the objects of the
// last answer, and keeps it where its stamp shows nothing else changed.
void DownloadsManager::takeOverQueue(DownloadFilterInfo& entry,
                                     const std::vector<std::shared_ptr<DownloadFilterInfo>>& previous) {
  const auto last = std::find_if(previous.begin(), previous.end(), [&entry](const auto& old) {
    return old->description == entry.description && old->builtFrom;
  });
  if (last == previous.end()) return;
  auto& old = **last;
  entry.listQueue = std::move(old.listQueue);
  entry.builtFrom = std::move(old.builtFrom);
  entry.wanting = std::move(old.wanting);
  old.builtFrom.reset();
  std::vector<QueueKey> touched;
  entry.listQueue.setListed(entry.serverObjectIds, touched);
  noteWanting(entry, touched);
}

// The sources' wanting keys leave out what needed nothing when last looked at: the key is wanted again where it is
// queued.
void DownloadsManager::noteNeedsUpdate(const QueueKey& key) {
  _needUpdateMap[key] = true;
  for (const auto& entry : _filterList) {
    if (entry->listQueue.contains(key)) entry->wanting.insert(key);
  }
}

void DownloadsManager::handleRevisionNumbers(const std::map<QString, qint64>& objectRevisions,
                                             const std::map<QString, qint64>& groupRevisions,
                                             const std::map<QString, qint64>& userRevisions) {
  const auto world = WorldServerData::shared();
  for (const auto& [objectId, revision] : objectRevisions) {
    const auto held = std::dynamic_pointer_cast<ObjectServerData>(world->findObject(objectId));
    if (!held || held->serverRevision() < revision) noteNeedsUpdate({Type::object, objectId});
  }
  for (const auto& [groupId, revision] : groupRevisions) {
    const auto& groups = world->groups()->data();
    const auto held = groups.find(groupId);
    if (held == groups.end() || !held->second || held->second->serverRevision < revision)
      noteNeedsUpdate({Type::userGroup, groupId});
  }
  const auto user = SettingsManager::shared()->userData();
  for (const auto& [userId, revision] : userRevisions) {
    if (user->userId() == userId && user->serverRevision() < revision) noteNeedsUpdate({Type::user, userId});
  }
  tick();
}

// Rating every object held takes the main thread for long once thousands are held, and mostly few of them change: a
// queue is built anew only when its stamp changed, and otherwise takes in only the objects that changed.
void DownloadsManager::rebuildSourceQueues() {
  fillHighPriorityQueue();
  const bool lookAgain = std::exchange(_wantingStale, false);
  // The lists share what changed: each object is placed, and each key asked of the disk, once per run.
  DownloadListQueue::Placements placements;
  WantingAnswers answers;
  for (const auto& entry : _filterList) rebuildFilterQueue(*entry, lookAgain, placements, answers);
}

void DownloadsManager::rebuildFilterQueue(DownloadFilterInfo& entry, bool lookAgain,
                                          DownloadListQueue::Placements& placements, WantingAnswers& answers) {
  auto stamp = DownloadSourceStamp::of(entry);
  std::vector<QueueKey> touched;
  bool whole = entry.builtFrom != stamp;
  if (whole) {
    entry.listQueue.offerAll(entry);
    entry.builtFrom = std::move(stamp);
  } else {
    whole = !entry.listQueue.offerChanged(entry, touched, placements);
  }
  if (whole || lookAgain)
    noteWanting(entry);
  else
    noteWanting(entry, touched, answers);
}

// Files are asked of the disk here: a file that an object still names goes only with a change of that object, which
// touches its keys.
void DownloadsManager::noteWanting(DownloadFilterInfo& entry) {
  entry.wanting.clear();
  entry.listQueue.forEachKey([this, &entry](const QueueKey& key, bool) {
    if (isStillWanted(key)) entry.wanting.insert(key);
  });
}

void DownloadsManager::noteWanting(DownloadFilterInfo& entry, const std::vector<QueueKey>& keys) {
  WantingAnswers answers;
  noteWanting(entry, keys, answers);
}

void DownloadsManager::noteWanting(DownloadFilterInfo& entry, const std::vector<QueueKey>& keys,
                                   WantingAnswers& answers) {
  for (const auto& key : keys) {
    if (!entry.listQueue.contains(key)) {
      entry.wanting.erase(key);
      continue;
    }
    const auto [answer, isNew] = answers.try_emplace(key, false);
    if (isNew) answer->second = isStillWanted(key);
    if (answer->second)
      entry.wanting.insert(key);
    else
      entry.wanting.erase(key);
  }
}

void DownloadsManager::mergeWanting(DownloadFilterInfo& entry) {
  std::erase_if(entry.wanting, [this, &entry](const QueueKey& key) {
    const auto queued = entry.listQueue.find(key);
    return !queued || !enqueueEntry(key, queued->second, queued->first);
  });
}

void DownloadsManager::tick() {
  const bool approved = _isConnectionApproved();
  noteLink(approved);
  // The waits of requests lost with the connection begin with the approval, so that those without one are queued at
  // once, ahead of everything else.
  if (approved) beginWaitsAfterReconnect();
  // The last answers of the lists over the playing filter name what it let through then: a group turned off since
  // would be fetched from them until the next periodic list run. The lists are made anew at once, without those
  // answers, and the run is theirs.
  if (!_listedPlayingFilter.isEmpty() && playingFilterAsListed() != _listedPlayingFilter) {
    if (!std::exchange(_isObjectListProcessed, true)) ++_objectListUpdateCount;
    requestObjectLists();
    return;
  }
  rebuildSourceQueues();
  mergeQueue(_highPrioFilter.queue);
  mergeQueue(_highPrioAllFilter.queue);
  for (const auto& entry : _filterList) mergeWanting(*entry);
  startDownloads();
  updateProgress(true);
}

void DownloadsManager::fillHighPriorityQueue() {
  // The settings replace their playing filter when they load: each run rates against the one in force.
  _highPrioFilter.filter = SettingsManager::shared()->playingFilter();
  _highPrioFilter.queue.removeAll();
  _highPrioAllFilter.queue.removeAll();
  auto& queue = _highPrioAllFilter.queue;
  const auto priorityObjects = _priorityObjectsMap;
  for (const auto& [key, info] : priorityObjects) {
    if (info->mode == DownloadMode::publicCode) {
      queue.push({Type::publicId, info->id}, {}, info->priority);
      continue;
    }
    const auto local = WorldLocalData::shared()->findObject(info->id);
    // An object that exists only on the device has nothing to fetch.
    if (local && !local->master()) {
      info->notifyIfReady(*local);
      continue;
    }
    const auto& filterInfo = info->mode == DownloadMode::objectAllData ? _highPrioAllFilter : _highPrioFilter;
    DownloadObjectExpansion(queue, filterInfo).enqueueObject(info->id, info->priority);
  }
  const auto user = SettingsManager::shared()->userData();
  if (!user->userId()) return;
  queue.push({Type::user, *user->userId()}, {}, 0);
  for (const auto& [groupId, rights] : user->groupRights()) queue.push({Type::userGroup, groupId}, {}, userGroupValue);
}

void DownloadsManager::mergeQueue(const DownloadQueue& queue) {
  queue.forEachEntry([this](const QueueKey& key, double value, const QStringList& list) {
    enqueueEntry(key, list, value);
  });
}

bool DownloadsManager::enqueueEntry(const QueueKey& key, const QStringList& list, double value) {
  if (_damagedResponseKeys.contains(key)) return false;
  if (_processingKeys.contains(key) || isWaitingToRetry(key)) return true;
  if (!isNeeded(key)) return false;
  _toDownloadQueue.push(key, list, connectionEndsInARow(key) == 1 ? reopeningValue(value) : value);
  return true;
}

bool DownloadsManager::isStillWanted(const QueueKey& key) {
  if (_damagedResponseKeys.contains(key)) return false;
  return _processingKeys.contains(key) || isWaitingToRetry(key) || isNeeded(key);
}

bool DownloadsManager::isNeeded(const QueueKey& key) {
  // Files are asked of the disk each time: a file removed later must come again.
  if (isFileEntry(key.type)) return needsDownload(key);
  const auto cached = _needUpdateMap.find(key);
  return cached != _needUpdateMap.end() ? cached->second : (_needUpdateMap[key] = needsDownload(key));
}

bool DownloadsManager::needsDownload(const QueueKey& key) {
  switch (key.type) {
    case Type::object:
      return !WorldServerData::shared()->findObject(key.id);
    case Type::avatarFile:
    case Type::sightFile:
    case Type::soundtrackFile:
    case Type::textFile: {
      // An id that cannot name a file is asked for anyway: the request refuses it for good.
      const auto path = filePath(key);
      return !path || !DataFileWriter::exists(path);
    }
    case Type::userGroup:
      return !WorldServerData::shared()->groups()->data().count(key.id);
    case Type::user: {
      const auto user = SettingsManager::shared()->userData();
      return user->userId() == key.id && user->serverRevision() < 1;
    }
    case Type::publicId: {
      const auto objectId = registeredObjectIdForPublicId(key.id);
      return !objectId || !WorldServerData::shared()->findObject(*objectId);
    }
  }
  return false;
}

bool DownloadsManager::isWanted(const QueueKey& key) const {
  if (_highPrioFilter.queue.contains(key) || _highPrioAllFilter.queue.contains(key)) return true;
  return std::any_of(_filterList.begin(), _filterList.end(),
                     [&key](const auto& entry) { return entry->listQueue.contains(key); });
}

void DownloadsManager::startDownloads() {
  if (!_isConnectionApproved()) return;
  const auto runsAlone = [this](const QueueKey& key) { return connectionEndsInARow(key) > 1; };
  const auto isNoFile = [](const QueueKey& key) { return !isFileEntry(key.type); };
  while (_processingKeys.size() < maxRunningDownloads &&
         std::none_of(_processingKeys.begin(), _processingKeys.end(), runsAlone)) {
    auto popped = _fullDisk.admitsFile() ? _toDownloadQueue.pop() : _toDownloadQueue.pop(isNoFile);
    if (!popped) return;
    auto& [key, value, list] = *popped;
    if (!isWanted(key)) continue;
    // It keeps its turn: nothing behind it starts before what runs now has ended and it has run alone.
    if (runsAlone(key) && !_processingKeys.empty()) {
      _toDownloadQueue.push(key, list, value);
      return;
    }
    if (!startElement(key, list) || !isFileEntry(key.type)) continue;
    if (_fullDisk.isHolding()) _fullDiskTry = key;
    _fullDisk.noteFileStarted();
  }
}

bool DownloadsManager::startElement(const QueueKey& key, const QStringList& list) {
  if (list.size() < neededStrings(key.type)) return false;
  std::optional<MediaEntryData::MediaType> mediaType;
  if (key.type == Type::soundtrackFile) {
    mediaType = MediaEntryData::mediaTypeFromRawValue(list[2]);
    if (!mediaType) return false;
  }
  _processingKeys.insert(key);
  // Completions hold the manager until they have run. The answers of a server switched away from are dropped: the
  // request's key may already run again at the new server.
  const auto isCurrent = [self = shared_from_this(), generation = _serverGeneration] {
    return self->_serverGeneration == generation;
  };
  auto fileDone = [this, key, list, isCurrent](DataRequestStatus status, std::optional<QString>) {
    if (isCurrent()) {
      handleFileCompletion(key, list, status);
    } else if (status == DataRequestStatus::success) {
      settleLateFile(key);
    }
  };
  switch (key.type) {
    case Type::object:
    case Type::publicId:
      _dataRequest->objectData(key.id, [this, key, isCurrent](DataRequestStatus status,
                                                               std::optional<QString> objectId, std::optional<QString>) {
        if (isCurrent()) handleObjectCompletion(key, status, objectId);
      });
      break;
    case Type::avatarFile:
      _dataRequest->getMediaData(list[0], list[1], MediaEntryData::MediaType::avatar, key.id, fileDone);
      break;
    case Type::sightFile:
      _dataRequest->getSightImage(list[0], key.id, fileDone);
      break;
    case Type::soundtrackFile:
      _dataRequest->getMediaData(list[0], list[1], *mediaType, key.id, fileDone);
      break;
    case Type::textFile:
      _dataRequest->getTextData(list[0], list[1], key.id, fileDone);
      break;
    case Type::userGroup:
      _dataRequest->getGroupData(key.id, [this, key, isCurrent](DataRequestStatus status, std::optional<QString>,
                                                                std::shared_ptr<UserGroupServerData> group) {
        if (!isCurrent()) return;
        recordStatus(key, status);
        if (status == DataRequestStatus::success && group) {
          _delegates.invoke([&key](DownloadsManagerDelegate& delegate) { delegate.userGroupDownloaded(key.id); });
          checkPriorityObjectsReady();
        }
        finish(key);
      });
      break;
    case Type::user:
      _dataRequest->requestUserStatus(
          key.id, [this, key, isCurrent](DataRequestStatus status, std::optional<QString>, std::optional<QString>,
                                         std::optional<QString>) {
            if (!isCurrent()) return;
            recordStatus(key, status);
            if (status == DataRequestStatus::success)
              _delegates.invoke([&key](DownloadsManagerDelegate& delegate) { delegate.userDownloaded(key.id); });
            finish(key);
          });
      break;
  }
  return true;
}

void DownloadsManager::recordStatus(const QueueKey& key, DataRequestStatus status) {
  if (status == DataRequestStatus::success || status == DataRequestStatus::nothingToDo) _needUpdateMap[key] = false;
  if (status == DataRequestStatus::damaged) giveUp(key);
  noteRetry(key, status);
  giveUpAfterNotWholeAnswers(key);
}

void DownloadsManager::giveUp(const QueueKey& key) {
  _damagedResponseKeys.insert(key);
  if (!isFileEntry(key.type)) checkPriorityObjectsReady();
}

// Each not-whole answer carries the whole file, up to the size limit: a server that holds the file damaged would
// otherwise be asked for it every minute for as long as the application lives.
void DownloadsManager::giveUpAfterNotWholeAnswers(const QueueKey& key) {
  const auto retry = _retries.find(key);
  if (retry == _retries.end() || retry->second.notWholeInARow < notWholeAnswersInARow) return;
  Log::print(QStringLiteral("Download of %1 given up: its answer was not whole %2 times in a row")
                 .arg(Log::outside(key.id))
                 .arg(retry->second.notWholeInARow));
  _retries.erase(retry);
  giveUp(key);
}

// A server that keeps failing one answer, or drops the connection whenever it is asked, would otherwise be
// asked again every run for as long as the application lives.
void DownloadsManager::noteRetry(const QueueKey& key, DataRequestStatus status) {
  if (status != DataRequestStatus::failed && status != DataRequestStatus::notExist &&
      status != DataRequestStatus::notWhole && status != DataRequestStatus::noRoom) {
    _retries.erase(key);
    return;
  }
  auto& retry =
      _retries.try_emplace(key, Retry{ReconnectBackoff(firstRetryDelay, longestRetryDelay, 0.0)}).first->second;
  retry.notWholeInARow = status == DataRequestStatus::notWhole ? retry.notWholeInARow + 1 : 0;
  // The link goes down before the requests it carried fail. Counted from the failure, the wait would pass while
  // the link comes back, and the request that ended the connection would be asked again at once each time.
  retry.lostWithConnection = !_isConnectionApproved();
  retry.notBefore.reset();
  if (!retry.lostWithConnection) {
    retry.connectionEndsInARow = 0;
    retry.wait = retry.backoff.nextDelay(0.0);
    retry.notBefore = _clock() + retry.wait;
    return;
  }
  // Asked alone from the second end on, an entry lost with the connection again and again is likely what ends it:
  // every further ask would fail whatever else the link carries at that moment.
  ++retry.connectionEndsInARow;
  retry.wait = lostWait(retry.connectionEndsInARow);
  if (retry.wait == longestLostWait)
    Log::print(QStringLiteral("Download of %1 waits %2 minutes: the connection ended %3 times in a row with it")
                   .arg(Log::outside(key.id))
                   .arg(longestLostWait.count() / 60000)
                   .arg(retry.connectionEndsInARow));
}

std::chrono::milliseconds DownloadsManager::lostWait(int connectionEndsInARow) {
  if (connectionEndsInARow < 2) return std::chrono::milliseconds(0);
  auto wait = lostAgainWait;
  for (int end = 2; end < connectionEndsInARow && wait < longestLostWait; ++end) wait *= lostWaitGrowth;
  return std::min(wait, longestLostWait);
}

bool DownloadsManager::askAgainAtUsersRequest(EntryType type, const QString& id) {
  const QueueKey key{type, id};
  const auto retry = _retries.find(key);
  if (retry == _retries.end() || !isWaitingToRetry(key)) return false;
  retry->second.notBefore = _clock();
  return true;
}

bool DownloadsManager::isUnavailableForNow(EntryType type, const QString& id) const {
  const QueueKey key{type, id};
  if (_damagedResponseKeys.contains(key)) return true;
  const auto retry = _retries.find(key);
  if (retry == _retries.end() || !isWaitingToRetry(key)) return false;
  return retry->second.wait == (retry->second.lostWithConnection ? longestLostWait : longestRetryDelay);
}

bool DownloadsManager::isOnItsWay(EntryType type, const QString& id) const {
  const QueueKey key{type, id};
  return _isConnectionApproved() && !_damagedResponseKeys.contains(key) && !isWaitingToRetry(key);
}

void DownloadsManager::noteLink(bool approved) {
  const bool lost = _isLinkUp && !approved;
  _isLinkUp = approved;
  if (lost) _delegates.invoke([](DownloadsManagerDelegate& delegate) { delegate.linkLost(); });
}

void DownloadsManager::askAgainForObject(const QString& objectId) {
  const auto object = findObjectInWorlds(objectId);
  // Its group and files are known only once it is here: they are asked for then.
  if (!object) _chosenObjectsAwaited.insert(objectId);
  if (object && object->userGroupId()) askAgainAtUsersRequest(Type::userGroup, *object->userGroupId());
  DownloadQueue entries;
  DownloadObjectExpansion(entries, _highPrioAllFilter).enqueueObject(objectId, 0);
  entries.forEachEntry([this, &objectId](const QueueKey& key, double, const QStringList& list) {
    // A file entry's first string names the object the file belongs to.
    const bool isObjectsOwn =
        key.type == Type::object ? key.id == objectId : isFileEntry(key.type) && list.value(0) == objectId;
    if (isObjectsOwn) askAgainAtUsersRequest(key.type, key.id);
  });
}

void DownloadsManager::askAgainForPublicId(const QString& publicId) {
  _chosenPublicIdsAwaited.insert(publicId);
  askAgainAtUsersRequest(Type::publicId, publicId);
}

bool DownloadsManager::isWaitingToRetry(const QueueKey& key) const {
  const auto retry = _retries.find(key);
  return retry != _retries.end() && (!retry->second.notBefore || _clock() < *retry->second.notBefore);
}

void DownloadsManager::beginWaitsAfterReconnect() {
  for (auto& [key, retry] : _retries) {
    if (!retry.notBefore) retry.notBefore = _clock() + retry.wait;
  }
}

int DownloadsManager::connectionEndsInARow(const QueueKey& key) const {
  const auto retry = _retries.find(key);
  return retry != _retries.end() && retry->second.lostWithConnection ? retry->second.connectionEndsInARow : 0;
}

void DownloadsManager::finish(const QueueKey& key) {
  _processingKeys.erase(key);
  // A batch of downloads has ended: what it brought is written now rather than after the usual pause.
  if (_processingKeys.empty() && _toDownloadQueue.isEmpty()) AutoSave::shared()->saveChanges();
  // Posted, so that a request completing at once does not re-enter the loop that started it.
  MainQueue::async([weak = weak_from_this()] {
    if (const auto live = weak.lock()) live->startDownloads();
  });
  // Answers come many at a time during a city's download: the progress is told once for those of one turn.
  if (std::exchange(_isProgressScheduled, true)) return;
  MainQueue::async([weak = weak_from_this()] {
    const auto live = weak.lock();
    if (!live) return;
    live->_isProgressScheduled = false;
    live->updateProgress(false);
  });
}

void DownloadsManager::handleFileCompletion(const QueueKey& key, const QStringList& list, DataRequestStatus status) {
  noteRoom(key, status);
  recordStatus(key, status);
  if (isUnavailableForNow(key.type, key.id)) {
    _delegates.invoke([&key](DownloadsManagerDelegate& delegate) { delegate.fileDownloadFailed(key.type, key.id); });
  }
  if (status == DataRequestStatus::success) fileArrived(key, list[0], key.type == Type::sightFile ? key.id : list[1]);
  finish(key);
}

void DownloadsManager::noteRoom(const QueueKey& key, DataRequestStatus status) {
  const bool wasTry = _fullDiskTry == key;
  if (wasTry) _fullDiskTry.reset();
  if (status == DataRequestStatus::noRoom) {
    _fullDisk.noteNoRoom(wasTry);
  } else if (status == DataRequestStatus::success || status == DataRequestStatus::nothingToDo) {
    _fullDisk.noteRoom();
  } else if (wasTry) {
    _fullDisk.noteTryEnded();
  }
}

// The old server's answer wrote its file after the switch took away what it had to take; an answer that found the file
// there did not succeed and never comes here, so that nobody else's file is removed. Where an object of the worlds
// holds the file, those waiting for it can go on: it is announced for those objects, since the one it was asked for
// may be gone. Otherwise nothing would ever delete it, and a new server that used the same id would be taken to have
// sent it.
void DownloadsManager::settleLateFile(const QueueKey& key) {
  if (const auto holders = holdersInTheWorlds(key); !holders.empty()) {
    for (const auto& holder : holders) fileArrived(key, holder.objectId, holder.entryId);
    return;
  }
  const auto path = filePath(key);
  if (!path || !QFile::remove(*path)) return;
  Log::print(QStringLiteral("File %1 of the server switched away from removed: no object holds it")
                 .arg(Log::outside(key.id)));
}

void DownloadsManager::fileArrived(const QueueKey& key, const QString& objectId, const QString& entryId) {
  if (key.type == Type::sightFile) {
    if (const auto local = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId)))
      local->setTriedReconstructImage(false);
  }
  _delegates.invoke([&key, &objectId, &entryId](DownloadsManagerDelegate& delegate) {
    switch (key.type) {
      case Type::avatarFile:
        delegate.avatarFileDownloaded(objectId, entryId, key.id);
        break;
      case Type::sightFile:
        delegate.sightFileDownloaded(objectId, entryId, key.id);
        break;
      case Type::soundtrackFile:
        delegate.soundtrackFileDownloaded(objectId, entryId, key.id);
        break;
      case Type::textFile:
        delegate.textFileDownloaded(objectId, entryId, key.id);
        break;
      default:
        break;
    }
  });
}

void DownloadsManager::handleObjectCompletion(const QueueKey& key, DataRequestStatus status,
                                              const std::optional<QString>& objectId) {
  noteRetry(key, status);
  if (!objectId) {
    if (status == DataRequestStatus::damaged) giveUp(key);
    finish(key);
    return;
  }
  if (key.type == Type::publicId && status == DataRequestStatus::success) {
    const auto object = WorldServerData::shared()->findObject(*objectId);
    if (object && object->tagValue(QStringLiteral("PublicId")) != key.id) {
      Log::print(QStringLiteral("Error: Object returned for public ID ") + Log::outside(key.id) +
                 QStringLiteral(" has not the right tag inside"));
      giveUp(key);
      finish(key);
      return;
    }
    if (object) {
      if (const auto sensing = RegisteredDelegate<PhysicalObjectsDelegate>::get()) sensing->mapPublicId(key.id, *objectId);
    } else {
      Log::print(QStringLiteral("Error: Object returned for public ID ") + Log::outside(key.id) +
                 QStringLiteral(" not exist"));
    }
  }
  if (status == DataRequestStatus::success || status == DataRequestStatus::nothingToDo) {
    const bool wasChosen = _chosenObjectsAwaited.remove(*objectId);
    const bool wasScanned = key.type == Type::publicId && _chosenPublicIdsAwaited.remove(key.id);
    if (wasChosen || wasScanned) askAgainForObject(*objectId);
    checkPriorityObjectsReady();
    _needUpdateMap[key] = false;
    if (status == DataRequestStatus::success)
      _delegates.invoke([&objectId](DownloadsManagerDelegate& delegate) { delegate.objectDownloaded(*objectId); });
  }
  if (status == DataRequestStatus::damaged) giveUp(key);
  finish(key);
}

// Each source counts its entries below the bound; the lists' queues keep their counts, and how many lists count each
// key, so that only what waits, runs or waits again after a failure is looked up at each call, once. An entry counts as missing until it is here or no longer
// wanted: a file that failed, a full disk's among them, is still to come.
void DownloadsManager::updateProgress(bool atRun) {
  double total = 0;
  double missing = 0;
  const auto isMissing = [this](const QueueKey& key) {
    return _toDownloadQueue.contains(key) || _processingKeys.contains(key) || isWaitingToRetry(key);
  };
  for (auto* entry : {&_highPrioFilter, &_highPrioAllFilter}) {
    entry->queue.forEachEntry([&](const QueueKey& key, double value, const QStringList&) {
      if (value >= downloadProgressBound) return;
      const double weight = progressWeight(key.type);
      total += weight;
      if (isMissing(key)) missing += weight;
    });
  }
  // Added once for each list that counts the key, as the sum over the lists came to.
  const auto countedBy = [this](const QueueKey& key) {
    double weight = 0;
    const auto counted = _progressCounts.find(key);
    for (int list = 0; counted != _progressCounts.end() && list < counted->second; ++list)
      weight += progressWeight(key.type);
    return weight;
  };
  for (const auto& entry : _filterList) total += entry->listQueue.progressWeight();
  // A queued value is the least any source gave the key (or less): background work queued at or above the bound counts
  // in no source, and is not looked up in each list.
  for (const auto& [key, queued] : _toDownloadQueue.idToPriorityMap()) {
    if (queued.priority < downloadProgressBound) missing += countedBy(key);
  }
  for (const auto& key : _processingKeys) {
    if (!_toDownloadQueue.contains(key)) missing += countedBy(key);
  }
  for (const auto& [key, retry] : _retries) {
    if (!_toDownloadQueue.contains(key) && !_processingKeys.contains(key) && isWaitingToRetry(key))
      missing += countedBy(key);
  }
  const double progress = nextProgress(total, missing, atRun);
  if (progress == _oldDownloadProgressValue) return;
  _oldDownloadProgressValue = progress;
  if (const auto delegate = _progressDelegate.lock()) delegate->downloadProgressChanged(progress < 0.99, progress);
}

// Within one download the bar only goes forward: what comes takes its share of the way that is left, and what is found
// to be missing besides makes the steps after it shorter. It is full only when nothing is missing, once the lists have
// told what there is, and at a run: an object that has just come brings its files with the next run. A download that
// begins anew, after a full bar or after the worlds were emptied, starts from what the device holds.
double DownloadsManager::nextProgress(double total, double missing, bool atRun) {
  const double shown = _oldDownloadProgressValue;
  if (missing <= 0) {
    if (!atRun || !_areListsIn) return shown;
    _lastMissing = 0;
    return 1;
  }
  double progress = shown;
  if (_lastMissing <= 0 || shown >= 1)
    progress = std::max(0.0, 1 - missing / total);
  else if (missing < _lastMissing)
    progress = 1 - (1 - shown) * missing / _lastMissing;
  _lastMissing = missing;
  return std::min(progress, std::nextafter(1.0, 0.0));
}
