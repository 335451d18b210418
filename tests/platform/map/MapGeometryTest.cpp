/*
 * Checks the arithmetic between coordinates, world pixels and view pixels, and how a map view
 * moves by it. MapProjection and MapRegion are tested first against known figures, since the view
 * tests build on both. Those use a view of 400 x 300 pixels, whose centre is therefore at (200,
 * 150), and observe it through convert(), which turns a coordinate into a view point and a view
 * point into a coordinate. Moves are checked right after the call, which needs animations to be
 * off.
 */
#include "platform/map/MapProjection.h"
#include "platform/map/MapRegion.h"
#include "platform/map/MapView.h"
#include "platform/ui/Animations.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace map_geometry_test {

namespace {

// x and y are world pixels, counted from the north-west corner of a square 256 * 2^zoom pixels
// wide.
struct ProjectionCase {
  double latitude, longitude, zoom, x, y;
};

}  // namespace

TEST(MapProjectionTest, CoordinatesLandWhereTheTileServersPutThem) {
  const double edge = MapProjection::maxLatitude;
  // For longitude 90 at zoom 1 the world is 512 px wide and x = (90 + 180) / 360 * 512 = 384. For
  // Greenwich, 131070.91 / 256 = 511.996 and 87204.19 / 256 = 340.6 give the tile.
  const ProjectionCase cases[] = {
      {0, 0, 0, 128, 128},           {edge, -180, 0, 0, 0},        {-edge, 180, 0, 256, 256},
      {0, 90, 1, 384, 256},          {89.9, 0, 0, 128, 0},          // beyond the edge: clamped, not infinite
      {51.4778, -0.0015, 10, 131070.91, 87204.19},  // Greenwich in tile 511/340 at zoom 10
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latitude << "," << c.longitude << " z" << c.zoom);
    const QPointF point = MapProjection::worldPoint({c.latitude, c.longitude}, c.zoom);
    EXPECT_NEAR(point.x(), c.x, 0.05);
    EXPECT_NEAR(point.y(), c.y, 0.05);
  }
}

TEST(MapProjectionTest, PointsConvertBackToTheirCoordinates) {
  // Both hemispheres, the neighbourhood of the date line and the far north, at whole and
  // fractional zooms.
  const QGeoCoordinate coordinates[] = {{48.1372, 11.5756}, {-33.8568, 151.2153}, {0, -179.999}, {70.5, 25.1}};
  for (const auto& coordinate : coordinates) {
    for (double zoom : {0.0, 5.3, 18.0}) {
      SCOPED_TRACE(testing::Message() << coordinate.toString().toStdString() << " z" << zoom);
      const QGeoCoordinate back = MapProjection::coordinate(MapProjection::worldPoint(coordinate, zoom), zoom);
      EXPECT_NEAR(back.latitude(), coordinate.latitude(), 1e-9);
      EXPECT_NEAR(back.longitude(), coordinate.longitude(), 1e-9);
    }
  }
  // A point east of the square lies west of the date line.
  EXPECT_NEAR(MapProjection::coordinate({256 + 64, 128}, 0).longitude(), -90, 1e-9);
}

TEST(MapProjectionTest, MetresPerPixelShrinkWithZoomAndLatitude) {
  // The equator, about 40,075 km, over 256 px. Each zoom level halves the figure, and so does
  // latitude 60, whose cosine is 0.5.
  EXPECT_NEAR(MapProjection::metersPerPixel(0, 0), 156543.034, 0.01);
  EXPECT_NEAR(MapProjection::metersPerPixel(0, 1), 156543.034 / 2, 0.01);
  EXPECT_NEAR(MapProjection::metersPerPixel(60, 0), 156543.034 / 2, 0.01);
}

TEST(MapRegionTest, DistancesBecomeDegreesWiderTowardsThePoles) {
  // 2000 m / 111,319 m per degree = 0.017966. At latitude 60 a degree of longitude is half as
  // long, so the same distance takes twice as many.
  const MapRegion equator = MapRegion::fromDistances({0, 10}, 2000, 2000);
  EXPECT_NEAR(equator.latitudeDelta, 0.017966, 1e-6);
  EXPECT_NEAR(equator.longitudeDelta, 0.017966, 1e-6);
  const MapRegion north = MapRegion::fromDistances({60, 10}, 2000, 2000);
  EXPECT_NEAR(north.latitudeDelta, 0.017966, 1e-6);
  EXPECT_NEAR(north.longitudeDelta, 2 * 0.017966, 1e-5);
  // The cosine is zero at the pole, so the width has to be capped at the whole circle.
  EXPECT_LE(MapRegion::fromDistances({90, 0}, 1000, 1000).longitudeDelta, 360) << "no infinity at the pole";
}

