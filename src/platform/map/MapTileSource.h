#pragma once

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
// ask for an identifying user agent and few parallel connections; both are kept here.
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

  // An empty template gives no tiles at all: the map draws its grid.
  MapTileSource(const QString& urlTemplate, const QString& attribution, const QString& cacheDirectory);
  // The template and attribution of the user defaults, the cache under the application's temp folder.
  static std::shared_ptr<MapTileSource> fromDefaults(DefaultsStore& defaults);

  const QString& urlTemplate() const { return _urlTemplate; }
  const QString& attribution() const { return _attribution; }
  const QString& cacheDirectory() const { return _cacheDirectory; }

  // The tile when it is at hand; otherwise a null image, and tileReady follows once it has arrived. A tile
  // that could not be had is asked for again only after the retry interval, so that a map without a
  // network does not ask on every frame, and one whose network came back fills in.
  QImage tile(const TileKey& key);
  bool hasFailed(const TileKey& key) const;
  void setRetryInterval(int milliseconds) { _retryMilliseconds = milliseconds; }
  void setDeadline(int milliseconds) { _deadlineMilliseconds = milliseconds; }
  // Forgets tiles still waiting for a free connection (the map moved on).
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
  void finish(QNetworkReply* reply, const TileKey& key);
  QString failure(const QNetworkReply& reply) const;

  QString _urlTemplate;
  QString _attribution;
  QString _cacheDirectory;
  QNetworkAccessManager _network;
  QHash<TileKey, QImage> _memory;
  QHash<TileKey, qint64> _failedAt;  // on _clock
  QElapsedTimer _clock;
  int _retryMilliseconds = defaultRetryMilliseconds;
  int _deadlineMilliseconds = defaultDeadlineMilliseconds;
  QSet<TileKey> _queuedKeys;
  std::deque<TileKey> _queue;
  int _running = 0;
  int _requestCount = 0;
};

inline size_t qHash(const MapTileSource::TileKey& key, size_t seed = 0) {
  return qHashMulti(seed, key.zoom, key.x, key.y);
}
