#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class OperationQueue;

// Pictures at the size they are shown (a marker, a tile, an icon), decoded on a thread of their own and kept, the
// most recently asked first, up to a bound on their bytes. A screen that shows a thousand small pictures holds a
// thousand small pictures, never a thousand whole photos, and its main thread never waits for a decode.
class ScaledPictureCache {
 public:
  enum class Outcome {
    decoded,  // kept for the next request
    standIn,  // a picture that stands in while the real one is still on its way: shown, not kept
    absent,   // nothing to show yet (a file still on its way): decoded again at the next request
    damaged,  // a file that cannot be decoded: remembered, so that it is neither read nor logged again
  };
  struct Decoded {
    Outcome outcome = Outcome::absent;
    QImage picture;
  };
  // Runs on the decoding thread, so it may use only what it captured: file paths and pictures, never a model object.
  using Decoder = std::function<Decoded(QSize coveredSize)>;
  // The key names the picture's content: when a picture changes, its source comes with another key.
  struct Source {
    QString key;
    Decoder decode;
  };
  using Shown = std::function<void(const QImage& picture)>;
  // Held by whoever waits for a picture; dropping it withdraws the request.
  using Request = std::shared_ptr<void>;

  // About a hundred tiles of a large window, or all the markers of a few thousand objects.
  static constexpr qint64 defaultCostLimit = 64 * 1024 * 1024;

  static std::shared_ptr<ScaledPictureCache> shared();
  static std::shared_ptr<ScaledPictureCache> create(qint64 costLimit = defaultCostLimit);
  ~ScaledPictureCache();
  ScaledPictureCache(const ScaledPictureCache&) = delete;
  ScaledPictureCache& operator=(const ScaledPictureCache&) = delete;

  // Hands the source's picture covering the size (in pixels) to `shown`: at once when it is kept, a damaged one as
  // a null picture; otherwise on the main thread once decoded, a null picture when there is none. The answer holds
  // a request that still waits (null otherwise): a cell reused for another object drops it, and never gets the
  // picture of the one before. Equal requests share one decode, and the latest is decoded first.
  [[nodiscard]] Request request(const Source& source, QSize coveredSize, Shown shown);
  // The picture kept for the source's key at that size, now the most recently asked; null when none is kept. For a
  // caller that draws what it has on every frame and waits for nothing.
  QImage kept(const QString& sourceKey, QSize coveredSize);

  // The first of the sources that yields a picture. While an earlier one is still on its way, a later one stands in.
  static Source firstOf(std::vector<Source> sources);
  // A picture held in memory, framed for the size as decode() frames a file's.
  static Source inMemory(const QString& key, const QImage& picture);
  // Decodes a picture file's bytes at about the size to cover: a larger picture keeps its proportions and is read at
  // a fraction of the whole decode's cost (a JPEG at an eighth, a quarter or half of its size); a smaller one is never
  // enlarged. Either way a picture more than maxPlacesLong places long is cut to its middle that long, so that a
  // thin strip costs no more than a few places. Without a size, whole. None for bytes that are no picture. Safe on
  // any thread.
  static std::optional<QImage> decode(const QByteArray& bytes, QSize coveredSize);
  // How many times the place's width (or height) a picture kept for it may be wide (or high): proportions up to this
  // stay whole for those who show a picture whole within its place.
  static constexpr int maxPlacesLong = 4;

  qint64 costLimit() const { return _kept.maxCost(); }
  void setCostLimit(qint64 limit) { _kept.setMaxCost(limit); }
  qint64 cost() const { return _kept.totalCost(); }
  int count() const { return static_cast<int>(_kept.count()); }
  // Whether a decode still waits, runs, or has not been handed over yet.
  bool isDecoding() const { return !_pending.isEmpty(); }

 private:
  struct Job;
  struct Waiter;
  struct Stack;

  explicit ScaledPictureCache(qint64 costLimit);
  // The part of a picture kept for a place, in the picture's pixels, and the size it is kept at.
  struct Framing {
    QRect part;
    QSize size;
  };
  static Framing framing(QSize pictureSize, QSize coveredSize);
  static QString keyOf(const QString& sourceKey, QSize size);
  static void decodeLatest(const std::weak_ptr<Stack>& stack, const std::weak_ptr<ScaledPictureCache>& cache);
  void deliver(const std::shared_ptr<Job>& job, const Decoded& decoded);

  std::weak_ptr<ScaledPictureCache> _self;
  QCache<QString, QImage> _kept;
  QSet<QString> _damaged;
  QHash<QString, std::shared_ptr<Job>> _pending;
  std::shared_ptr<Stack> _stack;
  std::shared_ptr<OperationQueue> _queue;
};
