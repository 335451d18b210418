/*
 * Draws the map at phone sizes with generated objects, saves the pictures as screenshots and
 * checks a few facts on the way. The parameterised cases run twice, once with tiles served over
 * loopback and once without that server; the fixture builds the objects, hands out the matching
 * tile source and names the pictures after the variant. Each test sets up a map of its own, shows
 * it, waits for what loads in the background and then saves. One case outside the fixture loads
 * two thousand objects to see that each marker gets its picture.
 */
#include "ui/map/Map.h"

#include "model/FilterData.h"
#include "platform/map/GeneratedTiles.h"
#include "platform/ui/Animations.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/map/CallOutAnnotationView.h"
#include "ui/map/MapWorld.h"
#include "ui/settings/SelectionManager.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

namespace map_screens_test {

using MapWorld::origin;
using Mode = Map::MapMode;

namespace {

// Whether a tile shows in the little square at the point (a tile's frame line may cross the point itself).
bool tiledNear(const QImage& image, const QPoint& point) {
  // Compares up to 64 pixels with the exact tile colour and stops at the first match.
  for (int dx = 0; dx < 8; ++dx)
    for (int dy = 0; dy < 8; ++dy)
      if (image.pixelColor(point + QPoint(dx, dy)) == GeneratedTiles::tileColour) return true;
  return false;
}

// A museum quarter: a row of objects with pictures that cluster when the map is small, one object apart,
// and where their activators were recorded.
class MapScreensTest : public testing::TestWithParam<bool> {
 protected:
  // The fixture's members exist before this body runs, so the temporary home is in place when the
  // world is prepared. ROW-0 to ROW-3 stand 0, 60, 120 and 180 m from the origin, each with an
  // activator recorded 160 m away from it.
  MapScreensTest() {
    MapWorld::prepare();
    const QColor colours[] = {QColor(200, 80, 60), QColor(60, 110, 200), QColor(230, 180, 40), QColor(120, 60, 160)};
    for (int index = 0; index < 4; ++index) {
      const QString id = QStringLiteral("ROW-%1").arg(index);
      const QGeoCoordinate at = origin.atDistanceAndAzimuth(60.0 * index, 100);
      const auto object = MapWorld::localObject(id, at, {{id + "-SIGHT", at.atDistanceAndAzimuth(160, 200)}});
      MapWorld::giveAvatar(*object, colours[index], QSize(90, 70));
      places.push_back({at, id, {}});
    }
    // Well clear of the row, whose farthest object is 180 m out.
    const QGeoCoordinate apart = origin.atDistanceAndAzimuth(700, 330);
    MapWorld::giveAvatar(*MapWorld::localObject("APART", apart), QColor(40, 150, 90));
    places.push_back({apart, "APART", {}});
  }

  // Both variants cache in the fixture's own temporary directory, so tiles fetched by one test
  // cannot answer for another.
  std::shared_ptr<MapTileSource> tiles() {
    if (!GetParam()) return std::make_shared<MapTileSource>(QString(), QString(), cache.path());
    return std::make_shared<MapTileSource>(GeneratedTiles::urlTemplate(server), QStringLiteral("Test tiles"),
                                           cache.path());
  }
  // Keeps the two variants of a screen apart, as in "clusters-tiles" and "clusters-grid".
  QString state(const QString& name) const { return name + (GetParam() ? "-tiles" : "-grid"); }

  // Every phone size, once the tiles in the map's four corners have come.
  void saveAtPhoneSizes(Map& map, const QString& name) {
    for (const QSize& size : Screenshots::phoneSizes()) {
      map.resize(size);
      // A new size can uncover ground whose tiles have not come yet, hence the wait after each
      // resize. A corner that stays empty fails the test but the picture is still saved.
      if (GetParam()) {
        EXPECT_TRUE(waitUntil([&] {
          const QImage shown = map.grab().toImage();
          // A probe reaches 7 pixels right and down from its point, so the points keep clear of
          // the edges: at a width of 400 the right one covers 388 to 395.
          const int right = size.width() - 12, bottom = size.height() - 40;
          return tiledNear(shown, {3, 3}) && tiledNear(shown, {right, 3}) && tiledNear(shown, {3, bottom}) &&
                 tiledNear(shown, {right, bottom});
        }));
      }
      Screenshots::save(map, "Map", state(name));
    }
  }

