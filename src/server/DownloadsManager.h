#pragma once

#include "core/DelegatorSet.h"
#include "server/DataRequestObjectInfo.h"
#include "server/DataRequestStatus.h"
#include "server/DownloadFilterInfo.h"
#include "server/DownloadQueueKey.h"
#include "server/DownloadsManagerDelegate.h"
#include "server/DownloadsProgressDelegate.h"
#include "server/FullDiskHold.h"
#include "server/socketio/ReconnectBackoff.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

class DataRequestProtocol;
class MediaEntryData;
class ObjectData;
class QTimer;

// Decides what is fetched from the content server and in which order. Once a second a run rebuilds the
// source queues from the priority objects, the current user and the worlds (a list's queue whole only when what it is
// made of besides the objects changed, as its stamp tells; otherwise for the objects that changed alone), merges what still needs a download into the download queue and starts downloads, at most four at a time and only while the server
// has approved the connection. An entry whose request failed waits before it is asked for again, twice as long
// after each failure in a row, up to a minute. A request lost with its connection may be the one that ended it
// (an answer over the message limit, a server that drops the connection rather than answer), or the link may
// just be weak; the two cannot be told apart. Such a request opens the next connection, among the first asked once
// the link is approved again, when a weak link is least likely to drop. Lost a second time in a row, it is asked
// alone, so that the one that ends the connection is found out while the others go on, and it waits ten seconds,
// then ten times as long after each further end, up to ten minutes: never given up, and yet asked only rarely once
// it has ended the connection a few times. Reopening a connection goes ahead of the entries of the request's own
// band only, so that lost background work never comes before what the visitor is shown. The visitor choosing its
// object or pressing play asks for it at once. While the disk is full the files wait but for one tried now and then.
// Everything runs on the main thread.
class DownloadsManager : public std::enable_shared_from_this<DownloadsManager> {
 public:
  enum class DownloadMode { objectNormal, objectRecursive, objectAllData, publicCode };
  using EntryType = DownloadEntryType;
  using QueueKey = DownloadQueueKey;
  using ReadyHandler = std::function<void(const QString& objectId)>;
  // Told the id the caller declared.
  using FailureHandler = std::function<void(const QString& id)>;
  using ApprovalCheck = std::function<bool()>;
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Requests running at the same time.
  static constexpr std::size_t maxRunningDownloads = 4;
  // The wait after an entry's first failure, and the longest wait.
  static constexpr std::chrono::milliseconds firstRetryDelay{1000};
  static constexpr std::chrono::milliseconds longestRetryDelay{60000};
  // The wait of an entry lost with its connection the second time in a row; it grows by the factor with each
  // further end, up to the longest.
  static constexpr std::chrono::milliseconds lostAgainWait{10000};
  static constexpr int lostWaitGrowth = 10;
  static constexpr std::chrono::milliseconds longestLostWait{600000};
  // A file whose answer comes not whole this many times in a row is held so by the server: the answer is unusable.
  static constexpr int notWholeAnswersInARow = 3;

  // One object declared important by a caller; a smaller priority value is fetched earlier. The ready handler
  // runs at most once, with the object id, as soon as the object and its group are known. The failure handler runs
  // in its place, at most once, when the object, its lookup or its group was given up: it will not come in this run.
  class PriorityObjectInfo {
   public:
    static std::shared_ptr<PriorityObjectInfo> create(QString id, double priority, DownloadMode mode,
                                                      ReadyHandler readyHandler = nullptr,
                                                      FailureHandler failureHandler = nullptr) {
      return std::shared_ptr<PriorityObjectInfo>(
          new PriorityObjectInfo(std::move(id), priority, mode, std::move(readyHandler), std::move(failureHandler)));
    }
    // Calls the ready handler, and drops both, when the object's group is known.
    void notifyIfReady(const ObjectData& object);
    // Calls the failure handler, and drops both.
    void notifyFailure();

