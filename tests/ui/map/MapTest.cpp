/*
 * Checks how the map turns places, recorded activators, filters and the device's position into
 * markers, circles and a visible region, and how movements and long presses write back into the
 * edited place or the filter. Most tests hand over the places for one mode, act on the map and
 * read its public state, with small helpers that turn markers and circles into comparable lists.
 * The fixture's map starts 300 by 300 pixels at zoom 15 on the origin and is already visible. A
 * filter's area is written after the map comes to rest, so those tests wait for it.
 */
#include "ui/map/Map.h"

#include "model/FilterData.h"
#include "platform/app/SharedInstance.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "platform/map/MapProjection.h"
#include "platform/ui/Animations.h"
#include "sensing/DevicePositionManager.h"
#include "support/TestSupport.h"
#include "ui/map/MapWorld.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace map_test {

using MapWorld::origin;
using Mode = Map::MapMode;

namespace {

// Tells how often the filter announced a change.
class CountingObserver : public Observer {
 public:
  // Counts each notification whatever its arguments, so a repeated announcement shows up in the
  // total.
  void objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) override { ++count; }
  int count = 0;
};

// Each marker as the map shows it: "object:<id>", "pin@<lat>,<lon>" or "place".
QStringList markers(const Map& map) {
  // Keeps the order of the annotations. Coordinates go through arg's default formatting, which
  // keeps six significant digits, so 52.123456 reads 52.1235; expected texts must be built the
  // same way to match.
  QStringList result;
  for (int index = 0; index < int(map.annotations().size()); ++index) {
    const auto& annotation = map.annotationAt(index);
    if (const auto* object = std::get_if<ObjectAnnotation>(&annotation)) {
      result << "object:" + object->objectId();
    } else if (const auto* pin = std::get_if<PinAnnotation>(&annotation)) {
      result << QStringLiteral("pin@%1,%2").arg(pin->coordinate().latitude()).arg(pin->coordinate().longitude());
    } else {
      result << QStringLiteral("place");
    }
  }
  return result;
}

std::vector<double> circleRadii(const Map& map) {
  std::vector<double> radii;
  for (const MapCircle& circle : map.circles()) radii.push_back(circle.radius);
  return radii;
}

// How many metres the shorter side of the map spans.
double shorterSpan(const Map& map) {
  // Uses the scale at the centre's latitude, because in this projection the metres per pixel
  // change with latitude. A map of 300 by 600 pixels is measured across its 300.
  return MapProjection::metersPerPixel(map.center().latitude(), map.zoomLevel()) * std::min(map.width(), map.height());
}

class MapTest : public testing::Test {
 protected:
  // Places are left to the tests, but the world is prepared here, once the temporary home exists.
  // Disabled animations let zoom and centre take effect at once.
  MapTest() : map(std::make_shared<MapTileSource>(QString(), QString(), QString())) {
    MapWorld::prepare();
    map.resize(300, 300);
    map.setZoomLevel(15);
    map.setCenter(origin, false);
    map.show();
  }

  Animations::Disabled noAnimations;
  TemporaryHome home;
  Map map;
};

}  // namespace

TEST_F(MapTest, ObjectsStandAtTheirMastersLocationAndObjectsWithoutOneAreLeftOut) {
  const QGeoCoordinate east = origin.atDistanceAndAzimuth(200, 90);
  MapWorld::localObject("A", east);
  MapWorld::localObject("NOWHERE", std::nullopt);
  MapWorld::serverObject("SERVER", origin);
  // Of the four places just A has both a local object and a location: SERVER is known to the
  // server alone, NOWHERE has no location and MISSING does not exist.
  map.setPlaces(Mode::objectDataList,
                {{origin, "SERVER", {}}, {origin, "NOWHERE", {}}, {origin, "MISSING", {}}, {origin, "A", {}}}, nullptr,
                nullptr);
  EXPECT_EQ(markers(map), QStringList{"object:A"});
  ASSERT_EQ(map.annotations().size(), 1u);
  EXPECT_NEAR(map.annotations()[0].coordinate.distanceTo(east), 0, 0.5) << "the object's place, not the one handed in";
}

