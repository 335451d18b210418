/*
 * Checks how map tiles are fetched, kept on disk and in memory, and drawn, against an HTTP server
 * on this machine that serves generated pictures. MapTileSource::tile() answers at once: it
 * returns the picture if it is in memory, and otherwise a null image while a disk read or a
 * request begins. The outcome comes later through the event loop, as the tileReady signal or as
 * hasFailed(). So the tests ask, wait with waitUntil and ask again. Sources made for the same
 * server and folder share what is on disk but not what is in memory, which is how a later run is
 * imitated.
 */
#include "platform/LoopbackHttpServer.h"
#include "platform/app/DefaultsStore.h"
#include "platform/map/GeneratedTiles.h"
#include "platform/map/MapTileCache.h"
#include "platform/map/MapView.h"
#include "platform/ui/TypeScale.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPaintEngine>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace map_tiles_test {

namespace {

using namespace std::chrono_literals;
using GeneratedTiles::serveTile;
using GeneratedTiles::tileColour;

class MapTilesTest : public testing::Test {
 protected:
  // Calling this twice with one server's address gives two sources over the same cached tiles, the
  // second with nothing in memory.
  std::shared_ptr<MapTileSource> source(const QUrl& server) {
    return std::make_shared<MapTileSource>(server.toString() + QStringLiteral("/{z}/{x}/{y}.png"), QStringLiteral("Test tiles"),
                                           cache.path());
  }
  // A folder of its own for each test, removed with the fixture, so no test finds another's tiles.
  QTemporaryDir cache;
};

// A canvas that draws nothing and keeps the pixel size of every text written on it.
class TextSizes : public QPaintDevice, public QPaintEngine {
 public:
  // Claiming every feature keeps QPainter from emulating drawing the engine lacks, so that text
  // arrives as text items.
  TextSizes() : QPaintEngine(AllFeatures) {}
  // The object is device and engine in one; the interface asks a const device for an engine that
  // can be changed.
  QPaintEngine* paintEngine() const override { return const_cast<TextSizes*>(this); }
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  void updateState(const QPaintEngineState&) override {}
  void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
  void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
  void drawPath(const QPainterPath&) override {}
  void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
  void drawTextItem(const QPointF&, const QTextItem& text) override { sizes.push_back(text.font().pixelSize()); }
  Type type() const override { return User; }
  // The canvas has the size of the map rendered on it and a pixel ratio of 1, so sizes arrive
  // unscaled.
  int metric(PaintDeviceMetric metric) const override {
    switch (metric) {
      case PdmWidth: return 430;
      case PdmHeight: return 860;
      case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
      case PdmDevicePixelRatio: return 1;
      case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
      case PdmDepth: return 32;
      default: return 0;
    }
  }
  std::vector<int> sizes;
};

// The bytes of a decoded tile of the usual size.
constexpr qint64 oneTileBytes = 256 * 256 * 4;

// Every entry below the folder, links and their targets' names as they are, without following a link.
QStringList entriesBelow(const QString& folder) {
  QStringList entries;
  // The System filter also lists links whose target is gone. Without the FollowSymlinks flag the
  // iterator names a linked folder but does not enter it.
  QDirIterator found(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                     QDirIterator::Subdirectories);
  while (found.hasNext()) entries << QDir(folder).relativeFilePath(found.next());
  // A directory is listed in no fixed order; sorting lets two listings be compared.
  entries.sort();
  return entries;
}

// The bytes of every file below the folder, links left out.
qint64 bytesBelow(const QString& folder) {
  qint64 total = 0;
  QDirIterator found(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (found.hasNext()) {
    found.next();
    total += found.fileInfo().size();
  }
  return total;
}

// The cache takes a file's modification time for its last use, so a tile is aged by setting that
// time back. The file has to be open for this. A failed ASSERT leaves only this helper, not the
// test that called it.
void lastUsed(const QString& path, int daysAgo) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTimeUtc().addDays(-daysAgo), QFileDevice::FileModificationTime));
}

// A file of that many bytes, last used that many days ago.
void writeCached(const QString& path, qint64 bytes, int daysAgo) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(bytes, 'x'));
  // Closed before it is aged: bytes still buffered would be written later and make the file new
  // again.
  file.close();
  lastUsed(path, daysAgo);
}

}  // namespace

