#include "core/BackgroundFileWriter.h"

#include "core/FileStore.h"
#include "platform/app/MainQueue.h"
#include "platform/app/SharedInstance.h"

#include <QCoreApplication>

#include <algorithm>

std::shared_ptr<BackgroundFileWriter> BackgroundFileWriter::shared() {
  return SharedInstance<BackgroundFileWriter>::get([] { return std::make_shared<BackgroundFileWriter>(); });
}

std::shared_ptr<BackgroundFileWriter> BackgroundFileWriter::existing() {
  return SharedInstance<BackgroundFileWriter>::existing();
}

BackgroundFileWriter::BackgroundFileWriter() : _thread([this] { work(); }) {}

BackgroundFileWriter::~BackgroundFileWriter() {
  {
    std::lock_guard lock(_mutex);
    _isEnding = true;
  }
  _changed.notify_all();
  _thread.join();
}

void BackgroundFileWriter::write(const QString& path, QByteArray data, Done done, const QString& after) {
  {
    std::lock_guard lock(_mutex);
    _jobs.push_back({path, std::move(data), std::move(done), after});
  }
  _changed.notify_all();
}

void BackgroundFileWriter::waitForAll() {
  {
    std::unique_lock lock(_mutex);
    _changed.wait(lock, [this] { return _jobs.empty() && !_runningPath; });
  }
  tellReports();
}

void BackgroundFileWriter::settle(const QString& path, bool dropWaiting) {
  std::unique_lock lock(_mutex);
  // A dropped write is told as not written: whoever waits for it keeps what the file on disk may still need.
  if (dropWaiting) {
    std::erase_if(_jobs, [this, &path](const Job& job) {
      if (job.path != path) return false;
      report(job.done, false);
      return true;
    });
  }
  _changed.wait(lock, [this, &path] { return !isBusyWith(path); });
}

void BackgroundFileWriter::noteWritten(const QString& path) {
  std::lock_guard lock(_mutex);
  _failedPaths.remove(path);
}

bool BackgroundFileWriter::isBusyWith(const QString& path) const {
  return _runningPath == path ||
         std::any_of(_jobs.begin(), _jobs.end(), [&path](const Job& job) { return job.path == path; });
}

// What was handed over is written before the thread ends: a quit must not lose the last save.
void BackgroundFileWriter::work() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _changed.wait(lock, [this] { return _isEnding || !_jobs.empty(); });
    if (_jobs.empty()) return;
    Job job = std::move(_jobs.front());
    _jobs.pop_front();
    _runningPath = job.path;
    const bool mayWrite = job.after.isEmpty() || !_failedPaths.contains(job.after);
    lock.unlock();
    const bool written = mayWrite && FileStore::writeFile(job.path, job.data) == FileStore::WriteResult::written;
    lock.lock();
    if (written)
      _failedPaths.remove(job.path);
    else
      _failedPaths.insert(job.path);
    _runningPath.reset();
    report(job.done, written);
    lock.unlock();
    _changed.notify_all();
    lock.lock();
  }
}

// The outcomes are told together by one turn of the main queue, or by waitForAll, whichever comes first. A writer
// that ends with the application has nobody left to tell.
void BackgroundFileWriter::report(const Done& done, bool written) {
  if (!done) return;
  _reports.push_back([done, written] { done(written); });
  if (_reports.size() == 1 && QCoreApplication::instance()) {
    MainQueue::async([] {
      if (const auto writer = existing()) writer->tellReports();
    });
  }
}

void BackgroundFileWriter::tellReports() {
  std::vector<std::function<void()>> reports;
  {
    std::lock_guard lock(_mutex);
    reports.swap(_reports);
  }
  for (const auto& tell : reports) tell();
}
