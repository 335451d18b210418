/*
 * Answers a request at once from the kept pictures or the remembered damaged keys, and otherwise
 * joins or starts a job in `_pending`. A new job goes on the shared stack together with one queued
 * operation; decodeLatest pops a job on the decoding thread, and deliver brings the result back
 * through the main queue, stores it and calls the waiters. Only the stack's mutex and each job's
 * `interest` counter guard state across the threads. The maps and waiter lists have no lock, so
 * requests must be made and dropped on the main thread.
 */
#include "platform/media/ScaledPictureCache.h"

#include "platform/app/BlockOperation.h"
#include "platform/app/MainQueue.h"
#include "platform/app/OperationQueue.h"
#include "platform/app/SharedInstance.h"

#include <QBuffer>
#include <QImageReader>

#include <atomic>
#include <cmath>
#include <mutex>

// One decode shared by equal requests. Its waiters own it and it refers back to them weakly, so no
// cycle keeps either alive.
struct ScaledPictureCache::Job {
  Job(QString jobKey, Decoder decoder, QSize coveredSize)
      : key(std::move(jobKey)), decode(std::move(decoder)), size(coveredSize) {}

  QString key;
  Decoder decode;
  QSize size;
  // The waiters still holding their requests; read by the decoding thread, which skips a job nobody waits for.
  std::atomic<int> interest = 0;
  // Touched on the main thread only.
  std::vector<std::weak_ptr<Waiter>> waiters;
};

// What a Request really points to: its lifetime is the caller's interest, counted up here and down
// in the destructor.
struct ScaledPictureCache::Waiter {
  Waiter(std::shared_ptr<Job> waited, Shown handler, std::weak_ptr<ScaledPictureCache> owner)
      : job(std::move(waited)), shown(std::move(handler)), cache(std::move(owner)) {
    ++job->interest;
  }
  ~Waiter() {
    if (--job->interest > 0) return;
    // Nobody waits any more: a request that comes later starts afresh rather than join a decode that may be skipped.
    const auto owner = cache.lock();
    // The key may by now belong to a newer job, so the entry goes only if it is still this one.
    if (owner && owner->_pending.value(job->key) == job) owner->_pending.remove(job->key);
  }
  // A copy would lower `interest` twice for one increment.
  Waiter(const Waiter&) = delete;
  Waiter& operator=(const Waiter&) = delete;

  std::shared_ptr<Job> job;
  Shown shown;
  std::weak_ptr<ScaledPictureCache> cache;
};

// The jobs waiting for the decoding thread, the latest on top: what the user looks at now comes first.
struct ScaledPictureCache::Stack {
  // Guards `jobs`, which the main thread pushes to and the decoding thread pops from.
  std::mutex mutex;
  std::vector<std::shared_ptr<Job>> jobs;
};

std::shared_ptr<ScaledPictureCache> ScaledPictureCache::shared() {
  return SharedInstance<ScaledPictureCache>::get([] { return create(); });
}

std::shared_ptr<ScaledPictureCache> ScaledPictureCache::create(qint64 costLimit) {
  std::shared_ptr<ScaledPictureCache> cache(new ScaledPictureCache(costLimit));
  // Weak, so that the cache does not keep itself alive; waiters, operations and deliveries reach
  // it through this.
  cache->_self = cache;
  return cache;
}

ScaledPictureCache::ScaledPictureCache(qint64 costLimit)
    : _kept(costLimit), _stack(std::make_shared<Stack>()), _queue(OperationQueue::create()) {}

// Decodes still waiting find the stack gone and end at once.
ScaledPictureCache::~ScaledPictureCache() { _queue->cancelAllOperations(); }

QString ScaledPictureCache::keyOf(const QString& sourceKey, QSize size) {
  return sourceKey + QStringLiteral(" @%1x%2").arg(size.width()).arg(size.height());
}

