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

#include <gtest/gtest.h>

namespace map_tiles_test {

namespace {

using GeneratedTiles::serveTile;
using GeneratedTiles::tileColour;

class MapTilesTest : public testing::Test {
 protected:
  std::shared_ptr<MapTileSource> source(const QUrl& server) {
    return std::make_shared<MapTileSource>(server.toString() + QStringLiteral("/{z}/{x}/{y}.png"), QStringLiteral("Test tiles"),
                                           cache.path());
  }
  QTemporaryDir cache;
};

// A canvas that draws nothing and keeps the pixel size of every text written on it.
class TextSizes : public QPaintDevice, public QPaintEngine {
 public:
  TextSizes() : QPaintEngine(AllFeatures) {}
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
  map.setAnnotations({{"a", {48.1372, 11.5756}, {}, MapAnnotation::requiredPriority, "object", 10},
                      {"b", {48.1372, 11.5757}, {}, MapAnnotation::requiredPriority, "object", 10}});
  TextSizes canvas;
  map.render(&canvas);
  EXPECT_GT(canvas.sizes.size(), 3u);
  for (const int size : canvas.sizes) {
    EXPECT_GE(size, TypeScale::caption);
    EXPECT_EQ(size, TypeScale::pixelSize(size));
  }
}

TEST_F(MapTilesTest, TilesComeFromTheServerOnceAndThenFromTheDiskWithTheServerGone) {
  LoopbackHttpServer server(serveTile);
  auto tiles = source(server.url());
  QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
  EXPECT_TRUE(tiles->tile({3, 4, 2}).isNull());
  EXPECT_TRUE(tiles->tile({3, 4, 2}).isNull()) << "a tile on its way is asked for once";
  ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
  EXPECT_EQ(server.requests(), QStringList{"/3/4/2.png"});
  ASSERT_EQ(server.userAgents().size(), 1);
  EXPECT_FALSE(server.userAgents().front().isEmpty());
  EXPECT_EQ(tiles->tile({3, 4, 2}).pixelColor(128, 20), tileColour);

  server.close();
  auto again = source(server.url());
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
  ASSERT_TRUE(waitUntil([&] {
    const QImage shown = map.grab().toImage();
    return shown.pixelColor(5, 5) == tileColour && shown.pixelColor(424, 5) == tileColour &&
           shown.pixelColor(5, 830) == tileColour && shown.pixelColor(424, 830) == tileColour;
  }));
  for (int frame = 0; frame < 5; ++frame) map.grab();
  const QStringList asked = server.requests();
  EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()).size(), asked.size()) << asked.join(' ').toStdString();
  EXPECT_EQ(tiles->networkRequestCount(), asked.size());

  // A tile on its way when the waiting ones are forgotten is not asked for again.
  const MapTileSource::TileKey next{12, 100, 100};
  tiles->tile(next);
  tiles->cancelQueued();
  tiles->tile(next);
  QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
  ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
  EXPECT_EQ(server.requests().filter("/12/100/100.png").size(), 1);
}

// The tile servers' operators see which application asks and how to reach its people.
TEST_F(MapTilesTest, TheUserAgentNamesTheApplicationAndItsContact) {
  LoopbackHttpServer server(serveTile);
  TemporaryHome home;
  qputenv(MapTileSource::urlTemplateVariable, GeneratedTiles::urlTemplate(server).toUtf8());
  auto tiles = MapTileSource::fromDefaults(*DefaultsStore::shared(), QStringLiteral("https://example.org/guide/help"));
  qputenv(MapTileSource::urlTemplateVariable, "");
  QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
  tiles->tile({3, 4, 2});
  ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
  ASSERT_EQ(server.userAgents().size(), 1);
  const QString agent = QString::fromUtf8(server.userAgents().front());
  EXPECT_TRUE(agent.startsWith(QCoreApplication::applicationName() + "/")) << agent.toStdString();
  EXPECT_TRUE(agent.endsWith(" (+https://example.org/guide/help)")) << agent.toStdString();
}