class MapViewGeometryTest : public testing::Test {
 protected:
  MapViewGeometryTest() : map(std::make_shared<MapTileSource>(QString(), QString(), QString())) {
    map.resize(400, 300);
  }
  // Declared before the map, so it is constructed first and destroyed last: animations stay off
  // for the map's whole life.
  Animations::Disabled noAnimations;
  MapView map;
};

TEST_F(MapViewGeometryTest, ARegionIsShownWholeAroundItsCentre) {
  const QGeoCoordinate centre(48.1372, 11.5756);
  map.setRegion(MapRegion::fromDistances(centre, 2000, 2000), false);
  const QPointF middle = map.convert(centre);
  EXPECT_NEAR(middle.x(), 200, 0.01);
  EXPECT_NEAR(middle.y(), 150, 0.01);
  // The shorter side (the height) spans the region; the width shows more.
  const MapRegion shown = map.region();
  // 2000 m fill the 300 px of height, so the 400 px of width show about 2667 m.
  EXPECT_NEAR(shown.latitudeDelta, MapRegion::fromDistances(centre, 2000, 2000).latitudeDelta, 1e-6);
  EXPECT_GT(shown.longitudeDelta, MapRegion::fromDistances(centre, 2000, 2000).longitudeDelta);
  // 1000 m north is half the region and so lies on the top edge. The tolerance leaves room for the
  // scale changing with latitude.
  const QPointF north = map.convert(centre.atDistanceAndAzimuth(1000, 0));
  EXPECT_NEAR(north.y(), 0, 1.5);
}

TEST_F(MapViewGeometryTest, AnimatedMovesLandAtOnceWithAnimationsOffAndAreReported) {
  QSignalSpy changed(&map, &MapView::regionChanged);
  // The move is asked for as an animated one, yet the centre is read without running the event
  // loop.
  map.setRegion(MapRegion::fromDistances({35.6586, 139.7454}, 500, 500), true);
  EXPECT_NEAR(map.center().latitude(), 35.6586, 1e-9);
  EXPECT_NEAR(map.center().longitude(), 139.7454, 1e-9);
  EXPECT_NEAR(map.region().latitudeDelta, MapRegion::fromDistances({35.6586, 139.7454}, 500, 500).latitudeDelta, 1e-7);
  EXPECT_GT(changed.count(), 0);
}

TEST_F(MapViewGeometryTest, ViewPointsAndCoordinatesConvertBothWays) {
  map.setCenter({-33.8568, 151.2153}, false);
  map.setZoomLevel(14.5);
  const QPointF points[] = {{0, 0}, {400, 300}, {123.5, 77.25}, {200, 150}};
  for (const QPointF& point : points) {
    SCOPED_TRACE(testing::Message() << point.x() << "," << point.y());
    // The inner call gives a coordinate, the outer one a view point again.
    const QPointF back = map.convert(map.convert(point));
    EXPECT_NEAR(back.x(), point.x(), 1e-6);
    EXPECT_NEAR(back.y(), point.y(), 1e-6);
  }
}

TEST_F(MapViewGeometryTest, PlacesAcrossTheDateLineStayBesideTheCentre) {
  map.setZoomLevel(10);
  map.setCenter({0, 179.99}, false);
  // The places are 0.02 degrees apart, about 15 px at zoom 10, so x is near 215. Without wrapping,
  // the point would lie almost a whole world, some 262,000 px, to the left.
  const QPointF east = map.convert(QGeoCoordinate(0, -179.99));
  EXPECT_GT(east.x(), 200);
  EXPECT_LT(east.x(), 260);
}