    // An object id, or a public id in mode publicCode.
    QString id;
    double priority;
    DownloadMode mode;
    ReadyHandler readyHandler;
    FailureHandler failureHandler;

   private:
    PriorityObjectInfo(QString id_, double priority_, DownloadMode mode_, ReadyHandler readyHandler_,
                       FailureHandler failureHandler_)
        : id(std::move(id_)),
          priority(priority_),
          mode(mode_),
          readyHandler(std::move(readyHandler_)),
          failureHandler(std::move(failureHandler_)) {}
  };

  using PriorityObjects = std::map<QString, std::shared_ptr<PriorityObjectInfo>>;

  static std::shared_ptr<DownloadsManager> shared();
  // The file that playing the entry reads: its recording, else its text; none when it has neither.
  static std::optional<QueueKey> fileToPlay(const MediaEntryData& entry);
  // Every request goes through the given data requests; downloads start only while the check answers true.
  // Without a check the server link's approval counts. The timer runs only when asked for; the clock times
  // the waits after failures, and the free bytes tell when room came back to a full disk.
  static std::shared_ptr<DownloadsManager> create(std::shared_ptr<DataRequestProtocol> dataRequest = nullptr,
                                                  ApprovalCheck isConnectionApproved = nullptr, bool withTimer = false,
                                                  Clock clock = &std::chrono::steady_clock::now,
                                                  FullDiskHold::FreeBytes freeBytes = &FullDiskHold::freeBytesOfTheData);
  virtual ~DownloadsManager();

  // The priority objects by caller key; callers without a ready handler may write and clear entries directly
  // and then call updateObjectLists.
  PriorityObjects& priorityObjectsMap() { return _priorityObjectsMap; }

  // Replaces what the key held. A public id is resolved through the recognition's public-id map; the ready handler
  // runs at once when the object and its group are known already, else when they arrive; the failure handler at once
  // when one of them was given up already, else when it is.
  void setPriorityObject(const QString& key, const QString& id, DownloadMode mode, ReadyHandler readyHandler,
                         double priority, FailureHandler failureHandler = nullptr);
  void removePriorityObject(const QString& key);
  // Runs the waiting ready handlers whose objects have arrived, and the failure handlers of those given up.
  void checkPriorityObjectsReady();
  // Whether the entry still waits for its download; with raisePriority a queued entry moves to the front.
  bool isDownloadPending(EntryType type, const QString& id, bool raisePriority);
  // The server refused the entry or its answer could not be used: it will not be asked for again in this run.
  bool hasFailedForGood(EntryType type, const QString& id) const { return _damagedResponseKeys.contains({type, id}); }
  // Failed for good, or failed so often, with the link up or lost with it, that it waits the longest wait: whoever
  // waits for it had better stop. Asking at the user's request still fetches it.
  bool isUnavailableForNow(EntryType type, const QString& id) const;
  // Whether a missing entry is fetched now or at the next run: the link is up, and it was neither given up nor waits
  // after failures. Whoever needs it may wait for it; otherwise nothing fetches it for a while.
  bool isOnItsWay(EntryType type, const QString& id) const;
  // The user asks for an entry that waits after failures: it is asked for at once (alone, when it was lost with the
  // connection), and waits longer again if that fails too. False for an entry that does not wait, so that an entry
  // is asked at most once per wait however often the user asks.
  bool askAgainAtUsersRequest(EntryType type, const QString& id);
  // The visitor chose the object: it, its files and the group its presentation waits for are asked for at once where
  // they wait after failures; for an object not on the device yet, its files and group as soon as it arrives.
  void askAgainForObject(const QString& objectId);
  // The visitor scanned the public link of an object the device does not know yet: the lookup is asked for at once
  // where it waits, and the object, its files and group as soon as the lookup brings it.
  void askAgainForPublicId(const QString& publicId);
  // Clearing and a server switch take objects, groups and the user's data out of the worlds: what they took counts as
  // never downloaded again, and is asked for as soon as something wants it.
  void forgetDownloaded();
  // After a server switch the old server's waits and refusals no longer hold, and the answers it still owes are not
  // taken for the new server's.
  void forgetServer();
  // Asks for a list run; at most one is pending at a time, and calls while one is pending join it.
  virtual void updateObjectLists();
  // The list runs asked for so far.
  int objectListUpdateCount() const { return _objectListUpdateCount; }
  // One run of the scheduler.
  void tick();
  void startDownloads();

