#include "platform/map/MapTileSource.h"

#include "platform/app/AppHome.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/Log.h"
#include "platform/app/ReplyDeadline.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSaveFile>

namespace {

// The folders pruned in this run: each once, however many maps open on it.
QSet<QString>& prunedFolders() {
  static QSet<QString> folders;
  return folders;
}

}  // namespace

MapTileSource::MapTileSource(const QString& urlTemplate, const QString& attribution, const QString& cacheFolder,
                             qint64 cacheLimitBytes)
    : _urlTemplate(urlTemplate),
      _attribution(attribution),
      _cacheFolder(cacheFolder),
      _cacheLimitBytes(cacheLimitBytes) {
  _clock.start();
  // Each template keeps its own tiles: another server's picture of the same square must not be mixed in.
  const QByteArray hash = QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  _cacheDirectory = cacheFolder + QLatin1Char('/') + QString::fromLatin1(hash);
  if (!urlTemplate.isEmpty() && !cacheFolder.isEmpty() && !prunedFolders().contains(cacheFolder)) {
    prunedFolders().insert(cacheFolder);
    MapTileCache::pruneLater(cacheFolder, cacheLimitBytes);
  }
}

std::shared_ptr<MapTileSource> MapTileSource::fromDefaults(DefaultsStore& defaults, const QString& contact) {
  // The environment beats the defaults: tests and offline installations switch the tiles off with it.
  const QString urlTemplate = qEnvironmentVariableIsSet(urlTemplateVariable)
                                  ? qEnvironmentVariable(urlTemplateVariable)
                                  : defaults.stringValue(urlTemplateKey).value_or(defaultUrlTemplate);
  const QString attribution = defaults.stringValue(attributionKey)
                                  .value_or(urlTemplate == defaultUrlTemplate ? defaultAttribution : QString());
  auto source =
      std::make_shared<MapTileSource>(urlTemplate, attribution, appHomePath() + QStringLiteral("/temp/tiles"));
  source->_contact = contact;
  return source;
}

QString MapTileSource::userAgent() const {
  const QString name = QCoreApplication::applicationName().isEmpty() ? QStringLiteral("guide")
                                                                     : QCoreApplication::applicationName();
  const QString version = QCoreApplication::applicationVersion().isEmpty() ? QStringLiteral("1.0")
                                                                           : QCoreApplication::applicationVersion();
  const QString agent = name + QLatin1Char('/') + version;
  return _contact.isEmpty() ? agent : agent + QStringLiteral(" (+") + _contact + QLatin1Char(')');
}

QString MapTileSource::cachePath(const TileKey& key) const {
  return QStringLiteral("%1/%2/%3/%4.png").arg(_cacheDirectory).arg(key.zoom).arg(key.x).arg(key.y);
}

QUrl MapTileSource::tileUrl(const TileKey& key) const {
  QString text = _urlTemplate;
  text.replace(QStringLiteral("{z}"), QString::number(key.zoom));
  text.replace(QStringLiteral("{x}"), QString::number(key.x));
  text.replace(QStringLiteral("{y}"), QString::number(key.y));
  return QUrl(text);
}

bool MapTileSource::hasFailed(const TileKey& key) const {
  const auto found = _failedAt.constFind(key);
  return found != _failedAt.constEnd() && _clock.elapsed() - *found < _retryMilliseconds;
}

QImage MapTileSource::tile(const TileKey& key) {
  if (const auto found = _memory.constFind(key); found != _memory.constEnd()) return *found;
  if (_urlTemplate.isEmpty() || hasFailed(key) || _onTheirWay.contains(key) || _queuedKeys.contains(key)) return {};
  const QString path = cachePath(key);
  // A link in the cache is no tile of the guide's: it could lead anywhere, and the tile's write would follow it. The
  // cache holds only copies of the server's, so it goes.
  const QFileInfo cached(path);
  if (cached.isSymLink()) {
    QFile::remove(path);
    Log::print(QStringLiteral("Map tile cache link removed: ") + Log::outside(path));
  }
  if (cached.isFile() && !cached.isSymLink()) {
    QImage image;
    if (const auto bytes = MapTileCache::read(path)) image.loadFromData(*bytes);
    if (!image.isNull()) {
      _memory.insert(key, image);
      return image;
    }
    // A damaged tile is only a copy of the server's; it is fetched again and overwritten.
    Log::print(QStringLiteral("Map tile cache file unreadable: ") + Log::outside(path));
  }
  _queuedKeys.insert(key);
  _queue.push_back(key);
  startNext();
  return {};
}

void MapTileSource::startNext() {
  while (_onTheirWay.size() < maxParallelRequests && !_queue.empty()) {
    const TileKey key = _queue.front();
    _queue.pop_front();
    _queuedKeys.remove(key);
    _onTheirWay.insert(key);
    QNetworkRequest request(tileUrl(key));
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = _network.get(request);
    ReplyDeadline::set(reply, _deadlineMilliseconds);
    ++_requestCount;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
      if (received > maxTileBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] { finish(reply, key); });
  }
}

QString MapTileSource::failure(const QNetworkReply& reply) const {
  if (ReplyDeadline::hasPassed(reply))
    return QStringLiteral("not whole within %1 ms").arg(_deadlineMilliseconds);
  if (reply.error() != QNetworkReply::NoError) return Log::outside(reply.errorString());
  return QStringLiteral("no image");
}

void MapTileSource::finish(QNetworkReply* reply, const TileKey& key) {
  reply->deleteLater();
  _onTheirWay.remove(key);
  const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->read(maxTileBytes + 1) : QByteArray();
  QImage image;
  if (!bytes.isEmpty() && bytes.size() <= maxTileBytes) image.loadFromData(bytes);
  if (image.isNull()) {
    _failedAt.insert(key, _clock.elapsed());
    Log::print(QStringLiteral("Map tile not loaded: ") + Log::url(reply->url()) + QStringLiteral(" (") +
               failure(*reply) + QLatin1Char(')'));
  } else {
    _failedAt.remove(key);
    _memory.insert(key, image);
    store(key, bytes);
    emit tileReady(key);
  }
  startNext();
}

void MapTileSource::store(const TileKey& key, const QByteArray& bytes) {
  const QString path = cachePath(key);
  QDir().mkpath(QFileInfo(path).path());
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    Log::print(QStringLiteral("Map tile not cached: ") + Log::outside(path));
    return;
  }
  _writtenSincePruning += bytes.size();
  if (_writtenSincePruning < _cacheLimitBytes / 10) return;
  _writtenSincePruning = 0;
  MapTileCache::pruneLater(_cacheFolder, _cacheLimitBytes);
}