// The degrees of the grid, the tiles' credit and the count on a cluster are written on the type scale, no
// smaller than its captions.
TEST_F(MapTilesTest, EveryLabelOnTheMapIsOnTheTypeScale) {
  MapView map(std::make_shared<MapTileSource>(QString(), QStringLiteral("Test tiles"), cache.path()));
  map.resize(430, 860);
  map.setRegion(MapRegion::fromDistances({48.1372, 11.5756}, 3000, 3000), false);
  // The two are about 7 m apart, roughly one pixel at this scale, so they merge and the count is
  // drawn.
  map.setAnnotations({{"a", {48.1372, 11.5756}, {}, MapAnnotation::requiredPriority, "object", 10},
                      {"b", {48.1372, 11.5757}, {}, MapAnnotation::requiredPriority, "object", 10}});
  TextSizes canvas;
  // Rendering paints at once into the canvas, so the map need not be shown.
  map.render(&canvas);
  // Without this the loop would pass on a canvas that had received no text.
  EXPECT_GT(canvas.sizes.size(), 3u);
  for (const int size : canvas.sizes) {
    EXPECT_GE(size, TypeScale::caption);
    // A size is on the scale if the scale gives it back unchanged.
    EXPECT_EQ(size, TypeScale::pixelSize(size));
  }
}

TEST_F(MapTilesTest, TilesComeFromTheServerOnceAndThenFromTheDiskWithTheServerGone) {
  LoopbackHttpServer server(serveTile);
  auto tiles = source(server.url());
  QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
  // The key is zoom, column, row, in the order of the path requested below.
  EXPECT_TRUE(tiles->tile({3, 4, 2}).isNull());
  EXPECT_TRUE(tiles->tile({3, 4, 2}).isNull()) << "a tile on its way is asked for once";
  ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
  EXPECT_EQ(server.requests(), QStringList{"/3/4/2.png"});
  ASSERT_EQ(server.userAgents().size(), 1);
  EXPECT_FALSE(server.userAgents().front().isEmpty());
  EXPECT_EQ(tiles->tile({3, 4, 2}).pixelColor(128, 20), tileColour);

  // With the server gone, a picture can now come only from the disk.
  server.close();
  auto again = source(server.url());
  QSignalSpy readAgain(again.get(), &MapTileSource::tileReady);
  // Even a tile on disk is null at first: the first call only starts the read.
  EXPECT_TRUE(again->tile({3, 4, 2}).isNull()) << "read from the disk off the main thread";
  ASSERT_TRUE(waitUntil([&] { return readAgain.count() == 1; }, 20s));
  EXPECT_EQ(again->tile({3, 4, 2}).pixelColor(128, 20), tileColour);
  EXPECT_EQ(again->networkRequestCount(), 0);
}

// The map asks for the tiles it shows on every frame while they come; none of them goes out twice.
TEST_F(MapTilesTest, AMapAsksForEachTileOnceWhileItIsOnItsWayOrHeld) {
  LoopbackHttpServer server(serveTile);
  auto tiles = source(server.url());
  MapView map(tiles);
  map.resize(430, 860);
  map.setRegion(MapRegion::fromDistances({48.1372, 11.5756}, 3000, 3000), false);
  map.show();
  // Each grab paints the map and so asks for its tiles again. The wait ends once points near all
  // four corners show the tile colour.
  ASSERT_TRUE(waitUntil([&] {
    const QImage shown = map.grab().toImage();
    return shown.pixelColor(5, 5) == tileColour && shown.pixelColor(424, 5) == tileColour &&
           shown.pixelColor(5, 830) == tileColour && shown.pixelColor(424, 830) == tileColour;
  }));
  // Five more frames with every tile held must add no request.
  for (int frame = 0; frame < 5; ++frame) map.grab();
  const QStringList asked = server.requests();
  // A set drops repeats, so equal sizes mean that no path was requested twice.
  EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()).size(), asked.size()) << asked.join(' ').toStdString();
  // The source's own count must agree with what reached the server.
  EXPECT_EQ(tiles->networkRequestCount(), asked.size());

  // A tile on its way when the waiting ones are forgotten is not asked for again.
  const MapTileSource::TileKey next{12, 100, 100};
  // Both connections are free, so this request leaves at once and the cancelling, which forgets
  // only waiting tiles, does not touch it. The second call must find it still under way.
  tiles->tile(next);
  tiles->cancelQueued();
  tiles->tile(next);
  ASSERT_TRUE(waitUntil([&] { return !tiles->tile(next).isNull(); }, 20s)) << "a tile on its way is not asked for again";
  EXPECT_EQ(server.requests().filter("/12/100/100.png").size(), 1);
}

