/*
 * Checks the map screen on which a filter's area is chosen. The fixture serves map tiles from a
 * local server, creates objects with and without a place, and pushes the screen with the
 * presenter's filter already set. The screen writes the area into that same filter object, so the
 * tests move the map or go back and then read the filter, not the screen. Moving the map takes
 * effect with a delay, which is why one test waits for it and another leaves without waiting.
 */
#include "ui/map/FilterMapViewController.h"

#include "model/FilterData.h"
#include "platform/map/GeneratedTiles.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/map/Map.h"
#include "ui/map/MapWorld.h"
#include "ui/map/TiledScreenshots.h"

#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace filter_map_view_controller_test {

using MapWorld::origin;

namespace {

class Presenter : public ViewController {};

// "A" lies where its own tag says, "B" where its server copy says; "C" has no place, "D" is marked for
// deletion. The presenter's filter chooses an area 500 m around the origin.
class FilterMapViewControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    // The tile address has to be in the environment before the map is shown. The server is a
    // member and so is already constructed here.
    qputenv(MapTileSource::urlTemplateVariable, GeneratedTiles::urlTemplate(server).toUtf8());
    MapWorld::prepare();
    const auto a = MapWorld::localObject("A", std::nullopt);
    a->setTagValue("ObjectCoords", LocationArea{origin.latitude(), origin.longitude(), 10}.tagText());
    MapWorld::localObject("B", origin.atDistanceAndAzimuth(300, 90));
    MapWorld::localObject("C", std::nullopt);
    MapWorld::localObject("D", origin.atDistanceAndAzimuth(200, 0))->setToBeDeleted(true);
    filter->setLocationArea(LocationArea{origin.latitude(), origin.longitude(), 500});
    window.setRootViewController(navigation);
    window.resize(430, 860);
    window.show();
    // Handed over before the push, so that the screen opens with the area it is to show.
    screen->filter = filter;
    navigation->pushViewController(screen, false);
    drainMainQueue();
  }
  void TearDown() override { qputenv(MapTileSource::urlTemplateVariable, ""); }

  // Sorted, so that the tests do not depend on the order in which the map holds its places. A
  // place without an object id would show up as "(point)".
  QStringList placeIds() const {
    QStringList ids;
    for (const auto& place : screen->map()->places()) ids << place.objectId.value_or("(point)");
    ids.sort();
    return ids;
  }

  // Members are destroyed in reverse order, so the screen and the window go before the tile server
  // and the temporary home.
  const Animations::Disabled noAnimations;
  TemporaryHome home;
  LoopbackHttpServer server{GeneratedTiles::serveTile};
  Window window;
  std::shared_ptr<NavigationController> navigation = NavigationController::create(std::make_shared<Presenter>());
  std::shared_ptr<FilterData> filter = FilterData::create();
  std::shared_ptr<FilterMapViewController> screen = FilterMapViewController::create();
};

}  // namespace

TEST_F(FilterMapViewControllerTest, ShowsEveryLiveObjectWithAPlaceOnceAndTheFiltersArea) {
  EXPECT_EQ(placeIds(), (QStringList{"A", "B"})) << "own place, the server copy's place; none for C and D";
  EXPECT_EQ(screen->map()->mapMode(), Map::MapMode::filterData);
  EXPECT_EQ(screen->map()->filter(), filter) << "the presenter's own instance";
  TiledScreenshots::saveAtPhoneSizes(window, *screen->map(), "FilterMap", "area");

  // This object lies 100 m from the origin, well inside the area, so only the time of its creation
  // can keep it off the map.
  MapWorld::localObject("E", origin.atDistanceAndAzimuth(100, 180));
  drainMainQueue();
  EXPECT_EQ(placeIds(), (QStringList{"A", "B"})) << "gathered once, when the screen opened";
}

TEST_F(FilterMapViewControllerTest, MovingTheMapChoosesThePresentersArea) {
  // Two kilometres is far beyond the 500 m of the first area, so the old centre cannot pass for
  // the new one.
  const QGeoCoordinate target = origin.atDistanceAndAzimuth(2000, 90);
  screen->map()->setCenter(target, false);
  ASSERT_TRUE(waitUntil([&] {
    const auto area = filter->locationArea();
    return area && QGeoCoordinate(area->latitude, area->longitude).distanceTo(target) < 1;
  }));
  // Starts capturing before the screen is released, as the message comes when it is destroyed.
  LogCapture log;
  navigation->popViewController(false);
  // After the pop the fixture holds the last reference the test knows of; the message appears only
  // if nothing else keeps the screen alive.
  screen.reset();
  drainMainQueue();
  EXPECT_TRUE(log.contains("*** deinit filter location map ***"));
  EXPECT_NEAR(QGeoCoordinate(filter->locationArea()->latitude, filter->locationArea()->longitude).distanceTo(target), 0, 1)
      << "the presenter finds the area last shown";
}

// A drag and back at once, before the map has come to rest: the presenter finds the area the map showed last.
TEST_F(FilterMapViewControllerTest, GoingBackAtOnceAfterADragLeavesTheAreaShown) {
  Map& map = *screen->map();
  const QPoint start = map.rect().center();
  QTest::mousePress(&map, Qt::LeftButton, {}, start);
  // Four steps of 40 to the left and 30 down end at (-160, 120), where the button is released, 200
  // pixels from the start.
  for (int step = 1; step <= 4; ++step) QTest::mouseMove(&map, start + QPoint(-40 * step, 30 * step));
  QTest::mouseRelease(&map, Qt::LeftButton, {}, start + QPoint(-160, 120));
  // Read before going back, while the screen and its map still exist.
  const QGeoCoordinate shown = map.center();
  ASSERT_GT(shown.distanceTo(origin), 100) << "the drag moved the map";
  // No queue is drained and nothing is waited for since the drag, so a delayed update alone could
  // not have reached the filter.
  QTest::mouseClick(navigation->navigationBar()->backButton(), Qt::LeftButton);
  ASSERT_EQ(navigation->viewControllers().size(), 1u);
  ASSERT_TRUE(filter->locationArea());
  EXPECT_LT(QGeoCoordinate(filter->locationArea()->latitude, filter->locationArea()->longitude).distanceTo(shown), 1);
}

}  // namespace filter_map_view_controller_test
