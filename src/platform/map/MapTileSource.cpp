/*
 * Serves map tiles by key without waiting for a load: tile() answers from memory, or gives a null
 * picture and starts loading, and tileReady tells when to ask again. Loading tries the disk cache
 * first, then a queue with a bounded number of parallel requests; fetched bytes that decode are
 * also written to disk. The queued, on-their-way and decoding keys together keep a tile from being
 * loaded twice, and failure times hold off retries. Pruning starts when a folder is first used and
 * again as tiles are written.
 */
#include "platform/map/MapTileSource.h"

#include "platform/app/AppHome.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/Log.h"
#include "platform/app/ReplyDeadline.h"
#include "platform/map/MapProjection.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QImageReader>
#include <QNetworkReply>

namespace {

using Outcome = ScaledPictureCache::Outcome;

const QSize tilePictureSize(MapProjection::tileSize, MapProjection::tileSize);

// The folders pruned in this run: each once, however many maps open on it.
QSet<QString>& prunedFolders() {
  static QSet<QString> folders;
  return folders;
}

// The tile's picture at the tile's size; none, with the reason, for bytes that are no tile.
std::optional<QImage> decodedTile(const QByteArray& bytes, QString& refusal) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  // The size is asked before decoding, so that a small file declaring a huge picture is refused
  // before its pixels take memory. The product is 64-bit because 65536 x 65536 overflows an int.
  // An unknown size passes on to the decoder, which decides.
  const QSize size = QImageReader(&buffer).size();
  if (size.isValid() && qint64(size.width()) * size.height() > MapTileSource::maxTilePixels) {
    refusal = QStringLiteral("%1 x %2 pixels, too many for a tile").arg(size.width()).arg(size.height());
    return std::nullopt;
  }
  auto picture = ScaledPictureCache::decode(bytes, tilePictureSize);
  if (!picture) refusal = QStringLiteral("no image");
  return picture;
}

}  // namespace

MapTileSource::MapTileSource(const QString& urlTemplate, const QString& attribution, const QString& cacheFolder,
                             qint64 cacheLimitBytes, qint64 memoryLimitBytes)
    : _urlTemplate(urlTemplate),
      _attribution(attribution),
      _cacheFolder(cacheFolder),
      _cacheLimitBytes(cacheLimitBytes),
      _pictures(ScaledPictureCache::create(memoryLimitBytes)) {
  // Failure times are readings of this clock, so it must run before the first tile is asked for.
  _clock.start();
  // Each template keeps its own tiles: another server's picture of the same square must not be mixed in.
  const QByteArray hash = QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
  _cacheDirectory = cacheFolder + QLatin1Char('/') + QString::fromLatin1(hash);
  // The whole cache folder is pruned, not just this template's directory, so tiles left by other
  // templates count against the same limit. An empty template loads nothing and prunes nothing.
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
  // The default attribution goes with the default server alone; another template without a
  // configured attribution gets an empty one.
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

// The path is also the key under which the picture is kept in memory, so lookup and both sources
// must build it here. The ending is fixed: the bytes are stored as received, whatever their
// format.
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

// An entry outlives its waiting time and merely stops counting; the next success removes it and
// the next failure overwrites it.
bool MapTileSource::hasFailed(const TileKey& key) const {
  const auto found = _failedAt.constFind(key);
  return found != _failedAt.constEnd() && _clock.elapsed() - *found < _retryMilliseconds;
}

QImage MapTileSource::tile(const TileKey& key) {
  if (_urlTemplate.isEmpty()) return {};
  const QString path = cachePath(key);
  if (const QImage held = _pictures->kept(path, tilePictureSize); !held.isNull()) return held;
  // A map that redraws asks for the same missing tile again and again; a key already under way, or
  // failed recently, must not start another load.
  if (hasFailed(key) || _onTheirWay.contains(key) || _queuedKeys.contains(key) || _decoding.contains(key)) return {};
  if (MapTileCache::holdsFile(_cacheFolder, path))
    decode(key, cachedSource(key), [this, key](const QImage& picture) { readFromDisk(key, picture); });
  else
    enqueue(key);
  return {};
}

void MapTileSource::showsTiles(int count) {
  // Four bytes a pixel, two frames' worth: 20 tiles need 2 x 20 x 256 x 256 x 4 = 10,485,760
  // bytes. The limit is only raised here, so a smaller view later does not shrink it.
  const qint64 twoFrames = 2 * qint64(count) * tilePictureSize.width() * tilePictureSize.height() * 4;
  if (twoFrames > _pictures->costLimit()) _pictures->setCostLimit(twoFrames);
}

void MapTileSource::decode(const TileKey& key, const ScaledPictureCache::Source& source,
                           std::function<void(const QImage&)> decoded) {
  auto request = _pictures->request(source, tilePictureSize, [this, key, decoded](const QImage& picture) {
    // The key is released before the callback runs, so a listener that asks for the tile again
    // from there is not turned away as still decoding.
    _decoding.remove(key);
    decoded(picture);
  });
  if (request) _decoding.insert(key, std::move(request));
}

ScaledPictureCache::Source MapTileSource::cachedSource(const TileKey& key) const {
  const QString path = cachePath(key);
  // The function holds copies and not this source, since it runs on the decoding thread. The
  // requested size is ignored: tiles have a single size.
  return {path, [path](QSize) -> ScaledPictureCache::Decoded {
            QString refusal;
            const auto bytes = MapTileCache::read(path);
            if (const auto picture = bytes ? decodedTile(*bytes, refusal) : std::nullopt)
              return {Outcome::decoded, *picture};
            Log::print(QStringLiteral("Map tile cache file unreadable: ") + Log::outside(path));
            return {};
          }};
}

// A damaged tile is only a copy of the server's; it is fetched again and overwritten.
void MapTileSource::readFromDisk(const TileKey& key, const QImage& picture) {
  if (picture.isNull())
    enqueue(key);
  else
    emit tileReady(key);
}

// Only a tile that decodes is kept on disk, written on the decoding thread so that a slow disk holds no frame.
ScaledPictureCache::Source MapTileSource::arrivedSource(const TileKey& key, const QByteArray& bytes,
                                                        const QUrl& url) const {
  const QString path = cachePath(key);
  return {path, [folder = _cacheFolder, path, bytes, url](QSize) -> ScaledPictureCache::Decoded {
            QString refusal;
            const auto picture = decodedTile(bytes, refusal);
            if (!picture) {
              Log::print(QStringLiteral("Map tile not loaded: ") + Log::url(url) + QStringLiteral(" (") + refusal +
                         QLatin1Char(')'));
              return {};
            }
            // The result is not needed: a failed write is logged there and the picture is still
            // shown, only to be fetched again once memory has dropped it.
            MapTileCache::write(folder, path, bytes);
            return {Outcome::decoded, *picture};
          }};
}

void MapTileSource::arrived(const TileKey& key, const QImage& picture, qint64 bytes) {
  if (picture.isNull()) {
    _failedAt.insert(key, _clock.elapsed());
    return;
  }
  _failedAt.remove(key);
  countWritten(bytes);
  emit tileReady(key);
}

// The set answers whether a key waits, the queue keeps the order of asking; both must change
// together, here and in startNext.
void MapTileSource::enqueue(const TileKey& key) {
  _queuedKeys.insert(key);
  _queue.push_back(key);
  startNext();
}

void MapTileSource::startNext() {
  while (_onTheirWay.size() < maxParallelRequests && !_queue.empty()) {
    const TileKey key = _queue.front();
    _queue.pop_front();
    _queuedKeys.remove(key);
    _onTheirWay.insert(key);
    QNetworkRequest request(tileUrl(key));
    request.setHeader(QNetworkRequest::UserAgentHeader, userAgent());
    // Redirects are followed, except from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = _network.get(request);
    ReplyDeadline::set(reply, _deadlineMilliseconds);
    ++_requestCount;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
      // Aborting makes the reply finish with an error, so an oversized tile takes the ordinary
      // failure path in finish and frees its slot.
      if (received > maxTileBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, key] { finish(reply, key); });
  }
}