// The tile servers' operators see which application asks and how to reach its people.
TEST_F(MapTilesTest, TheUserAgentNamesTheApplicationAndItsContact) {
  LoopbackHttpServer server(serveTile);
  TemporaryHome home;
  // The variable matters only while fromDefaults runs. It is emptied before the tile is asked for,
  // so the source must have taken the address over by then.
  qputenv(MapTileSource::urlTemplateVariable, GeneratedTiles::urlTemplate(server).toUtf8());
  auto tiles = MapTileSource::fromDefaults(*DefaultsStore::shared(), QStringLiteral("https://example.org/guide/help"));
  qputenv(MapTileSource::urlTemplateVariable, "");
  QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
  tiles->tile({3, 4, 2});
  ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
  ASSERT_EQ(server.userAgents().size(), 1);
  const QString agent = QString::fromUtf8(server.userAgents().front());
  // The agent has the form "name/... (+contact)"; what follows the slash is left open.
  EXPECT_TRUE(agent.startsWith(QCoreApplication::applicationName() + "/")) << agent.toStdString();
  EXPECT_TRUE(agent.endsWith(" (+https://example.org/guide/help)")) << agent.toStdString();
}

// A tile unused for a month goes; beyond the limit the least recently used go too, down to nine tenths of it.
TEST_F(MapTilesTest, TheDiskCacheDropsWhatWasNotUsedForLongAndStaysWithinItsLimit) {
  // Each file has 1000 bytes, and "stale" goes in every case for its age. With a limit of 2500 the
  // other 3000 bytes are too many and must fall to 2250, so "week" goes and 2000 stay. With 1200
  // the goal is 1080, which leaves only "fresh".
  const struct {
    const char* name;
    qint64 limit;
    QStringList kept;
  } cases[] = {
      {"room enough", 100000, {"fresh", "week", "yesterday"}},
      {"over the limit", 2500, {"fresh", "yesterday"}},
      {"far over the limit", 1200, {"fresh"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir folder;
    const struct {
      const char* name;
      int daysAgo;
    } files[] = {{"stale", 40}, {"week", 7}, {"yesterday", 1}, {"fresh", 0}};
    for (const auto& file : files)
      writeCached(folder.filePath(QStringLiteral("ab/15/3/%1.png").arg(file.name)), 1000, file.daysAgo);
    // A link is nobody's tile: it is neither followed nor counted.
    QTemporaryDir elsewhere;
    // Counted, its 50,000 bytes would push the cache over the smaller limits; followed, its 90
    // days would have it removed.
    writeCached(elsewhere.filePath("big.png"), 50000, 90);
    ASSERT_TRUE(QFile::link(elsewhere.filePath("big.png"), folder.filePath("ab/link.png")));

    const MapTileCache::Pruning pruned = MapTileCache::prune(folder.path(), c.limit, QDateTime::currentDateTimeUtc());
    QStringList kept;
    QDirIterator found(folder.path(), QStringList{"*.png"}, QDir::Files | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (found.hasNext()) kept << QFileInfo(found.next()).baseName();
    // The expected names are written in alphabetical order.
    kept.sort();
    EXPECT_EQ(kept, c.kept);
    // The link and its target add nothing to the bytes reported.
    EXPECT_EQ(pruned.bytesKept, 1000 * c.kept.size());
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath("big.png")));
  }
}

// The cache is pruned when a run first opens it and again as tiles come; a tile shown from it counts as used.
TEST_F(MapTilesTest, TheSourceKeepsItsCacheWithinTheLimitAndATileShownCountsAsUsed) {
  LoopbackHttpServer server(serveTile);
  const QString folder = cache.filePath("tiles");
  auto first = std::make_shared<MapTileSource>(GeneratedTiles::urlTemplate(server), QString(), folder);
  QSignalSpy ready(first.get(), &MapTileSource::tileReady);
  first->tile({10, 1, 1});
  ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
  // Below the source's folder a tile lies at zoom/column/row.png.
  const QString shown = first->cacheDirectory() + "/10/1/1.png";
  const QString stale = first->cacheDirectory() + "/10/1/2.png";
  // Both files are now 40 days old. Only the first is asked for again, so only its age should be
  // reset.
  writeCached(stale, 1000, 40);
  lastUsed(shown, 40);
  auto again = std::make_shared<MapTileSource>(GeneratedTiles::urlTemplate(server), QString(), folder);
  QSignalSpy readAgain(again.get(), &MapTileSource::tileReady);
  again->tile({10, 1, 1});
  ASSERT_TRUE(waitUntil([&] { return readAgain.count() == 1; }, 20s));
  EXPECT_FALSE(again->tile({10, 1, 1}).isNull());
  EXPECT_GT(QFileInfo(shown).lastModified(), QDateTime::currentDateTimeUtc().addDays(-1)) << "touched when read";
  // The pruning shows what the touch is worth: the tile just read stays, while its neighbour of
  // the same age goes.
  MapTileCache::prune(folder, MapTileCache::defaultLimitBytes, QDateTime::currentDateTimeUtc());
  EXPECT_TRUE(QFileInfo::exists(shown));
  EXPECT_FALSE(QFileInfo::exists(stale));

  const QString small = cache.filePath("small");
  writeCached(small + "/old/0/0/0.png", 1000, 40);
  // Room for about four tiles, while ten are fetched below, so the cache has to be pruned while
  // they arrive.
  const qint64 limit = 4 * GeneratedTiles::tilePng("/10/100/100.png").size();
  auto bounded = std::make_shared<MapTileSource>(GeneratedTiles::urlTemplate(server), QString(), small, limit);
  // No tile has been asked for yet: opening the cache is enough to start the pruning.
  EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(small + "/old/0/0/0.png"); })) << "pruned when first opened";
  QSignalSpy boundedReady(bounded.get(), &MapTileSource::tileReady);
  for (int x = 100; x < 110; ++x) bounded->tile({10, x, 100});
  ASSERT_TRUE(waitUntil([&] { return boundedReady.count() == 10; }));
  // Pruning may finish after the last tile is reported, so the size is waited for and not read
  // once.
  EXPECT_TRUE(waitUntil([&] { return bytesBelow(small) <= limit; })) << bytesBelow(small) << " of " << limit;
  // Tiles are written as they are decoded, the latest arrival first: the newest is the one shown last.
  const auto newest = boundedReady.last().at(0).value<MapTileSource::TileKey>();
  EXPECT_TRUE(QFileInfo::exists(QStringLiteral("%1/10/%2/100.png").arg(bounded->cacheDirectory()).arg(newest.x)))
      << "the newest stays";
}