  DelegatorSet<DownloadsManagerDelegate>& delegates() { return _delegates; }
  void setProgressDelegate(const std::weak_ptr<DownloadsProgressDelegate>& delegate) { _progressDelegate = delegate; }
  std::shared_ptr<DownloadsProgressDelegate> progressDelegate() const { return _progressDelegate.lock(); }
  double oldDownloadProgressValue() const { return _oldDownloadProgressValue; }

  // The filters of the last list run, by description.
  std::vector<std::shared_ptr<DownloadFilterInfo>> filterList() const { return _filterList; }
  const DownloadQueue& toDownloadQueue() const { return _toDownloadQueue; }
  const std::unordered_set<QueueKey, DownloadQueueKeyHash>& processingKeys() const { return _processingKeys; }

 protected:
  DownloadsManager(std::shared_ptr<DataRequestProtocol> dataRequest, ApprovalCheck isConnectionApproved, Clock clock,
                   FullDiskHold::FreeBytes freeBytes);

 private:
  struct Retry {
    ReconnectBackoff backoff;
    std::chrono::milliseconds wait{0};
    // Unset until the wait of a request lost with its connection begins.
    std::optional<std::chrono::steady_clock::time_point> notBefore{};
    bool lostWithConnection = false;
    int connectionEndsInARow = 0;
    int notWholeInARow = 0;
  };

  struct ListRunReplies;
  void requestObjectLists();
  void noteListRunReply(ListRunReplies& replies, bool usable);
  static QByteArray playingFilterAsListed();
  void requestRevisionNumbers(const std::shared_ptr<ListRunReplies>& replies);
  void handleObjectList(DownloadFilterInfo& entry, DataRequestStatus status,
                        const std::map<QString, DataRequestObjectInfo>& objects);
  void handleRevisionNumbers(const std::map<QString, qint64>& objectRevisions,
                             const std::map<QString, qint64>& groupRevisions,
                             const std::map<QString, qint64>& userRevisions);
  void takeOverQueue(DownloadFilterInfo& entry, const std::vector<std::shared_ptr<DownloadFilterInfo>>& previous);
  void rebuildSourceQueues();
  // Whether a key still wants a download, by key, as asked in one run.
  using WantingAnswers = std::unordered_map<QueueKey, bool, DownloadQueueKeyHash>;
  void rebuildFilterQueue(DownloadFilterInfo& entry, bool lookAgain, DownloadListQueue::Placements& placements,
                          WantingAnswers& answers);
  void fillHighPriorityQueue();
  void noteNeedsUpdate(const QueueKey& key);
  // Looks at every key of the queue, or at those given, whether it still wants a download.
  void noteWanting(DownloadFilterInfo& entry);
  void noteWanting(DownloadFilterInfo& entry, const std::vector<QueueKey>& keys);
  void noteWanting(DownloadFilterInfo& entry, const std::vector<QueueKey>& keys, WantingAnswers& answers);
  void mergeQueue(const DownloadQueue& queue);
  void mergeWanting(DownloadFilterInfo& entry);
  // Queues the entry where it needs a download now; false when it will not want one before something changes.
  bool enqueueEntry(const QueueKey& key, const QStringList& list, double value);
  bool isStillWanted(const QueueKey& key);
  bool isNeeded(const QueueKey& key);
  static bool needsDownload(const QueueKey& key);
  bool isWanted(const QueueKey& key) const;
  bool startElement(const QueueKey& key, const QStringList& list);
  void finish(const QueueKey& key);
  void recordStatus(const QueueKey& key, DataRequestStatus status);
  // Nothing asks for the entry again in this run; whoever waits for it as a priority object hears so.
  void giveUp(const QueueKey& key);
  void checkPriorityObject(PriorityObjectInfo& info);
  bool isGivenUp(const PriorityObjectInfo& info, const std::optional<QString>& objectId,
                 const ObjectData* object) const;
  // Starts or lengthens the wait of an entry whose request failed; a usable answer ends it.
  void noteRetry(const QueueKey& key, DataRequestStatus status);
  void giveUpAfterNotWholeAnswers(const QueueKey& key);
  static std::chrono::milliseconds lostWait(int connectionEndsInARow);
  bool isWaitingToRetry(const QueueKey& key) const;
  void beginWaitsAfterReconnect();
  // Tells the delegates when the link went down since the last run.
  void noteLink(bool approved);
  int connectionEndsInARow(const QueueKey& key) const;
  void handleObjectCompletion(const QueueKey& key, DataRequestStatus status, const std::optional<QString>& objectId);
  void handleFileCompletion(const QueueKey& key, const QStringList& list, DataRequestStatus status);
  // What the file's answer tells of the room on the disk.
  void noteRoom(const QueueKey& key, DataRequestStatus status);
  void settleLateFile(const QueueKey& key);
  // entryId: the media entry that reads the file, or the activator of a trained picture.
  void fileArrived(const QueueKey& key, const QString& objectId, const QString& entryId);
  // atRun: called by a run of the scheduler, which has taken in what the last arrivals bring.
  void updateProgress(bool atRun);
  double nextProgress(double total, double missing, bool atRun);