// A place without an object's id shows as a plain marker in each mode. In the editor a missing
// radius counts as 0, which still draws a circle; elsewhere even a radius of 30 m draws none.
TEST_F(MapTest, OnlyTheEditedPlaceGetsACircleEvenWithoutRadius) {
  const struct {
    Mode mode;
    std::optional<double> radius;
    std::vector<double> circles;
  } cases[] = {
      {Mode::editedData, 30, {30}},
      {Mode::editedData, std::nullopt, {0}},
      {Mode::objectDataList, 30, {}},
      {Mode::filterData, 30, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    map.setPlaces(c.mode, {{origin, std::nullopt, c.radius}}, nullptr, nullptr);
    EXPECT_EQ(markers(map), QStringList{"place"});
    EXPECT_EQ(circleRadii(map), c.circles);
  }
}

TEST_F(MapTest, EachObjectThatPassesTheFilterShowsOneRecordedActivator) {
  const QGeoCoordinate first = origin.atDistanceAndAzimuth(100, 0), second = origin.atDistanceAndAzimuth(100, 180);
  // Two of its three activators have a location, yet one pin is expected. The code without a
  // location must not be the one picked, or the object would show none.
  MapWorld::localObject("PAINTING", origin, {{"CODE", std::nullopt}, {"SIGHT-1", first}, {"SIGHT-2", second}});
  MapWorld::localObject("STATUE", origin, {{"SIGHT-3", second}}, "statue");
  // With nothing but a code that has no location, this object never yields a pin.
  MapWorld::localObject("CODES-ONLY", origin, {{"CODE-2", std::nullopt}});
  auto paintings = FilterData::create();
  paintings->setObjectClasses(QSet<QString>{"painting"});
  // Built with the same default number format as in markers, so that the texts can be equal.
  const QString firstPin = QStringLiteral("pin@%1,%2").arg(first.latitude()).arg(first.longitude());
  const QString secondPin = QStringLiteral("pin@%1,%2").arg(second.latitude()).arg(second.longitude());
  const struct {
    const char* name;
    std::shared_ptr<FilterData> filter;
    QStringList pins;
  } cases[] = {
      {"no filter", nullptr, {firstPin, secondPin}},
      {"a filter without criteria rates no score", FilterData::create(), {firstPin, secondPin}},
      {"a filter that rates the statue 0", paintings, {firstPin}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No places are handed in, so the markers are pins alone; they come from the local objects and
    // not from the list of places.
    map.setPlaces(Mode::objectDataList, {}, nullptr, c.filter);
    // The order of the pins does not matter here, so both lists are sorted first.
    QStringList shown = markers(map), expected = c.pins;
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(MapTest, ALargerEditedRadiusZoomsToThreeTimesItsSizeASmallOneOnlyRecentres) {
  const QGeoCoordinate place = origin.atDistanceAndAzimuth(150, 45);
  const struct {
    // The limit is 20 m: at exactly 20 the zoom stays, while 20.5 already zooms to 3 × 20.5 = 61.5
    // m across.
    double radius;
    std::optional<double> span;  // none: the zoom stays
  } cases[] = {{20, std::nullopt}, {20.5, 61.5}, {400, 1200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.radius);
    // Undoes the zoom and centre of the case before, so that an unchanged 15 means the radius did
    // not zoom.
    map.setZoomLevel(15);
    map.setCenter(origin, false);
    map.setPlaces(Mode::editedData, {{place, std::nullopt, 5}}, nullptr, nullptr);
    map.setEditedRadius(c.radius);
    EXPECT_EQ(map.places().front().radius, c.radius);
    EXPECT_EQ(circleRadii(map), std::vector<double>{c.radius});
    EXPECT_NEAR(map.center().distanceTo(place), 0, 0.5);
    if (c.span) {
      // Allows one per cent, so 12 m for the 1200 m span.
      EXPECT_NEAR(shorterSpan(map), *c.span, *c.span * 0.01);
    } else {
      EXPECT_EQ(map.zoomLevel(), 15);
    }
  }
}

TEST_F(MapTest, RadiusAndLongPressChangeNothingOutsideTheEditor) {
  const struct {
    Mode mode;
    std::vector<Map::MapLocationInfo> places;
  } cases[] = {{Mode::objectDataList, {{origin, std::nullopt, 5}}}, {Mode::filterData, {{origin, std::nullopt, 5}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    map.setPlaces(c.mode, c.places, nullptr, nullptr);
    map.setEditedRadius(50);
    // Away from the middle, so a pin dropped by mistake would move the place off the origin and be
    // noticed.
    map.dropPin(QPointF(10, 10));
    EXPECT_EQ(map.places().front().radius, 5);
    EXPECT_NEAR(map.places().front().coordinate.distanceTo(origin), 0, 0.01);
    EXPECT_EQ(markers(map), QStringList{"place"});
  }
  // In the editor but without a place there is nothing to give the radius to, so no circle may
  // appear.
  map.setPlaces(Mode::editedData, {}, nullptr, nullptr);
  map.setEditedRadius(50);
  EXPECT_TRUE(map.circles().empty());
}

TEST_F(MapTest, ALongPressInTheEditorMovesThePlaceWithItsCircleUnderTheFinger) {
  map.setPlaces(Mode::editedData, {{origin, std::nullopt, 40}}, nullptr, nullptr);
  const QPoint from = map.convert(origin).toPoint();
  // Set up before the press, so that the signal cannot be missed.
  QSignalSpy pressed(&map, &MapView::longPressed);
  QTest::mousePress(&map, Qt::LeftButton, {}, from);
  // The button stays down until the press counts as long; moving or releasing earlier would make
  // it a drag or a tap.
  ASSERT_TRUE(waitUntil([&] { return pressed.count() == 1; }));
  QTest::mouseMove(&map, from + QPoint(60, 0));
  QTest::mouseRelease(&map, Qt::LeftButton, {}, from + QPoint(80, 20));
  // The place belongs where the button was released, not where it was pressed or last moved.
  const QGeoCoordinate dropped = map.convert(QPointF(from + QPoint(80, 20)));
  EXPECT_NEAR(map.places().front().coordinate.distanceTo(dropped), 0, 0.5);
  EXPECT_EQ(map.places().front().radius, 40);
  EXPECT_EQ(markers(map), QStringList{"place"});
  ASSERT_EQ(map.circles().size(), 1u);
  EXPECT_NEAR(map.circles()[0].center.distanceTo(dropped), 0, 0.5);
  EXPECT_EQ(map.circles()[0].radius, 40);
}

TEST_F(MapTest, ALongPressWithoutPlacesStillClearsTheMap) {
  MapWorld::localObject("A", origin, {{"SIGHT", origin}});
  map.setPlaces(Mode::editedData, {}, nullptr, nullptr);
  // The one marker is the pin of A's activator, since no place was handed in.
  ASSERT_EQ(markers(map).size(), 1);
  // There is no place to move, but the annotations are still taken away, the activator's pin
  // included.
  map.dropPin(QPointF(10, 10));
  EXPECT_TRUE(map.annotations().empty());
  EXPECT_TRUE(map.places().empty());
}

TEST_F(MapTest, RefreshingPutsTheSameAnnotationsAndTheEditorsCircleBack) {
  MapWorld::localObject("A", origin, {{"SIGHT", origin.atDistanceAndAzimuth(50, 0)}});
  map.setPlaces(Mode::editedData, {{origin.atDistanceAndAzimuth(80, 90), std::nullopt, 25}}, nullptr, nullptr);
  // The list holds two markers, the edited place and A's activator, so both kinds have to come
  // back.
  const QStringList before = markers(map);
  map.refreshAnnotations();
  EXPECT_EQ(markers(map), before);
  EXPECT_EQ(circleRadii(map), std::vector<double>{25});
}

TEST_F(MapTest, TheFiltersAreaSetsTheRegionFourTimesItsRadiusAcross) {
  auto filter = FilterData::create();
  filter->setLocationArea(LocationArea{origin.latitude(), origin.longitude(), 500});
  map.setPlaces(Mode::filterData, {}, nullptr, filter);
  // Four times the radius of 500 m is 2000 m across the shorter side. The circle on the map spans
  // a quarter of that side as its radius, which gives the 500 m back.
  EXPECT_NEAR(shorterSpan(map), 2000, 20);
  EXPECT_NEAR(map.center().distanceTo(origin), 0, 1);
  EXPECT_NEAR(map.visibleCircleRadius(), 500, 10);

  // Far from the first area, so a map that went back to it would be noticed.
  const QGeoCoordinate elsewhere = origin.atDistanceAndAzimuth(5000, 0);
  map.setCenter(elsewhere, false);
  const double zoom = map.zoomLevel();
  map.setPlaces(Mode::filterData, {}, nullptr, FilterData::create());
  EXPECT_EQ(map.zoomLevel(), zoom) << "a filter without area keeps the region";
  EXPECT_NEAR(map.center().distanceTo(elsewhere), 0, 1);
}

TEST_F(MapTest, AMapHandedItsPlacesBeforeItIsOnScreenShowsTheAreaAtItsFinalSizeAndKeepsItsRadius) {
  // Hidden and small while the places arrive, then resized before it is shown. Had the scale been
  // fixed at 100 pixels, 2000 m would mean 20 m per pixel and 6000 m across the final 300.
  map.hide();
  map.resize(100, 100);
  auto filter = FilterData::create();
  const LocationArea area{origin.latitude(), origin.longitude(), 500};
  filter->setLocationArea(area);
  map.setPlaces(Mode::filterData, {}, nullptr, filter);
  map.resize(300, 600);
  map.show();
  EXPECT_NEAR(shorterSpan(map), 2000, 20);
  // Only a movement of the user may change the area.
  map.setCenter(origin.atDistanceAndAzimuth(1, 0), false);
  // One metre is enough to have the area written again. The radius is then read off the map, so it
  // stays near 500 m just when the region was fitted to the final size.
  ASSERT_TRUE(waitUntil([&] { return filter->locationArea() != area; }));
  EXPECT_NEAR(filter->locationArea()->radius, 500, 5);
}

TEST_F(MapTest, TheCircleShowsOnlyForTheFilterAndKeepsAQuarterOfTheShorterSide) {
  const struct {
    Mode mode;
    QSize size;
    bool visible;
    double radius;
  } cases[] = {
      {Mode::filterData, {300, 500}, true, 75},
      {Mode::filterData, {500, 300}, true, 75},
      {Mode::editedData, {300, 300}, false, 75},
      {Mode::objectDataList, {300, 300}, false, 75},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.mode));
    map.resize(c.size);
    map.setPlaces(c.mode, {}, nullptr, nullptr);
    EXPECT_EQ(map.isCircleVisible(), c.visible);
    // A quarter of the shorter side, 300 / 4 = 75 pixels, whichever way the map is turned. The
    // rectangle is kept up to date even in modes that do not draw it.
    EXPECT_EQ(map.circleRect().width() / 2, c.radius);
    EXPECT_EQ(map.circleRect().center(), QPointF(c.size.width() / 2.0, c.size.height() / 2.0));
    const QImage shown = map.grab().toImage();
    // The leftmost point of the circle at half height lies on its rim. Green must exceed red there
    // by more than 40 when the circle shows, and must not when it is hidden.
    const QColor onRim = shown.pixelColor(int(map.circleRect().left()), c.size.height() / 2);
    EXPECT_EQ(onRim.green() > onRim.red() + 40, c.visible) << "the green rim";
  }
}

TEST_F(MapTest, MovingTheMapWritesTheFiltersAreaOnceItComesToRest) {
  auto filter = FilterData::create();
  auto observer = std::make_shared<CountingObserver>();
  filter->addObserver("test", observer);
  map.setPlaces(Mode::filterData, {}, nullptr, filter);
  // The last of the ten steps below, 10 × 200 m, ends here, so an area written midway would miss
  // it.
  const QGeoCoordinate target = origin.atDistanceAndAzimuth(2000, 90);
  // A drag moves the map in many small steps.
  for (int step = 1; step <= 10; ++step) map.setCenter(origin.atDistanceAndAzimuth(200.0 * step, 90), false);
  ASSERT_TRUE(waitUntil([&] { return filter->locationArea().has_value(); }));
  // Lets announcements still queued arrive, so that a second one would be counted.
  drainMainQueue();
  EXPECT_EQ(observer->count, 1) << "one area for one movement";
  const LocationArea area = *filter->locationArea();
  EXPECT_NEAR(QGeoCoordinate(area.latitude, area.longitude).distanceTo(target), 0, 1);
  // The filter's radius is a quarter of the span, and the tolerance is one per cent of that.
  EXPECT_NEAR(area.radius, shorterSpan(map) / 4, shorterSpan(map) / 400);
}

TEST_F(MapTest, MovingTheMapOutsideTheFilterModeLeavesTheFilterAlone) {
  // The filter is attached in the list mode, where moving the map must not write to it.
  auto listFilter = FilterData::create();
  map.setPlaces(Mode::objectDataList, {}, nullptr, listFilter);
  map.setCenter(origin.atDistanceAndAzimuth(500, 0), false);
  auto areaFilter = FilterData::create();
  map.setPlaces(Mode::filterData, {}, nullptr, areaFilter);
  map.setCenter(origin.atDistanceAndAzimuth(900, 0), false);
  // That nothing happens cannot be waited for directly. The second filter's area arrives after a
  // later movement, which gives an unwanted write to the first one time to appear.
  ASSERT_TRUE(waitUntil([&] { return areaFilter->locationArea().has_value(); }));
  EXPECT_FALSE(listFilter->locationArea());
}

TEST_F(MapTest, AVisibleMapShowsAndFollowsWhereTheDeviceIsOnceTheSensorsRun) {
  // The fixture has already shown the map, so it is hidden and shown again to go through becoming
  // visible here.
  map.hide();
  map.show();
  drainMainQueue();
  EXPECT_FALSE(map.userLocation()) << "the map starts no sensors of its own";

  const QGeoCoordinate device = origin.atDistanceAndAzimuth(400, 135);
  QFile script(home.filePath("sensors.jsonl"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  // Seven decimals place the device to about a centimetre, well within the half metre allowed
  // below; arg's default six digits could be off by metres.
  script.write(QStringLiteral("{\"t\": 0, \"location\": {\"latitude\": %1, \"longitude\": %2, \"altitude\": 500, "
                              "\"horizontalAccuracy\": 5, \"verticalAccuracy\": 5}}\n")
                   .arg(device.latitude(), 0, 'f', 7)
                   .arg(device.longitude(), 0, 'f', 7)
                   .toUtf8());
  script.close();
  const auto sensors = ReplayDeviceSensors::create(script.fileName());
  // The manager is swapped while the map is on screen, so the map has to pick up the new one
  // without being shown again.
  SharedInstance<DevicePositionManager>::replace(
      DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid));
  // Delivers the script up to time 0, which is its single reading.
  sensors->deliverUntil(0);
  map.setFollowsUser(true, false);
  ASSERT_TRUE(waitUntil([&] { return map.userLocation().has_value(); }));
  EXPECT_NEAR(map.userLocation()->distanceTo(device), 0, 0.5);
  EXPECT_NEAR(map.center().distanceTo(device), 0, 0.5) << "following the user";
}

}  // namespace map_test