TEST_F(MapTilesTest, AtMostTwoRequestsRunAtOnce) {
  LoopbackHttpServer server(serveTile);
  auto tiles = source(server.url());
  QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
  // No event is handled between these calls, so no request can finish. Two are under way and four
  // are waiting when the count is read.
  for (int x = 0; x < 6; ++x) tiles->tile({3, x, 0});
  EXPECT_EQ(tiles->networkRequestCount(), MapTileSource::maxParallelRequests);
  ASSERT_TRUE(waitUntil([&] { return ready.count() == 6; }));
  // The waiting ones follow as connections come free, without being asked for again.
  EXPECT_EQ(server.requests().size(), 6);
}

TEST_F(MapTilesTest, AFailedTileIsLoggedNotCachedAndNotAskedForAgain) {
  // Three ways to fail: an error status, a good status with a body that is no picture, and no
  // connection at all.
  const struct {
    const char* name;
    LoopbackHttpServer::Response response;
    bool serverUp;
  } cases[] = {
      {"not found", {404, "text/plain", "no such tile"}, true},
      {"not an image", {200, "image/png", "<html>rate limited</html>"}, true},
      {"server down", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackHttpServer server([&](const QString&) { return c.response; });
    // The address stays the same after closing, so the request goes out to a port where nobody
    // answers.
    if (!c.serverUp) server.close();
    auto tiles = source(server.url());
    const LogCapture log;
    tiles->tile({5, 1, 1});
    ASSERT_TRUE(waitUntil([&] { return tiles->hasFailed({5, 1, 1}); }));
    EXPECT_TRUE(tiles->tile({5, 1, 1}).isNull());
    // Asking again after a failure starts nothing. A request that found no server counts as one
    // too.
    EXPECT_EQ(tiles->networkRequestCount(), 1);
    // One line for the failure, and none for the second call.
    EXPECT_TRUE(log.lines().filter("Map tile not loaded: http://127.0.0.1:").size() == 1) << log.lines().join('\n').toStdString();
    // No folder at all is as good as an empty one: what must not be there is a file of the failed
    // answer.
    EXPECT_TRUE(QDir(tiles->cacheDirectory()).isEmpty() || !QDir(tiles->cacheDirectory()).exists());
  }
}

TEST_F(MapTilesTest, AFailedTileIsAskedForAgainAfterTheRetryInterval) {
  bool up = false;
  // The handler looks at the flag on each request, so the running server recovers as soon as it is
  // set.
  LoopbackHttpServer server([&](const QString& path) {
    return up ? serveTile(path) : LoopbackHttpServer::Response{503, "text/plain", "busy"};
  });
  auto tiles = source(server.url());
  tiles->tile({4, 2, 2});
  ASSERT_TRUE(waitUntil([&] { return tiles->hasFailed({4, 2, 2}); }));
  up = true;
  // With an interval of zero the failure no longer holds the next call back.
  tiles->setRetryInterval(0);
  QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
  // Still null, but this call sends the new request.
  EXPECT_TRUE(tiles->tile({4, 2, 2}).isNull());
  ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
  EXPECT_EQ(tiles->tile({4, 2, 2}).pixelColor(128, 20), tileColour);
  // A success clears the mark of the earlier failure.
  EXPECT_FALSE(tiles->hasFailed({4, 2, 2}));
}

// Tiles that trickle in would hold both connections for good and leave every other tile waiting.
TEST_F(MapTilesTest, ATileNotWholeByItsDeadlineFailsAndFreesItsConnection) {
  LoopbackHttpServer server([](const QString& path) {
    LoopbackHttpServer::Response response = serveTile(path);
    // Only column 2 is sent whole at once; columns 0 and 1 come in pieces, with pauses of 50 ms.
    if (!path.startsWith("/6/2/")) response.trickleMilliseconds = 50;
    return response;
  });
  auto tiles = source(server.url());
  // Set before the first request, so that it holds for all three.
  tiles->setDeadline(300);
  QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
  const LogCapture log;
  // Columns 0 and 1 take both connections and column 2 has to wait. It can arrive only after a
  // deadline has freed one of them.
  for (const int x : {0, 1, 2}) tiles->tile({6, x, 0});

  ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
  EXPECT_FALSE(tiles->tile({6, 2, 0}).isNull());
  EXPECT_TRUE(tiles->hasFailed({6, 0, 0}));
  EXPECT_TRUE(tiles->hasFailed({6, 1, 0}));
  // Both slow tiles are logged with the deadline as the reason; the tile that waited is not.
  EXPECT_EQ(log.lines().filter("Map tile not loaded: ").filter("(not whole within 300 ms)").size(), 2)
      << log.lines().join('\n').toStdString();
}

TEST_F(MapTilesTest, TheMapDrawsTilesWhereItHasThemAndTheGridWhereNot) {
  LoopbackHttpServer server(serveTile);
  const struct {
    const char* state;
    bool tiled;
  } cases[] = {{"tiles", true}, {"no-tiles", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // The same scene is drawn twice, once with a source that reaches the server and once with one
    // that has no address template.
    MapView map(c.tiled ? source(server.url()) : std::make_shared<MapTileSource>(QString(), QString(), cache.path()));
    map.resize(360, 640);
    map.setRegion(MapRegion::fromDistances({48.1372, 11.5756}, 3000, 3000), false);
    map.setAnnotations({{"a", {48.1372, 11.5756}, {}, MapAnnotation::requiredPriority, "object", 10},
                        {"b", {48.1380, 11.5770}, {}, MapAnnotation::requiredPriority, "object", 10},
                        {"c", {48.1300, 11.5650}, {}, MapAnnotation::requiredPriority, "object", 10}});
    // The circle, the user's place and the markers are drawn in both states and saved with the
    // screenshots below.
    map.addCircle({{48.1372, 11.5756}, 400});
    map.setUserLocation(QGeoCoordinate(48.1340, 11.5800));
    map.show();
    if (c.tiled) {
      // Every corner of the map shows a tile once they have come.
      ASSERT_TRUE(waitUntil([&] {
        const QImage shown = map.grab().toImage();
        const int w = shown.width(), h = shown.height();
        return shown.pixelColor(5, 5) == tileColour && shown.pixelColor(w - 5, 5) == tileColour &&
               shown.pixelColor(5, h - 30) == tileColour && shown.pixelColor(w - 5, h / 2) == tileColour;
      }));
    } else {
      // There is nothing to wait for without tiles, so one picture is enough.
      const QImage shown = map.grab().toImage();
      EXPECT_NE(shown.pixelColor(5, 5), tileColour);
      // Meridians cross the canvas's top row as darker strokes.
      int gridPixels = 0;
      // Counts the dark pixels along one row near the top; a single meridian crossing it is
      // enough.
      for (int x = 0; x < shown.width(); ++x) gridPixels += shown.pixelColor(x, 5).red() < 225;
      EXPECT_GT(gridPixels, 0);
    }
    for (const QSize& size : Screenshots::phoneSizes()) {
      map.resize(size);
      // A larger size uncovers tiles not yet fetched. The result is not checked: the wait only
      // lets them arrive before the picture is saved.
      if (c.tiled) waitUntil([&] { return map.grab().toImage().pixelColor(size.width() - 5, size.height() - 30) == tileColour; });
      Screenshots::save(map, "Map", c.state);
    }
  }
}

// A server's tile is held at the tile's size, however large it was sent, so that eight tiles of 5500 x 5500 pixels
// cost no more than eight of the usual size; a picture that no tile server sends is not decoded at all.
TEST_F(MapTilesTest, ATileIsHeldAtTheTileSizeWhateverTheServerSentAndOneFarTooLargeIsRefused) {
  const struct {
    const char* name;
    QSize sent;
    // Empty where the tile must be refused.
    std::optional<QSize> held;
  } cases[] = {
      {"the usual size", {256, 256}, QSize(256, 256)},
      {"for high-density screens", {512, 512}, QSize(256, 256)},
      {"the largest decoded", {1024, 1024}, QSize(256, 256)},
      {"smaller: never enlarged", {200, 200}, QSize(200, 200)},
      {"a strip: its middle, four tiles long", {4000, 200}, QSize(1024, 200)},
      {"more pixels than any tile", {1100, 1100}, std::nullopt},
      {"a thin strip of more pixels than any tile", {200000, 60}, std::nullopt},
  };
  const MapTileSource::TileKey key{12, 2200, 1400};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QByteArray png = GeneratedTiles::plainPng(c.sent, tileColour);
    LoopbackHttpServer server([&](const QString&) { return LoopbackHttpServer::Response{200, "image/png", png}; });
    auto tiles = source(server.url());
    const QString cached = tiles->cacheDirectory() + "/12/2200/1400.png";
    QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
    const LogCapture log;
    EXPECT_TRUE(tiles->tile(key).isNull());
    // Either outcome ends the wait, so a wrong one fails in the checks below and not by running
    // out of time.
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 1 || tiles->hasFailed(key); }, 20s));
    if (c.held) {
      EXPECT_EQ(tiles->tile(key).size(), *c.held);
      // The middle pixel shows that the held picture has content as well as the right size.
      EXPECT_EQ(tiles->tile(key).pixelColor(c.held->width() / 2, c.held->height() / 2), tileColour);
      EXPECT_TRUE(QFileInfo(cached).isFile()) << "kept on disk as the server sent it";
    } else {
      EXPECT_TRUE(tiles->hasFailed(key));
      // A refused picture leaves no file, so a later run does not find it on disk either.
      EXPECT_FALSE(QFileInfo::exists(cached));
      const QString refusal = QStringLiteral("(%1 x %2 pixels, too many for a tile)").arg(c.sent.width()).arg(c.sent.height());
      EXPECT_EQ(log.lines().filter("Map tile not loaded: http://127.0.0.1:").filter(refusal).size(), 1)
          << log.lines().join('\n').toStdString();
    }
    // The strip is the largest picture held in these cases: 1024 x 200 pixels of four bytes,
    // 819,200 bytes. A usual tile takes 262,144.
    EXPECT_LE(tiles->memoryBytes(), 1024 * 200 * 4);
  }
}