  Animations::Disabled noAnimations;
  TemporaryHome home;
  // Outlives the maps, which are locals of the tests, as does the cache directory.
  LoopbackHttpServer server{GeneratedTiles::serveTile};
  QTemporaryDir cache;
  std::vector<Map::MapLocationInfo> places;
};

}  // namespace

TEST_P(MapScreensTest, ObjectsWithClustersAndASelection) {
  Map map(tiles());
  map.resize(Screenshots::phoneSizes().front());
  // Centred between the row and APART, which is then 500 m from the centre and inside the 700 m
  // that the region reaches to each side.
  map.setRegion(MapRegion::fromDistances(origin.atDistanceAndAzimuth(200, 330), 1400, 1400), false);
  auto manager = SelectionManager::create();
  manager->setMultiSelectionMode(true);
  manager->selectAll({"ROW-0", "APART"}, true);
  map.setMultipleSelectionEnabled(true);
  map.setPlaces(Mode::objectDataList, places, manager, nullptr);
  map.show();
  waitForPictures();
  bool clustered = false;
  // Recorded activators cluster too, so the kind of the first member tells whether a cluster is
  // one of objects.
  for (const MapItem& item : map.items())
    clustered = clustered ||
                (item.isCluster() && std::holds_alternative<ObjectAnnotation>(map.annotationAt(item.members.front())));
  EXPECT_TRUE(clustered);
  saveAtPhoneSizes(map, "clusters");
}

TEST_P(MapScreensTest, AnObjectWithItsCallOut) {
  Map map(tiles());
  map.resize(Screenshots::phoneSizes().front());
  map.setZoomLevel(18);
  map.setCenter(origin, false);
  map.setPlaces(Mode::objectDataList, places, SelectionManager::create(), nullptr);
  map.show();
  waitForPictures();
  // The point is worked out after zoom and centre are set, since it depends on both.
  QTest::mouseClick(&map, Qt::LeftButton, {}, map.convert(places[1].coordinate).toPoint());
  const auto* callOut = qobject_cast<CallOutAnnotationView*>(map.callOut());
  ASSERT_TRUE(callOut);
  EXPECT_TRUE(waitUntil([&] { return !callOut->avatar()->pixmap().isNull(); })) << "the object's picture";
  saveAtPhoneSizes(map, "call-out");
}

TEST_P(MapScreensTest, TheEditedPlaceAndTheFiltersArea) {
  const struct {
    const char* name;
    Mode mode;
  } cases[] = {{"edited-place", Mode::editedData}, {"filter-area", Mode::filterData}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Map map(tiles());
    map.resize(Screenshots::phoneSizes().front());
    auto filter = FilterData::create();
    // A filter's area is shown four times its radius across, so 150 m gives the same 600 m as the
    // region set below, and both cases are drawn at one scale.
    filter->setLocationArea(LocationArea{origin.latitude(), origin.longitude(), 150});
    map.setRegion(MapRegion::fromDistances(origin, 600, 600), false);
    if (c.mode == Mode::editedData) {
      map.setPlaces(c.mode, {{origin.atDistanceAndAzimuth(40, 250), std::nullopt, 60}}, nullptr, nullptr);
    } else {
      map.setPlaces(c.mode, places, nullptr, filter);
    }
    map.show();
    saveAtPhoneSizes(map, c.name);
  }
}

// A busy author's objects, two thousand of them 100 m apart over a town (the last two hundred beside the first), each
// with a picture of its own: every marker fills in with its picture, and crowded ones merge into clusters.
TEST(OwnObjectsMapScreenTest, TwoThousandObjectsFillInWithTheirPictures) {
  const Animations::Disabled noAnimations;
  const TemporaryHome home;
  MapWorld::prepare();
  std::vector<Map::MapLocationInfo> places;
  for (int index = 0; index < 2000; ++index) {
    const QString id = QStringLiteral("PIECE-%1").arg(index);
    // The first 1800 fill a grid 40 wide and 45 deep: index 85 is column 5, row 2, so 500 m east
    // and 200 m south. The rest start again at cell 0, so 1805 lands 8 m from object 5.
    const int cell = index < 1800 ? index : index - 1800;
    QGeoCoordinate at = origin.atDistanceAndAzimuth(100.0 * (cell % 40), 90).atDistanceAndAzimuth(100.0 * (cell / 40), 180);
    if (index >= 1800) at = at.atDistanceAndAzimuth(8, 45);
    MapWorld::giveAvatar(*MapWorld::localObject(id, at), QColor::fromHsv(index * 37 % 360, 160, 200), QSize(64, 48));
    places.push_back({at, id, {}});
  }
  Map map(std::make_shared<MapTileSource>(QString(), QString(), QString()));
  map.resize(Screenshots::phoneSizes().front());
  map.setRegion(MapRegion::fromDistances(origin.atDistanceAndAzimuth(420, 135), 700, 700), false);
  map.setPlaces(Mode::objectDataList, places, SelectionManager::create(), nullptr);
  map.show();
  const auto pictured = [&map] {
    // A marker counts as filled in once its image is 50 pixels wide.
    return std::count_if(map.annotations().begin(), map.annotations().end(),
                         [](const MapAnnotation& marker) { return marker.image.width() == 50; });
  };
  // Two thousand decodes, one after the other on the picture cache's thread: seconds here, a minute or more on two
  // busy cores.
  EXPECT_TRUE(waitUntil([&] { return pictured() == 2000; }, std::chrono::minutes(3)));
  EXPECT_TRUE(std::any_of(map.items().begin(), map.items().end(), [](const MapItem& item) { return item.isCluster(); }));
  Screenshots::saveAtPhoneSizes(map, "Map", "two-thousand-objects");
}

INSTANTIATE_TEST_SUITE_P(TilesOrGrid, MapScreensTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "Tiles" : "Grid"; });

}  // namespace map_screens_test
