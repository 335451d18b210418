#pragma once

#include "platform/map/MapTileCache.h"

#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QSet>
#include <QString>

#include <deque>
#include <memory>

class DefaultsStore;

// Raster tiles from a URL template with {z}, {x} and {y}. Tiles are kept on disk, so that an area seen
// once is shown again without the network, and in memory while the map shows them. Public tile servers
// ask for an identifying user agent with a contact, few parallel connections and no needless downloads: a
// tile is asked for once while it is on its way or at hand.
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
  static constexpr int defaultRetryMilliseconds = 60000;
  // A tile must have come whole by then: a server that trickles would otherwise hold a connection for good.
  static constexpr int defaultDeadlineMilliseconds = 30000;

  // An empty template gives no tiles at all: the map draws its grid. The cache folder is kept within its limit: once
  // in a run, and again each time a tenth of the limit has been written.
  MapTileSource(const QString& urlTemplate, const QString& attribution, const QString& cacheFolder,
                qint64 cacheLimitBytes = MapTileCache::defaultLimitBytes);
  // The template and attribution of the user defaults, the cache under the application's temp folder. The contact tells
  // the tile server's operators whom to ask about the guide's requests: an address of the application, never a user's.
  static std::shared_ptr<MapTileSource> fromDefaults(DefaultsStore& defaults, const QString& contact);

  const QString& urlTemplate() const { return _urlTemplate; }
  const QString& attribution() const { return _attribution; }
  const QString& cacheDirectory() const { return _cacheDirectory; }
  // The application, its version and, where known, the contact.
  QString userAgent() const;

  // The tile when it is at hand; otherwise a null image, and tileReady follows once it has arrived. A tile
  // that could not be had is asked for again only after the retry interval, so that a map without a
  // network does not ask on every frame, and one whose network came back fills in.
  QImage tile(const TileKey& key);
  bool hasFailed(const TileKey& key) const;
  void setRetryInterval(int milliseconds) { _retryMilliseconds = milliseconds; }
  void setDeadline(int milliseconds) { _deadlineMilliseconds = milliseconds; }
  // Forgets tiles still waiting for a free connection (the map moved on); those on their way still come.
  void cancelQueued() { _queue.clear(); _queuedKeys.clear(); }
  // The tiles kept in memory are dropped; those on disk stay.
  void dropMemoryCache() { _memory.clear(); }

  int networkRequestCount() const { return _requestCount; }

 signals:
  void tileReady(const MapTileSource::TileKey& key);

 private:
  QString cachePath(const TileKey& key) const;
  QUrl tileUrl(const TileKey& key) const;
  void startNext();
  void store(const TileKey& key, const QByteArray& bytes);
  void finish(QNetworkReply* reply, const TileKey& key);
  QString failure(const QNetworkReply& reply) const;

  QString _urlTemplate;
  QString _attribution;
  QString _cacheFolder;
  QString _cacheDirectory;  // this template's part of the cache folder
  qint64 _cacheLimitBytes;
  qint64 _writtenSincePruning = 0;
  QString _contact;
  QNetworkAccessManager _network;
  QHash<TileKey, QImage> _memory;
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