TEST_F(MapTilesTest, TheTilesHeldInMemoryStayWithinTheirBoundTheLeastRecentlyShownGoingFirst) {
  LoopbackHttpServer server(serveTile);
  // Room for exactly three tiles, so the fourth must push one out.
  auto tiles = std::make_shared<MapTileSource>(GeneratedTiles::urlTemplate(server), QString(), cache.path(),
                                               MapTileCache::defaultLimitBytes, 3 * oneTileBytes);
  QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
  // Asks for a tile that must not be in memory and waits for one more signal than before, so it
  // serves for the network and the disk alike.
  const auto fetch = [&](const MapTileSource::TileKey& key) {
    const qsizetype before = ready.count();
    EXPECT_TRUE(tiles->tile(key).isNull());
    return waitUntil([&] { return ready.count() > before; }, 20s);
  };
  const MapTileSource::TileKey a{9, 1, 1}, b{9, 2, 1}, c{9, 3, 1}, d{9, 4, 1};
  for (const auto& key : {a, b, c}) ASSERT_TRUE(fetch(key));
  EXPECT_EQ(tiles->memoryBytes(), 3 * oneTileBytes);
  // Looking at the tile is also a use. The order from oldest to newest is now b, c, a, so d pushes
  // out b.
  EXPECT_FALSE(tiles->tile(a).isNull()) << "shown again, so now the most recently shown";
  ASSERT_TRUE(fetch(d));

  EXPECT_LE(tiles->memoryBytes(), 3 * oneTileBytes);
  // These calls are uses as well and leave a as the oldest, which gives way when b returns.
  for (const auto& key : {a, c, d}) EXPECT_FALSE(tiles->tile(key).isNull()) << key.x;
  ASSERT_TRUE(fetch(b)) << "the least recently shown went, and comes back from the disk";
  EXPECT_FALSE(tiles->tile(b).isNull());
  // One request each for a, b, c and d; the second fetch of b added none.
  EXPECT_EQ(tiles->networkRequestCount(), 4);

  // A map that shows more tiles at once than the bound holds would drop a tile it shows on every frame.
  tiles->showsTiles(10);
  // Ten tiles shown raise the bound to at least twenty, 5,242,880 bytes, whatever the source was
  // made with.
  EXPECT_GE(tiles->memoryLimitBytes(), 20 * oneTileBytes);
  tiles->showsTiles(2);
  EXPECT_GE(tiles->memoryLimitBytes(), 20 * oneTileBytes) << "never shrunk under what a frame showed";
}

