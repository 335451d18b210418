/*
 * Caches measured durations by path and runs the slow measurements on an operation queue. A
 * request joins the waiting list for its path, the worker measures and stores the length, and the
 * main queue then answers the whole list. One mutex guards both the cache and the lists, and it is
 * held neither during file access nor while askers are called.
 */
#include "platform/audio/MeasuredLengths.h"

#include "platform/app/BlockOperation.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/OperationQueue.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioFileDecoder.h"

#include <QFile>

std::shared_ptr<MeasuredLengths> MeasuredLengths::shared() {
  return SharedInstance<MeasuredLengths>::get([] { return std::make_shared<MeasuredLengths>(); });
}

MeasuredLengths::MeasuredLengths() : _queue(OperationQueue::create()) {}

// The flag is shared with the running body, which can therefore still read it after this object is
// gone.
MeasuredLengths::~MeasuredLengths() {
  *_ending = true;
  _queue->cancelAllOperations();
}

MeasuredLengths::Stamp MeasuredLengths::Stamp::of(const struct stat& status) {
  return {status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim};
}

bool MeasuredLengths::Stamp::operator==(const Stamp& other) const {
  const auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
  return device == other.device && inode == other.inode && size == other.size && same(modified, other.modified) &&
         same(changed, other.changed);
}

std::optional<double> MeasuredLengths::find(const QString& path) const {
  struct stat status {};
  if (::stat(QFile::encodeName(path).constData(), &status) != 0) return std::nullopt;
  std::lock_guard lock(_mutex);
  const auto found = _entries.constFind(path);
  // An entry whose file has been replaced is ignored here and stays until a new length for that
  // path overwrites it.
  if (found == _entries.constEnd() || !(found->stamp == Stamp::of(status))) return std::nullopt;
  return found->seconds;
}

void MeasuredLengths::keep(const QString& path, const struct stat& measuredFile, double seconds) {
  struct stat now {};
  // Another file may have taken the name while this one was read; the length is not that file's.
  if (::stat(QFile::encodeName(path).constData(), &now) != 0 || !(Stamp::of(now) == Stamp::of(measuredFile))) return;
  std::lock_guard lock(_mutex);
  _entries.insert(path, {Stamp::of(measuredFile), seconds});
}

void MeasuredLengths::measure(const QString& path, Measured measured) {
  {
    std::lock_guard lock(_mutex);
    auto& waiting = _waiting[path];
    waiting.push_back(std::move(measured));
    // Only the first asker starts an operation: three requests for one path in a row give one
    // measurement and three answers.
    if (waiting.size() > 1) return;
  }
  // The body looks at its own operation, which the application's end cancels.
  auto self = std::make_shared<std::weak_ptr<BlockOperation>>();
  // Holds this object weakly, so that a long measurement does not keep it alive. The operation is
  // held weakly too, since it owns this body and a strong pointer would form a cycle.
  const auto operation = BlockOperation::create([weak = weak_from_this(), path, ending = _ending, self] {
    const auto stopped = [&ending, &self] {
      const auto running = self->lock();
      return *ending || (running && running->isCancelled());
    };
    QString error;
    const auto length = AudioFileDecoder::measure(path, &error, stopped);
    // A measurement that was stopped also gives no length, but is not logged as a failure.
    if (!length && !stopped()) {
      Log::print(QStringLiteral("Recording could not be measured: ") + Log::outside(path) + QStringLiteral(": ") +
                 error);
    }
    // Kept before the answer is queued, so that an asker can already find() the length when told.
    if (const auto lengths = weak.lock(); lengths && length) lengths->keep(path, length->file, length->seconds);
    MainQueue::async([weak, path, seconds = length ? std::optional(length->seconds) : std::nullopt] {
      if (const auto lengths = weak.lock()) lengths->tell(path, seconds);
    });
  });
  *self = operation;
  // Queued only after `self` is set, or the body could start without seeing its own cancellation.
  _queue->addOperations({operation});
}

void MeasuredLengths::tell(const QString& path, std::optional<double> seconds) {
  std::vector<Measured> waiting;
  {
    std::lock_guard lock(_mutex);
    // Taking the list out ends this round, so a later request starts a new measurement. The askers
    // are called after the lock is released, because one that calls find() or measure() would
    // otherwise deadlock on the mutex.
    waiting = _waiting.take(path);
  }
  for (const auto& measured : waiting) measured(seconds);
}
