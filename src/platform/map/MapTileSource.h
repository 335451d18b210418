#pragma once

#include "platform/map/MapTileCache.h"
#include "platform/media/ScaledPictureCache.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

class DefaultsStore;

// Raster tiles from a URL template with {z}, {x} and {y}. Tiles are kept on disk, so that an area seen
// once is shown again without the network, and in memory, within a bound, the least recently shown going first.
// They are decoded off the main thread, at the tile's size whatever the server sent, so that neither a pan nor a
// hostile server holds the map or fills the memory. Public tile servers ask for an identifying user agent with a
// contact, few parallel connections and no needless downloads: a tile is asked for once while it is on its way or at
// hand.
class MapTileSource : public QObject {
  Q_OBJECT

 public:
  struct TileKey {
    int zoom = 0;
    int x = 0;
    int y = 0;
    bool operator==(const TileKey&) const = default;
  };

  static inline const QString defaultUrlTemplate = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
  static inline const QString defaultAttribution = QStringLiteral("© OpenStreetMap contributors");
  static inline const QString urlTemplateKey = QStringLiteral("mapTileUrlTemplate");
  static constexpr const char* urlTemplateVariable = "GUIDE_MAP_TILE_URL";
  static inline const QString attributionKey = QStringLiteral("mapTileAttribution");
  // The tile servers' closest level.
  static constexpr int maxZoom = 19;
  static constexpr int maxParallelRequests = 2;
  static constexpr qint64 maxTileBytes = 1024 * 1024;
  // Servers send tiles of 256 pixels a side, or of 512 for high-density screens; a picture of more pixels than this
  // is no tile, and decoding it whole only to scale it down would cost as much as a screenful of tiles.
  static constexpr qint64 maxTilePixels = 1024 * 1024;
  // About 250 tiles: the map of a large window several times over.
  static constexpr qint64 defaultMemoryLimitBytes = 64 * 1024 * 1024;
  static constexpr int defaultRetryMilliseconds = 60000;
  // A tile must have come whole by then: a server that trickles would otherwise hold a connection for good.
  static constexpr int defaultDeadlineMilliseconds = 30000;

  // An empty template gives no tiles at all: the map draws its grid. The cache folder is kept within its limit: once
  // in a run, and again each time a tenth of the limit has been written.
  MapTileSource(const QString& urlTemplate, const QString& attribution, const QString& cacheFolder,
                qint64 cacheLimitBytes = MapTileCache::defaultLimitBytes,
                qint64 memoryLimitBytes = defaultMemoryLimitBytes);
  // The template and attribution of the user defaults, the cache under the application's temp folder. The contact tells
  // the tile server's operators whom to ask about the guide's requests: an address of the application, never a user's.
  static std::shared_ptr<MapTileSource> fromDefaults(DefaultsStore& defaults, const QString& contact);

  const QString& urlTemplate() const { return _urlTemplate; }
  const QString& attribution() const { return _attribution; }
  const QString& cacheDirectory() const { return _cacheDirectory; }
  // The application, its version and, where known, the contact.
  QString userAgent() const;

  // The tile when it is held in memory; otherwise a null image, and tileReady follows once it was read from the disk or
  // has arrived. A tile that could not be had is asked for again only after the retry interval, so that a map without
  // a network does not ask on every frame, and one whose network came back fills in.
  QImage tile(const TileKey& key);
  bool hasFailed(const TileKey& key) const;
  void setRetryInterval(int milliseconds) { _retryMilliseconds = milliseconds; }
  void setDeadline(int milliseconds) { _deadlineMilliseconds = milliseconds; }
  // Forgets tiles still waiting for a free connection (the map moved on); those on their way still come.
  void cancelQueued() { _queue.clear(); _queuedKeys.clear(); }
  // A map shows that many tiles at once: the memory holds at least twice as many, or each frame would drop a tile it
  // shows to make room for another, and decode it again for the next.
  void showsTiles(int count);

  int networkRequestCount() const { return _requestCount; }
  qint64 memoryBytes() const { return _pictures->cost(); }
  qint64 memoryLimitBytes() const { return _pictures->costLimit(); }

 signals:
  void tileReady(const MapTileSource::TileKey& key);

 private:
  QString cachePath(const TileKey& key) const;
  QUrl tileUrl(const TileKey& key) const;
  void enqueue(const TileKey& key);
  void startNext();
  void finish(QNetworkReply* reply, const TileKey& key);
  QString failure(const QNetworkReply& reply) const;
  ScaledPictureCache::Source cachedSource(const TileKey& key) const;
  ScaledPictureCache::Source arrivedSource(const TileKey& key, const QByteArray& bytes, const QUrl& url) const;
  void decode(const TileKey& key, const ScaledPictureCache::Source& source, std::function<void(const QImage&)> decoded);
  void readFromDisk(const TileKey& key, const QImage& picture);
  void arrived(const TileKey& key, const QImage& picture, qint64 bytes);
  void countWritten(qint64 bytes);

  QString _urlTemplate;
  QString _attribution;
  QString _cacheFolder;
  QString _cacheDirectory;  // this template's part of the cache folder
  qint64 _cacheLimitBytes;
  qint64 _writtenSincePruning = 0;
  QString _contact;
  QNetworkAccessManager _network;
  std::shared_ptr<ScaledPictureCache> _pictures;
  // The tiles being decoded, from the disk or as they arrived.
  QHash<TileKey, ScaledPictureCache::Request> _decoding;
  QHash<TileKey, qint64> _failedAt;  // on _clock
  QElapsedTimer _clock;
  int _retryMilliseconds = defaultRetryMilliseconds;
  int _deadlineMilliseconds = defaultDeadlineMilliseconds;
  QSet<TileKey> _queuedKeys;
  std::deque<TileKey> _queue;
  QSet<TileKey> _onTheirWay;
  int _requestCount = 0;
};

inline size_t qHash(const MapTileSource::TileKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.zoom, key.x, key.y);
}