TEST_F(MapViewGeometryTest, DragPansAndTheWheelZoomsAroundThePointer) {
  map.setZoomLevel(12);
  map.setCenter({52.52, 13.405}, false);
  map.show();
  // The coordinate under the pointer at the press must be under it at the release, so the first
  // few pixels of a drag may not be lost.
  const QGeoCoordinate grabbed = map.convert(QPointF(200, 150));
  QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(200, 150));
  QTest::mouseMove(&map, QPoint(230, 150));
  QTest::mouseMove(&map, QPoint(260, 170));
  QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(260, 170));
  EXPECT_NEAR(map.convert(grabbed).x(), 260, 0.01);
  EXPECT_NEAR(map.convert(grabbed).y(), 170, 0.01);

  const QGeoCoordinate pointed = map.convert(QPointF(100, 80));
  // An angle of 240 is two wheel notches of 120, and the zoom rises by one level: half a level a
  // notch.
  QWheelEvent wheel(QPointF(100, 80), map.mapToGlobal(QPointF(100, 80)), {}, QPoint(0, 240), Qt::NoButton, {},
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&map, &wheel);
  EXPECT_DOUBLE_EQ(map.zoomLevel(), 13);
  EXPECT_NEAR(map.convert(pointed).x(), 100, 0.01);
  EXPECT_NEAR(map.convert(pointed).y(), 80, 0.01);
}

TEST_F(MapViewGeometryTest, FollowingKeepsTheUserCentredUntilTheMapIsDragged) {
  map.setZoomLevel(15);
  map.show();
  map.setUserLocation(QGeoCoordinate(47.0, 8.0));
  map.setFollowsUser(true, false);
  EXPECT_NEAR(map.center().latitude(), 47.0, 1e-9);
  // A new location alone moves the centre; following need not be switched on again.
  map.setUserLocation(QGeoCoordinate(47.001, 8.001));
  EXPECT_NEAR(map.center().longitude(), 8.001, 1e-9);

  QTest::mousePress(&map, Qt::LeftButton, {}, QPoint(200, 150));
  QTest::mouseMove(&map, QPoint(260, 150));
  QTest::mouseRelease(&map, Qt::LeftButton, {}, QPoint(260, 150));
  EXPECT_FALSE(map.followsUser());
  map.setUserLocation(QGeoCoordinate(47.002, 8.002));
  // 60 px at zoom 15 are about 0.0026 degrees, so a centre left where the drag put it is well
  // clear of the new location.
  EXPECT_GT(std::abs(map.center().longitude() - 8.002), 1e-4) << "the map stays where the user dragged it";
}

// Following begins on the user's surroundings: a map that shows a continent, or a few houses, comes to the middle
// of street level; one already at street level keeps its zoom. A location that comes only after the press is
// where the surroundings are shown; after that the map follows at the zoom the user chooses.
TEST_F(MapViewGeometryTest, FollowingBeginsOnTheUsersSurroundingsAtStreetLevel) {
  const QGeoCoordinate user(47.0, 8.0);
  // The metres across the view's height of 300 px, its shorter side, at the user's latitude.
  const auto shorterSide = [&] { return 300 * MapProjection::metersPerPixel(user.latitude(), map.zoomLevel()); };
  // Zooms 14 and 15 show about 1955 m and 977 m across; they count as street level already and are
  // expected back unchanged.
  const struct {
    double zoom;
    bool locatedFirst;
    double across;
  } cases[] = {{2, true, MapView::streetLevelMeters},    {19, true, MapView::streetLevelMeters},
               {2, false, MapView::streetLevelMeters},   {15, true, 300 * MapProjection::metersPerPixel(47.0, 15)},
               {14, true, 300 * MapProjection::metersPerPixel(47.0, 14)}};
  map.show();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << (c.locatedFirst ? ", located" : ", not yet located"));
    // Following is switched off first; otherwise the map would still follow from the case before
    // while the new start is set up.
    map.setFollowsUser(false, false);
    map.setUserLocation(c.locatedFirst ? std::optional(user) : std::nullopt);
    map.setZoomLevel(c.zoom);
    // Far from the user, so that a centre on the user can only come from following.
    map.setCenter({0, 0}, false);
    map.setFollowsUser(true, false);
    if (!c.locatedFirst) {
      EXPECT_DOUBLE_EQ(map.zoomLevel(), c.zoom) << "nothing to show before the location comes";
      map.setUserLocation(user);
    }
    EXPECT_LT(map.center().distanceTo(user), 0.01);
    EXPECT_NEAR(shorterSide(), c.across, 0.5);
  }
  // Set after following has brought the map to the user, so the next location may move the centre
  // but not the zoom.
  map.setZoomLevel(17);
  map.setUserLocation(user.atDistanceAndAzimuth(50, 90));
  EXPECT_DOUBLE_EQ(map.zoomLevel(), 17) << "the user's own zoom stays while following";
  EXPECT_LT(map.center().distanceTo(user.atDistanceAndAzimuth(50, 90)), 0.01);
}

}  // namespace map_geometry_test