// A link in the tile cache, in a folder's place or a tile's, would lead the cache's reads and writes anywhere, and
// its files past the cache's bound: it is set aside as the home's links are, and the tile fetched and written inside.
TEST_F(MapTilesTest, ALinkInTheTileCacheIsSetAsideAndNeitherReadNorWrittenThrough) {
  LoopbackHttpServer server(serveTile);
  const MapTileSource::TileKey key{15, 17000, 11000};
  // The colour tells where a tile came from: this one only from behind the link, the server's
  // colour only from a request.
  const QColor planted(200, 40, 40);
  // The link takes the place of each step on the way to the tile in turn, from the cache folder
  // down to the file. The planted path is what remains below that step.
  const struct {
    const char* name;
    QString linked;  // below the cache folder; "{t}" stands for the template's folder
    QString plantedBelowTarget;
  } cases[] = {
      {"the cache folder", "", "{t}/15/17000/11000.png"},
      {"the template's folder", "{t}", "15/17000/11000.png"},
      {"a zoom level's folder", "{t}/15", "17000/11000.png"},
      {"a column's folder", "{t}/15/17000", "11000.png"},
      {"the tile", "{t}/15/17000/11000.png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The pruning that a new source starts may come upon the link first.
    const LogCapture log;
    QTemporaryDir home;
    const QString folder = home.filePath("tiles");
    // Made before the link, because only the source can tell the name of the template's folder.
    auto tiles = std::make_shared<MapTileSource>(GeneratedTiles::urlTemplate(server), QString(), folder);
    const QString templateFolder = QFileInfo(tiles->cacheDirectory()).fileName();
    // The name is replaced in a copy, since replace() changes the string it is called on.
    const QString linked = c.linked.isEmpty() ? folder : folder + "/" + QString(c.linked).replace("{t}", templateFolder);

    // What the link leads to holds a tile of another colour where the cache would look for it.
    QTemporaryDir elsewhere;
    const QString plantedPath =
        c.plantedBelowTarget.isEmpty() ? elsewhere.filePath("tile.png")
                                       : elsewhere.filePath(QString(c.plantedBelowTarget).replace("{t}", templateFolder));
    QDir().mkpath(QFileInfo(plantedPath).path());
    QFile plantedFile(plantedPath);
    ASSERT_TRUE(plantedFile.open(QIODevice::WriteOnly));
    plantedFile.write(GeneratedTiles::plainPng({256, 256}, planted));
    plantedFile.close();
    // Taken before the link exists, to be compared once the tile has been written.
    const QStringList elsewhereBefore = entriesBelow(elsewhere.path());
    // The folders above the link have to exist, but not the link's own place, or the link could
    // not be made.
    QDir().mkpath(QFileInfo(linked).path());
    // In the tile's place the link leads to a file, in all the other cases to a folder.
    ASSERT_TRUE(QFile::link(c.plantedBelowTarget.isEmpty() ? plantedPath : elsewhere.path(), linked));

    // One server serves all the cases, so only the difference in its requests counts.
    const qsizetype askedBefore = server.requests().size();
    QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
    tiles->tile(key);
    ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }, 20s)) << log.lines().join('\n').toStdString();
    EXPECT_EQ(tiles->tile(key).pixelColor(128, 20), tileColour) << "fetched, not read through the link";
    EXPECT_EQ(server.requests().size(), askedBefore + 1);

    // The link keeps its place in the folder and gets ".damaged" added to its name.
    EXPECT_TRUE(QFileInfo(linked + ".damaged").isSymLink()) << "set aside, not removed";
    const QString written = tiles->cacheDirectory() + "/15/17000/11000.png";
    // The tile is reported before its file is sure to be on disk, so the file is waited for.
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(written).isFile(); }, 20s));
    // Climbs from the tile to the cache folder and stops above it; no step of the way may be a
    // link any more.
    for (QString step = written; step.startsWith(folder); step = QFileInfo(step).path())
      EXPECT_FALSE(QFileInfo(step).isSymLink()) << step.toStdString();
    EXPECT_EQ(entriesBelow(elsewhere.path()), elsewhereBefore) << "nothing written where the link led";
    // One line in all, whether the pruning or the tile's own read came upon the link first.
    EXPECT_EQ(log.lines().filter("Map tile cache link ").filter("(a symbolic link) kept as ").size(), 1)
        << log.lines().join('\n').toStdString();
  }
}