// A tile unused for a month goes; beyond the limit the least recently used go too, down to nine tenths of it.
TEST_F(MapTilesTest, TheDiskCacheDropsWhatWasNotUsedForLongAndStaysWithinItsLimit) {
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
    writeCached(elsewhere.filePath("big.png"), 50000, 90);
    ASSERT_TRUE(QFile::link(elsewhere.filePath("big.png"), folder.filePath("ab/link.png")));

    const MapTileCache::Pruning pruned = MapTileCache::prune(folder.path(), c.limit, QDateTime::currentDateTimeUtc());
    QStringList kept;
    QDirIterator found(folder.path(), QStringList{"*.png"}, QDir::Files | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (found.hasNext()) kept << QFileInfo(found.next()).baseName();
    kept.sort();
    EXPECT_EQ(kept, c.kept);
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
  const QString shown = first->cacheDirectory() + "/10/1/1.png";
  const QString stale = first->cacheDirectory() + "/10/1/2.png";
  writeCached(stale, 1000, 40);
  lastUsed(shown, 40);
  auto again = std::make_shared<MapTileSource>(GeneratedTiles::urlTemplate(server), QString(), folder);
  EXPECT_FALSE(again->tile({10, 1, 1}).isNull());
  EXPECT_GT(QFileInfo(shown).lastModified(), QDateTime::currentDateTimeUtc().addDays(-1)) << "touched when read";
  MapTileCache::prune(folder, MapTileCache::defaultLimitBytes, QDateTime::currentDateTimeUtc());
  EXPECT_TRUE(QFileInfo::exists(shown));
  EXPECT_FALSE(QFileInfo::exists(stale));

  const QString small = cache.filePath("small");
  writeCached(small + "/old/0/0/0.png", 1000, 40);
  const qint64 limit = 4 * GeneratedTiles::tilePng("/10/100/100.png").size();
  auto bounded = std::make_shared<MapTileSource>(GeneratedTiles::urlTemplate(server), QString(), small, limit);
  EXPECT_TRUE(waitUntil([&] { return !QFileInfo::exists(small + "/old/0/0/0.png"); })) << "pruned when first opened";
  QSignalSpy boundedReady(bounded.get(), &MapTileSource::tileReady);
  for (int x = 100; x < 110; ++x) bounded->tile({10, x, 100});
  ASSERT_TRUE(waitUntil([&] { return boundedReady.count() == 10; }));
  EXPECT_TRUE(waitUntil([&] { return bytesBelow(small) <= limit; })) << bytesBelow(small) << " of " << limit;
  EXPECT_TRUE(QFileInfo::exists(bounded->cacheDirectory() + "/10/109/100.png")) << "the newest stays";
}

TEST_F(MapTilesTest, AtMostTwoRequestsRunAtOnce) {
  LoopbackHttpServer server(serveTile);
  auto tiles = source(server.url());
  QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
  for (int x = 0; x < 6; ++x) tiles->tile({3, x, 0});
  EXPECT_EQ(tiles->networkRequestCount(), MapTileSource::maxParallelRequests);
  ASSERT_TRUE(waitUntil([&] { return ready.count() == 6; }));
  EXPECT_EQ(server.requests().size(), 6);
}

TEST_F(MapTilesTest, AFailedTileIsLoggedNotCachedAndNotAskedForAgain) {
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
    if (!c.serverUp) server.close();
    auto tiles = source(server.url());
    const LogCapture log;
    tiles->tile({5, 1, 1});
    ASSERT_TRUE(waitUntil([&] { return tiles->hasFailed({5, 1, 1}); }));
    EXPECT_TRUE(tiles->tile({5, 1, 1}).isNull());
    EXPECT_EQ(tiles->networkRequestCount(), 1);
    EXPECT_TRUE(log.lines().filter("Map tile not loaded: http://127.0.0.1:").size() == 1) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(QDir(tiles->cacheDirectory()).isEmpty() || !QDir(tiles->cacheDirectory()).exists());
  }
}

TEST_F(MapTilesTest, AFailedTileIsAskedForAgainAfterTheRetryInterval) {
  bool up = false;
  LoopbackHttpServer server([&](const QString& path) {
    return up ? serveTile(path) : LoopbackHttpServer::Response{503, "text/plain", "busy"};
  });
  auto tiles = source(server.url());
  tiles->tile({4, 2, 2});
  ASSERT_TRUE(waitUntil([&] { return tiles->hasFailed({4, 2, 2}); }));
  up = true;
  tiles->setRetryInterval(0);
  QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
  EXPECT_TRUE(tiles->tile({4, 2, 2}).isNull());
  ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
  EXPECT_EQ(tiles->tile({4, 2, 2}).pixelColor(128, 20), tileColour);
  EXPECT_FALSE(tiles->hasFailed({4, 2, 2}));
}

// Tiles that trickle in would hold both connections for good and leave every other tile waiting.
TEST_F(MapTilesTest, ATileNotWholeByItsDeadlineFailsAndFreesItsConnection) {
  LoopbackHttpServer server([](const QString& path) {
    LoopbackHttpServer::Response response = serveTile(path);
    if (!path.startsWith("/6/2/")) response.trickleMilliseconds = 50;
    return response;
  });
  auto tiles = source(server.url());
  tiles->setDeadline(300);
  QSignalSpy ready(tiles.get(), &MapTileSource::tileReady);
  const LogCapture log;
  for (const int x : {0, 1, 2}) tiles->tile({6, x, 0});

  ASSERT_TRUE(waitUntil([&] { return ready.count() == 1; }));
  EXPECT_FALSE(tiles->tile({6, 2, 0}).isNull());
  EXPECT_TRUE(tiles->hasFailed({6, 0, 0}));
  EXPECT_TRUE(tiles->hasFailed({6, 1, 0}));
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
    MapView map(c.tiled ? source(server.url()) : std::make_shared<MapTileSource>(QString(), QString(), cache.path()));
    map.resize(360, 640);
    map.setRegion(MapRegion::fromDistances({48.1372, 11.5756}, 3000, 3000), false);
    map.setAnnotations({{"a", {48.1372, 11.5756}, {}, MapAnnotation::requiredPriority, "object", 10},
                        {"b", {48.1380, 11.5770}, {}, MapAnnotation::requiredPriority, "object", 10},
                        {"c", {48.1300, 11.5650}, {}, MapAnnotation::requiredPriority, "object", 10}});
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
      const QImage shown = map.grab().toImage();
      EXPECT_NE(shown.pixelColor(5, 5), tileColour);
      // Meridians cross the canvas's top row as darker strokes.
      int gridPixels = 0;
      for (int x = 0; x < shown.width(); ++x) gridPixels += shown.pixelColor(x, 5).red() < 225;
      EXPECT_GT(gridPixels, 0);
    }
    for (const QSize& size : Screenshots::phoneSizes()) {
      map.resize(size);
      if (c.tiled) waitUntil([&] { return map.grab().toImage().pixelColor(size.width() - 5, size.height() - 30) == tileColour; });
      Screenshots::save(map, "Map", c.state);
    }
  }
}

}  // namespace map_tiles_test