ScaledPictureCache::Request ScaledPictureCache::request(const Source& source, QSize coveredSize, Shown shown) {
  // A place without room shows nothing.
  if (coveredSize.isEmpty()) {
    shown(QImage());
    return nullptr;
  }
  const QString key = keyOf(source.key, coveredSize);
  if (const QImage* kept = _kept.object(key)) {
    shown(*kept);
    return nullptr;
  }
  if (_damaged.contains(key)) {
    shown(QImage());
    return nullptr;
  }
  // Inserts an empty entry when the key is new, which the next lines fill.
  std::shared_ptr<Job>& pending = _pending[key];
  const bool isNew = !pending;
  if (isNew) pending = std::make_shared<Job>(key, source.decode, coveredSize);
  const std::shared_ptr<Job> job = pending;
  // Waited for before the decoding thread can see it, which skips a job nobody waits for.
  auto waiter = std::make_shared<Waiter>(job, std::move(shown), _self);
  // Kept weakly: the returned request alone keeps the waiter alive, so dropping it withdraws the
  // handler.
  job->waiters.push_back(waiter);
  if (isNew) {
    {
      std::lock_guard lock(_stack->mutex);
      _stack->jobs.push_back(job);
    }
    // One operation for each new job, though not tied to it: each takes whatever is on top when it
    // runs. After abandoned jobs were discarded, a later operation may find the stack empty and
    // does nothing.
    _queue->addOperations({BlockOperation::create(
        [stack = std::weak_ptr<Stack>(_stack), cache = _self] { decodeLatest(stack, cache); })});
  }
  return waiter;
}

QImage ScaledPictureCache::kept(const QString& sourceKey, QSize coveredSize) {
  const QImage* picture = _kept.object(keyOf(sourceKey, coveredSize));
  return picture ? *picture : QImage();
}

void ScaledPictureCache::decodeLatest(const std::weak_ptr<Stack>& weakStack,
                                      const std::weak_ptr<ScaledPictureCache>& cache) {
  std::shared_ptr<Job> job;
  {
    const auto stack = weakStack.lock();
    if (!stack) return;
    std::lock_guard lock(stack->mutex);
    while (!job && !stack->jobs.empty()) {
      auto next = std::move(stack->jobs.back());
      stack->jobs.pop_back();
      if (next->interest > 0) job = std::move(next);
    }
  }
  if (!job) return;
  // Runs with the mutex released, so that a request on the main thread need not wait for a decode
  // to push its job.
  Decoded decoded = job->decode ? job->decode(job->size) : Decoded{};
  MainQueue::async([cache, job, decoded = std::move(decoded)] {
    if (const auto owner = cache.lock()) owner->deliver(job, decoded);
  });
}

void ScaledPictureCache::deliver(const std::shared_ptr<Job>& job, const Decoded& decoded) {
  // Cleared before the handlers run, so a handler asking for the same key does not join a finished
  // job. If all waiters left during the decode, the key may already hold a newer job, which must
  // stay.
  if (_pending.value(job->key) == job) _pending.remove(job->key);
  switch (decoded.outcome) {
    case Outcome::decoded:
      if (!decoded.picture.isNull())
        _kept.insert(job->key, new QImage(decoded.picture), std::max<qsizetype>(1, decoded.picture.sizeInBytes()));
      break;
    case Outcome::damaged: _damaged.insert(job->key); break;
    case Outcome::standIn:
    case Outcome::absent: break;
  }
  // A handler may drop or make requests of its own.
  const auto waiters = std::exchange(job->waiters, {});
  // Locking each waiter in turn skips one that an earlier handler has dropped, and keeps the
  // current one alive while its handler runs.
  for (const auto& weakWaiter : waiters) {
    if (const auto waiter = weakWaiter.lock()) waiter->shown(decoded.picture);
  }
}

