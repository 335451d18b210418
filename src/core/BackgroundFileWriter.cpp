/*
 * Queues file contents under one mutex and writes them in batches on a thread of its own. write
 * puts a job into the user or the download queue, and _waiting maps its path to its place there,
 * so a path waits at most once. takeBatch moves jobs out, work writes them with the lock released
 * and notes each outcome, and report collects what the callers are to be told until tellReports
 * runs. One condition variable serves all the waits, so each waiter checks its own condition again
 * after waking.
 */
#include "core/BackgroundFileWriter.h"

#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace {

// How often a wait for every file asks whether it is cut short.
constexpr std::chrono::milliseconds cutShortCheck{50};
// The log names this many files given up, and counts the rest.
constexpr qsizetype namedGivenUpFiles = 20;

}  // namespace

std::shared_ptr<BackgroundFileWriter> BackgroundFileWriter::shared() {
  return SharedInstance<BackgroundFileWriter>::get([] { return std::make_shared<BackgroundFileWriter>(); });
}

std::shared_ptr<BackgroundFileWriter> BackgroundFileWriter::existing() {
  return SharedInstance<BackgroundFileWriter>::existing();
}

// The thread starts during construction and uses the other members at once; _thread is declared
// last so that they are ready by then.
BackgroundFileWriter::BackgroundFileWriter() : _thread([this] { work(); }) {}

BackgroundFileWriter::~BackgroundFileWriter() {
  {
    std::lock_guard lock(_mutex);
    _isEnding = true;
  }
  _changed.notify_all();
  // Joined with the lock released, since the thread needs the lock to write what remains.
  _thread.join();
}

void BackgroundFileWriter::write(const QString& path, QByteArray data, Done done, const QString& after,
                                 FileStore::Origin origin) {
  {
    std::lock_guard lock(_mutex);
    if (const auto waiting = _waiting.constFind(path); waiting != _waiting.constEnd()) {
      // The waiting job keeps its place in the queue and the callbacks it has gathered; only its
      // content and the file it relies on are replaced.
      Job& job = *waiting.value();
      job.data = std::move(data);
      job.after = after;
      if (done) job.dones.push_back(std::move(done));
      if (origin == FileStore::Origin::user && job.origin != origin) {
        // Splicing moves the list node itself, so the iterator kept in _waiting stays valid. Jobs
        // move only this way: a later download write of the same path leaves a user job in the
        // user queue.
        _userQueue.splice(_userQueue.end(), _downloadQueue, waiting.value());
        job.origin = origin;
      }
    } else {
      Queue& queue = queueOf(origin);
      std::vector<Done> dones;
      if (done) dones.push_back(std::move(done));
      queue.push_back({path, std::move(data), std::move(dones), after, origin});
      _waiting.insert(path, std::prev(queue.end()));
    }
  }
  _changed.notify_all();
}

void BackgroundFileWriter::waitForAll(const std::function<bool()>& cutShort) {
  QStringList givenUp;
  {
    std::unique_lock lock(_mutex);
    // While this count is above zero, isDue ignores retry times; the notification wakes a thread
    // that sleeps until the next retry.
    ++_waitsForAll;
    _changed.notify_all();
    while (!_waiting.isEmpty() || !_runningPaths.isEmpty()) {
      if (cutShort && cutShort()) {
        givenUp = dropAllWaiting();
        break;
      }
      // The wait is timed because cutShort may change its answer without anyone notifying.
      _changed.wait_for(lock, cutShortCheck);
    }
    --_waitsForAll;
  }
  if (!givenUp.isEmpty()) {
    // With 25 files given up, 20 are named and unnamed is 5, so the line ends with "and 5 more";
    // with 20 or fewer it is 0.
    const qsizetype unnamed = givenUp.size() - std::min(givenUp.size(), namedGivenUpFiles);
    Log::print(QStringLiteral("The guide ends before %1 file(s) were written: %2%3")
                   .arg(givenUp.size())
                   .arg(givenUp.first(givenUp.size() - unnamed).join(QStringLiteral(", ")))
                   .arg(unnamed > 0 ? QStringLiteral(" and %1 more").arg(unnamed) : QString()));
  }
  tellReports();
}

