#include "platform/LoopbackHttpServer.h"
#include "platform/map/GeneratedTiles.h"
#include "platform/map/MapView.h"
#include "platform/ui/TypeScale.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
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
