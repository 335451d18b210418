#pragma once

#include "core/FileStore.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Writes files atomically on a thread of its own, so that saving many files does not hold the main thread: each
// write waits for the disk. It writes in batches with one sync for all of them (a slow disk takes tens of
// milliseconds a sync), the user's own changes before what downloads brought, and a file handed over again before it
// was written only once, with its newest content. FileStore keeps every other use of a file in step with it: a read
// waits for the file's write still to come, a write or a removal drops it (it holds older content, or would bring a
// removed file back) and waits for the one under way.
class BackgroundFileWriter {
 public:
  // Told on the main thread whether the file was written.
  using Done = std::function<void(bool written)>;
  // A batch ends at either limit, so that a change handed over during a long download waits for one batch at most.
  static constexpr std::size_t batchFileLimit = 100;
  static constexpr qsizetype batchByteLimit = 4 << 20;
  // A file whose writes keep failing (a full disk, a folder in its place) is tried again after a wait that doubles
  // with each failure in a row, not at every save.
  static constexpr std::chrono::milliseconds firstRetryWait{2000};
  static constexpr std::chrono::milliseconds longestRetryWait{60000};

  static std::shared_ptr<BackgroundFileWriter> shared();
  // The writer if one was made; never makes one.
  static std::shared_ptr<BackgroundFileWriter> existing();

  BackgroundFileWriter();
  // Writes what was handed over, then ends its thread.
  ~BackgroundFileWriter();
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  // Hands over the file's whole content. Content of the file still waiting is replaced by this, and its done told this
  // one's outcome. When after names a file whose last write failed, this one is not written either: what it holds
  // relies on that file being on disk, which is why it is also written only once that file's waiting write is.
  void write(const QString& path, QByteArray data, Done done, const QString& after = {},
             FileStore::Origin origin = FileStore::Origin::user);
  // Returns once every file handed over so far was written or given up, their done told: a quit that waits here
  // leaves nothing untold. A file waiting to be tried again is tried at once. Once cutShort answers true (it is asked
  // several times a second), the files still waiting are given up at once, told as not written and named in the log.
  void waitForAll(const std::function<bool()>& cutShort = {});
  // Returns once no write of the file waits or runs (one waiting to be tried again is tried at once); with
  // dropWaiting the waiting one is dropped first, told as not written.
  void settle(const QString& path, bool dropWaiting);
  // The file was written elsewhere: the files that rely on it may be written again.
  void noteWritten(const QString& path);

 private:
  using Clock = std::chrono::steady_clock;

  struct Job {
    QString path;
    QByteArray data;
    std::vector<Done> dones;
    QString after;
    FileStore::Origin origin;
  };
  using Queue = std::list<Job>;

  struct Failure {
    int inARow = 0;
    Clock::time_point retryAt;
  };

  struct Batch {
    std::vector<Job> jobs;
    // Per job: whether the file it relies on is on disk.
    std::vector<bool> mayWrite;
    qsizetype bytes = 0;
  };

  void work();
  // Under the lock: the next batch, the user's changes first; when it is empty, nextRetry tells when a file waiting to
  // be tried again is due.
  Batch takeBatch(std::optional<Clock::time_point>& nextRetry);
  // Answers the job that came next in its queue.
  Queue::iterator takeInto(Batch& batch, Queue::iterator job);
  // Whether the job may go into the batch now; may take the waiting job of the file it relies on in its place.
  bool mayTake(Batch& batch, const Job& job, std::optional<Clock::time_point>& nextRetry);
  bool isDue(const QString& path, std::optional<Clock::time_point>& nextRetry) const;
  void noteOutcome(const QString& path, bool written);
  Queue& queueOf(FileStore::Origin origin);
  bool isBusyWith(const QString& path) const;
  // Under the lock; answers the names of the files given up.
  QStringList dropAllWaiting();
  // Under the lock.
  void report(const std::vector<Done>& dones, bool written);
  // On the main thread.
  void tellReports();

  mutable std::mutex _mutex;
  std::condition_variable _changed;
  Queue _userQueue;
  Queue _downloadQueue;
  QHash<QString, Queue::iterator> _waiting;
  QSet<QString> _runningPaths;
  // Files whose last write failed.
  QHash<QString, Failure> _failures;
  // Files a read or a wait for every file waits for: tried without waiting for their retry.
  QHash<QString, int> _awaited;
  int _waitsForAll = 0;
  // Outcomes not yet told to their done.
  std::vector<std::function<void()>> _reports;
  bool _isEnding = false;
  std::thread _thread;
};