// A pruning that followed a link would count, or remove, files that are not the cache's.
TEST_F(MapTilesTest, PruningSetsAsideTheLinksInTheCacheAndLeavesWhatTheyLeadToAlone) {
  const struct {
    const char* name;
    QString linked;  // below the cache folder
  } cases[] = {
      {"a folder in the cache", "ab/15"},
      {"the cache folder itself", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    const QString folder = home.filePath("tiles");
    writeCached(folder + "/ab/14/1/own.png", 1000, 0);
    QTemporaryDir elsewhere;
    // Both too old and too large for the cache, so following the link would show in what is
    // removed or in the bytes reported.
    writeCached(elsewhere.filePath("3/old.png"), 50000, 90);
    const QString linked = c.linked.isEmpty() ? folder : folder + "/" + c.linked;
    // The real folder has to make way for a link of the same name. Its tile moves out with it,
    // which is why zero bytes are expected in that case.
    if (c.linked.isEmpty()) {
      ASSERT_TRUE(QDir().rename(folder, home.filePath("tiles.before")));
    }
    ASSERT_TRUE(QFile::link(elsewhere.path(), linked));

    const LogCapture log;
    const MapTileCache::Pruning pruned = MapTileCache::prune(folder, 10000, QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(QFileInfo(linked + ".damaged").isSymLink());
    EXPECT_FALSE(QFileInfo::exists(linked));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath("3/old.png"))) << "neither followed nor removed";
    // Only the cache's own tile counts; the 50,000 bytes behind the link would be five times the
    // limit.
    EXPECT_EQ(pruned.bytesKept, c.linked.isEmpty() ? 0 : 1000);
    EXPECT_EQ(log.lines().filter("Map tile cache link ").size(), 1) << log.lines().join('\n').toStdString();

    // A second pruning finds the renamed link and must neither rename nor log it again, so the
    // log, which covers both runs, still has one line.
    MapTileCache::prune(folder, 10000, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(log.lines().filter("Map tile cache link ").size(), 1) << "a link set aside stays where it was put";
  }
}

}  // namespace map_tiles_test