QStringList BackgroundFileWriter::dropAllWaiting() {
  QStringList names;
  for (Queue* queue : {&_userQueue, &_downloadQueue}) {
    for (const Job& job : *queue) {
      names.append(Log::outside(QFileInfo(job.path).fileName()));
      report(job.dones, false);
    }
    queue->clear();
  }
  _waiting.clear();
  return names;
}

void BackgroundFileWriter::settle(const QString& path, bool dropWaiting) {
  std::unique_lock lock(_mutex);
  // A dropped write is told as not written: whoever waits for it keeps what the file on disk may still need.
  if (const auto waiting = _waiting.constFind(path); dropWaiting && waiting != _waiting.constEnd()) {
    const Queue::iterator job = waiting.value();
    // The callbacks are reported before the erase, which destroys the job that holds them.
    report(job->dones, false);
    queueOf(job->origin).erase(job);
    _waiting.erase(waiting);
  }
  // A count rather than a flag, since several threads may wait for the same path; the last one to
  // finish removes the entry. While it is there, isDue lets the path be tried without its retry
  // wait.
  ++_awaited[path];
  _changed.notify_all();
  _changed.wait(lock, [this, &path] { return !isBusyWith(path); });
  if (--_awaited[path] == 0) _awaited.remove(path);
}

void BackgroundFileWriter::noteWritten(const QString& path) {
  {
    std::lock_guard lock(_mutex);
    _failures.remove(path);
  }
  _changed.notify_all();
}

BackgroundFileWriter::Queue& BackgroundFileWriter::queueOf(FileStore::Origin origin) {
  return origin == FileStore::Origin::user ? _userQueue : _downloadQueue;
}

bool BackgroundFileWriter::isBusyWith(const QString& path) const {
  return _runningPaths.contains(path) || _waiting.contains(path);
}

// What was handed over is written before the thread ends: a quit must not lose the last save.
void BackgroundFileWriter::work() {
  std::unique_lock lock(_mutex);
  for (;;) {
    std::optional<Clock::time_point> nextRetry;
    Batch batch = takeBatch(nextRetry);
    if (batch.jobs.empty()) {
      // Ending makes each waiting file due regardless of its retry time, so a last attempt is made
      // before the thread returns.
      if (_isEnding && _waiting.isEmpty()) return;
      if (nextRetry)
        _changed.wait_until(lock, *nextRetry);
      else
        _changed.wait(lock);
      continue;
    }
    std::vector<std::pair<QString, QByteArray>> files;
    for (std::size_t index = 0; index < batch.jobs.size(); ++index) {
      // The path left _waiting in takeBatch under this same hold of the lock, so isBusyWith sees
      // no gap between waiting and running.
      _runningPaths.insert(batch.jobs[index].path);
      if (batch.mayWrite[index]) files.emplace_back(batch.jobs[index].path, batch.jobs[index].data);
    }
    // The disk work runs without the lock, so that write can hand over more files meanwhile.
    lock.unlock();
    const auto results = FileStore::writeFiles(files);
    lock.lock();
    auto result = results.begin();
    for (std::size_t index = 0; index < batch.jobs.size(); ++index) {
      const Job& job = batch.jobs[index];
      // Results exist only for the jobs that were allowed to write, so the iterator moves on only
      // for those. With mayWrite yes, no, yes there are two results: the first belongs to job 0,
      // the second to job 2.
      const bool written = batch.mayWrite[index] && *result++ == FileStore::WriteResult::written;
      // A job held back by the file it relies on is noted as failed too, so it gets a retry time,
      // and files that rely on it are held back in turn.
      noteOutcome(job.path, written);
      _runningPaths.remove(job.path);
      report(job.dones, written);
    }
    lock.unlock();
    _changed.notify_all();
    lock.lock();
  }
}

