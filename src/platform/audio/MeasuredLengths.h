#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/stat.h>

class OperationQueue;

// The lengths of recordings whose header tells none, only guesses it or claims more than the file can hold. Each is
// measured by reading every packet, which takes seconds for a long recording: once per file, on a worker thread of its
// own, never on the main thread. A file is replaced by another under its name, never rewritten in place, so a length
// holds for the very file it was measured on (its device, inode, size and times) and for no other that takes its name.
// Safe on any thread.
class MeasuredLengths : public std::enable_shared_from_this<MeasuredLengths> {
 public:
  // The length, or nothing when the file could not be measured.
  using Measured = std::function<void(std::optional<double> seconds)>;

  static std::shared_ptr<MeasuredLengths> shared();
  MeasuredLengths();
  // A measurement under way ends early, and its askers hear nothing.
  ~MeasuredLengths();
  MeasuredLengths(const MeasuredLengths&) = delete;
  MeasuredLengths& operator=(const MeasuredLengths&) = delete;

  // The length measured on the file that has that name now.
  std::optional<double> find(const QString& path) const;
  // Keeps the length measured on the file of that status, as it was opened before it was read, while that file still
  // has the name.
  void keep(const QString& path, const struct stat& measuredFile, double seconds);
  // Measures the file on the worker and tells `measured` on the main queue. Whoever asks for a file being measured
  // waits for that measurement.
  void measure(const QString& path, Measured measured);

 private:
  struct Stamp {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
    struct timespec changed;
    static Stamp of(const struct stat& status);
    bool operator==(const Stamp& other) const;
  };
  struct Entry {
    Stamp stamp;
    double seconds;
  };

  void tell(const QString& path, std::optional<double> seconds);

  const std::shared_ptr<OperationQueue> _queue;
  const std::shared_ptr<std::atomic<bool>> _ending = std::make_shared<std::atomic<bool>>(false);
  mutable std::mutex _mutex;
  QHash<QString, Entry> _entries;
  QHash<QString, std::vector<Measured>> _waiting;
};