  std::shared_ptr<DataRequestProtocol> _dataRequest;
  ApprovalCheck _isConnectionApproved;
  Clock _clock;
  std::unique_ptr<QTimer> _timer;
  DelegatorSet<DownloadsManagerDelegate> _delegates;
  std::weak_ptr<DownloadsProgressDelegate> _progressDelegate;
  PriorityObjects _priorityObjectsMap;
  bool _isObjectListProcessed = false;
  // Empty until the first list run.
  QByteArray _listedPlayingFilter;
  int _objectListUpdateCount = 0;
  DownloadQueue _toDownloadQueue;
  std::unordered_set<QueueKey, DownloadQueueKeyHash> _processingKeys;
  std::unordered_set<QueueKey, DownloadQueueKeyHash> _damagedResponseKeys;
  std::unordered_map<QueueKey, bool, DownloadQueueKeyHash> _needUpdateMap;
  // An entry needing nothing may need a download again: the sources' wanting keys are looked at anew.
  bool _wantingStale = false;
  std::unordered_map<QueueKey, Retry, DownloadQueueKeyHash> _retries;
  // Objects the visitor chose before they were on the device.
  QSet<QString> _chosenObjectsAwaited;
  // Public links the visitor scanned before the device knew their objects.
  QSet<QString> _chosenPublicIdsAwaited;
  // Counts the server switches; a request belongs to the server of the count it started under.
  quint64 _serverGeneration = 0;
  // As the last run found the link.
  bool _isLinkUp = false;
  FullDiskHold _fullDisk;
  // The file let through to try whether the full disk has room again.
  std::optional<QueueKey> _fullDiskTry;
  double _oldDownloadProgressValue = 0;
  // The weight missing at the last report; 0 before a download begins.
  double _lastMissing = 0;
  // Whether the replies of a list run have all come usable since the start or the last server switch.
  bool _areListsIn = false;
  bool _isProgressScheduled = false;
  DownloadFilterInfo _highPrioFilter;
  DownloadFilterInfo _highPrioAllFilter;
  // How many lists of the last list run count each key for the progress.
  DownloadListQueue::SharedCounts _progressCounts;
  std::vector<std::shared_ptr<DownloadFilterInfo>> _filterList;
};