BackgroundFileWriter::Batch BackgroundFileWriter::takeBatch(std::optional<Clock::time_point>& nextRetry) {
  Batch batch;
  for (Queue* queue : {&_userQueue, &_downloadQueue}) {
    for (auto job = queue->begin(); job != queue->end();) {
      // The limits are checked before a job is added, so a single file above 4 MiB still goes out,
      // and a batch may exceed the byte limit by its last job.
      if (batch.jobs.size() >= batchFileLimit || batch.bytes >= batchByteLimit) return batch;
      if (mayTake(batch, *job, nextRetry))
        job = takeInto(batch, job);
      else
        ++job;
    }
  }
  return batch;
}

bool BackgroundFileWriter::mayTake(Batch& batch, const Job& job, std::optional<Clock::time_point>& nextRetry) {
  if (!isDue(job.path, nextRetry)) return false;
  if (job.after.isEmpty() || job.after == job.path) return true;
  const auto before = _waiting.constFind(job.after);
  if (before == _waiting.constEnd()) {
    // That file is on disk, or goes in this batch: then this one goes in the next, once that is on disk.
    return std::none_of(batch.jobs.begin(), batch.jobs.end(),
                        [&job](const Job& other) { return other.path == job.after; });
  }
  // The file it relies on goes first, in this batch where it may.
  const Job& relied = *before.value();
  // Taking the other job erases a different list node, so the caller's iterator stays valid. The
  // dependent job stays queued for a later batch, after the outcome of this one is known.
  if (isDue(relied.path, nextRetry) && (relied.after.isEmpty() || !_waiting.contains(relied.after)))
    takeInto(batch, before.value());
  return false;
}

BackgroundFileWriter::Queue::iterator BackgroundFileWriter::takeInto(Batch& batch, Queue::iterator job) {
  // A job whose relied-on file failed still enters the batch, but only to be told as not written.
  // This and the next two lines read the job before the move empties it.
  batch.mayWrite.push_back(job->after.isEmpty() || !_failures.contains(job->after));
  batch.bytes += job->data.size();
  _waiting.remove(job->path);
  batch.jobs.push_back(std::move(*job));
  return queueOf(batch.jobs.back().origin).erase(job);
}

bool BackgroundFileWriter::isDue(const QString& path, std::optional<Clock::time_point>& nextRetry) const {
  const auto failure = _failures.constFind(path);
  if (failure == _failures.constEnd() || _isEnding || _waitsForAll > 0 || _awaited.contains(path)) return true;
  if (failure->retryAt <= Clock::now()) return true;
  // Keeps the earliest retry time among the files passed over, so that work sleeps no longer than
  // until the first of them is due.
  nextRetry = nextRetry ? std::min(*nextRetry, failure->retryAt) : failure->retryAt;
  return false;
}

void BackgroundFileWriter::noteOutcome(const QString& path, bool written) {
  if (written) {
    _failures.remove(path);
    return;
  }
  Failure& failure = _failures[path];
  // The waits run 2, 4, 8, 16 and 32 seconds, then stay at 60, since the sixth would be 64. The
  // shift stops at 10, which keeps the multiplication in range however long the failures go on.
  const auto wait =
      std::min<std::chrono::milliseconds>(longestRetryWait, firstRetryWait * (1 << std::min(failure.inARow, 10)));
  ++failure.inARow;
  failure.retryAt = Clock::now() + wait;
}

// The outcomes are told together by one turn of the main queue, or by waitForAll, whichever comes first. A writer
// that ends with the application has nobody left to tell.
void BackgroundFileWriter::report(const std::vector<Done>& dones, bool written) {
  for (const Done& done : dones) {
    _reports.push_back([done, written] { done(written); });
    // Only the report that makes the list non-empty queues a turn of the main queue; later ones
    // join it. The turn looks the writer up again instead of holding a pointer, so it does nothing
    // when the writer is gone.
    if (_reports.size() == 1 && QCoreApplication::instance()) {
      MainQueue::async([] {
        if (const auto writer = existing()) writer->tellReports();
      });
    }
  }
}

void BackgroundFileWriter::tellReports() {
  std::vector<std::function<void()>> reports;
  {
    std::lock_guard lock(_mutex);
    reports.swap(_reports);
  }
  // The callbacks run with the lock released, since one of them may call write, which takes the
  // same mutex. Reports added meanwhile go into the emptied list and get a turn of their own.
  for (const auto& tell : reports) tell();
}
