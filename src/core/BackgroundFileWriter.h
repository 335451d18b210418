#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// Writes files atomically on a thread of its own, one after the other in the order they were handed over, so that
// saving many files does not hold the main thread: each write waits for the disk. FileStore keeps every other use of a
// file in step with it: a read waits for the file's writes still to come, a write or a removal drops them (they hold
// older content, or would bring a removed file back) and waits for the one under way.
class BackgroundFileWriter {
 public:
  // Told on the main thread whether the file was written.
  using Done = std::function<void(bool written)>;

  static std::shared_ptr<BackgroundFileWriter> shared();
  // The writer if one was made; never makes one.
  static std::shared_ptr<BackgroundFileWriter> existing();

  BackgroundFileWriter();
  // Writes what was handed over, then ends its thread.
  ~BackgroundFileWriter();
  BackgroundFileWriter(const BackgroundFileWriter&) = delete;
  BackgroundFileWriter& operator=(const BackgroundFileWriter&) = delete;

  // Hands over the file's whole content. When after names a file whose last write failed, this one is not written
  // either: what it holds relies on that file being on disk. done is told whether the file was written.
  void write(const QString& path, QByteArray data, Done done, const QString& after = {});
  // Returns once every file handed over so far was written or given up, their done told: a quit that waits here
  // leaves nothing untold.
  void waitForAll();
  // Returns once no write of the file waits or runs; with dropWaiting the waiting ones are dropped first, each told
  // as not written.
  void settle(const QString& path, bool dropWaiting);
  // The file was written elsewhere: the files that rely on it may be written again.
  void noteWritten(const QString& path);

 private:
  struct Job {
    QString path;
    QByteArray data;
    Done done;
    QString after;
  };

  void work();
  bool isBusyWith(const QString& path) const;
  // Under the lock.
  void report(const Done& done, bool written);
  // On the main thread.
  void tellReports();

  mutable std::mutex _mutex;
  std::condition_variable _changed;
  std::deque<Job> _jobs;
  std::optional<QString> _runningPath;
  // Files whose last write failed.
  QSet<QString> _failedPaths;
  // Outcomes not yet told to their done.
  std::vector<std::function<void()>> _reports;
  bool _isEnding = false;
  std::thread _thread;
};