// Joins the keys, so the same sources in another order are kept apart. With outcomes absent then
// decoded, the picture becomes a standIn and is not kept; with damaged then decoded, it stays
// decoded and is kept.
ScaledPictureCache::Source ScaledPictureCache::firstOf(std::vector<Source> sources) {
  if (sources.size() == 1) return std::move(sources.front());
  QStringList keys;
  std::vector<Decoder> decoders;
  for (auto& source : sources) {
    keys << source.key;
    decoders.push_back(std::move(source.decode));
  }
  return {keys.join(QStringLiteral(" | ")), [decoders = std::move(decoders)](QSize coveredSize) {
            bool earlierToCome = false;
            bool anyDamaged = false;
            for (const Decoder& decode : decoders) {
              Decoded decoded = decode(coveredSize);
              switch (decoded.outcome) {
                case Outcome::decoded:
                  if (earlierToCome) decoded.outcome = Outcome::standIn;
                  return decoded;
                case Outcome::standIn: return decoded;
                case Outcome::absent: earlierToCome = true; break;
                case Outcome::damaged: anyDamaged = true; break;
              }
            }
            // Damaged is remembered for good, so it is reported only when no source may still
            // arrive.
            return Decoded{anyDamaged && !earlierToCome ? Outcome::damaged : Outcome::absent, {}};
          }};
}

// For a 100x100 place, 4000x3000 becomes 133x100 and stays whole. A 10000x200 strip would cover it
// at 5000x100, is bounded to 400x100, and so takes the 800x200 pixels starting at x = 4600.
ScaledPictureCache::Framing ScaledPictureCache::framing(QSize pictureSize, QSize coveredSize) {
  // Both sides must exceed the place; otherwise shrinking would leave it uncovered or the picture
  // would have to grow.
  const bool larger = pictureSize.width() > coveredSize.width() && pictureSize.height() > coveredSize.height();
  const QSize covering = larger ? pictureSize.scaled(coveredSize, Qt::KeepAspectRatioByExpanding) : pictureSize;
  const QSize kept = covering.boundedTo(coveredSize * maxPlacesLong);
  if (kept == covering) return {QRect(QPoint(), pictureSize), covering};
  // The middle of what covers the place, back in the picture's pixels.
  const QSize part(std::max(1, int(std::lround(double(kept.width()) * pictureSize.width() / covering.width()))),
                   std::max(1, int(std::lround(double(kept.height()) * pictureSize.height() / covering.height()))));
  const QPoint corner((pictureSize.width() - part.width()) / 2, (pictureSize.height() - part.height()) / 2);
  return {QRect(corner, part.boundedTo(pictureSize)), kept};
}

ScaledPictureCache::Source ScaledPictureCache::inMemory(const QString& key, const QImage& picture) {
  return {key, [picture](QSize coveredSize) {
            // A null picture counts as absent, so its key is not remembered as damaged.
            if (picture.isNull()) return Decoded{};
            const Framing framed = framing(picture.size(), coveredSize);
            const QImage part = framed.part == picture.rect() ? picture : picture.copy(framed.part);
            return Decoded{Outcome::decoded, part.size() == framed.size
                                                 ? part
                                                 : part.scaled(framed.size, Qt::IgnoreAspectRatio,
                                                               Qt::SmoothTransformation)};
          }};
}

std::optional<QImage> ScaledPictureCache::decode(const QByteArray& bytes, QSize coveredSize) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  const QSize fullSize = reader.size();
  // A format that cannot tell its size before reading is read whole and unscaled.
  if (!coveredSize.isEmpty() && fullSize.isValid()) {
    // A JPEG reads only the part and only at the size asked for; other formats are cut and scaled after reading.
    const Framing framed = framing(fullSize, coveredSize);
    if (framed.part.size() != fullSize) reader.setClipRect(framed.part);
    // The scaled size applies to the clipped part, not to the full picture, which is why it is
    // compared with the part.
    if (framed.size != framed.part.size()) reader.setScaledSize(framed.size);
  }
  QImage image;
  if (!reader.read(&image)) return std::nullopt;
  return image;
}