QString MapTileSource::failure(const QNetworkReply& reply) const {
  // The deadline is asked first so that its reason wins over the reply's own error text. The last
  // case is a reply without error whose body was empty or too large.
  if (ReplyDeadline::hasPassed(reply))
    return QStringLiteral("not whole within %1 ms").arg(_deadlineMilliseconds);
  if (reply.error() != QNetworkReply::NoError) return Log::outside(reply.errorString());
  return QStringLiteral("no image");
}

void MapTileSource::finish(QNetworkReply* reply, const TileKey& key) {
  // Deletion is deferred because this runs inside the reply's own finished signal.
  reply->deleteLater();
  _onTheirWay.remove(key);
  // One byte beyond the limit is enough to tell a tile that is too large from one exactly at the
  // limit, without reading the rest.
  const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->read(maxTileBytes + 1) : QByteArray();
  if (bytes.isEmpty() || bytes.size() > maxTileBytes) {
    _failedAt.insert(key, _clock.elapsed());
    Log::print(QStringLiteral("Map tile not loaded: ") + Log::url(reply->url()) + QStringLiteral(" (") +
               failure(*reply) + QLatin1Char(')'));
  } else {
    decode(key, arrivedSource(key, bytes, reply->url()),
           [this, key, size = bytes.size()](const QImage& picture) { arrived(key, picture, size); });
  }
  // Needed after success and failure alike: the slot freed above is what lets a waiting tile
  // start, and without this call the queue could stall.
  startNext();
}

void MapTileSource::countWritten(qint64 bytes) {
  _writtenSincePruning += bytes;
  // Pruning a full cache leaves nine tenths of the limit, so another tenth written may fill it
  // again. With a limit of 200 MiB, a pruning is due after each 20 MiB or so.
  if (_writtenSincePruning < _cacheLimitBytes / 10) return;
  _writtenSincePruning = 0;
  MapTileCache::pruneLater(_cacheFolder, _cacheLimitBytes);
}
