/*
 * Checks how map markers merge into clusters at a given zoom, and how taps and presses on a map
 * view reach them. The first tests pass a list of annotations straight to MapClusterer and compare
 * the items that come back; an item names its members by their index in that list. The later tests
 * send mouse events to a shown MapView and read the same kind of item out of its signals.
 * Distances are given in metres, while merging is decided in pixels, so the zoom of a case settles
 * its outcome.
 */
#include "platform/map/MapClusterer.h"
#include "platform/map/MapProjection.h"
#include "platform/map/MapView.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace map_clustering_test {

namespace {

// At this latitude a pixel covers about 104,460 m / 2^zoom: 25.5 m at zoom 12, 1.6 m at zoom 16.
const QGeoCoordinate origin(48.1372, 11.5756);

// With the defaults two markers share a group and a priority, so distance alone decides whether
// they merge.
MapAnnotation marker(const QString& id, const QGeoCoordinate& at, const QString& group = QStringLiteral("object"),
                     int priority = MapAnnotation::requiredPriority) {
  return {id, at, {}, priority, group, MapAnnotation::defaultRadius};
}

// The annotations must be the very list that was clustered, because members are indices into it.
// The order of items and of members is kept, so a comparison checks both.
std::vector<QStringList> idsOf(const std::vector<MapItem>& items, const std::vector<MapAnnotation>& annotations) {
  std::vector<QStringList> result;
  for (const MapItem& item : items) {
    QStringList ids;
    for (int member : item.members) ids << annotations[member].id;
    result.push_back(ids);
  }
  return result;
}

}  // namespace

TEST(MapClustererTest, NeighboursMergeWhenZoomedOutAndSplitWhenZoomedIn) {
  // 300 m apart: at zoom 12 about 12 px (circles of 10 px overlap), at zoom 16 about 190 px.
  const std::vector<MapAnnotation> annotations = {marker("a", origin), marker("b", origin.atDistanceAndAzimuth(300, 90)),
                                                  marker("far", origin.atDistanceAndAzimuth(50000, 0))};
  // At zoom 12.5 the 300 m are about 16.6 px, still less than two radii of 10 px. At zoom 4 even
  // the 50 km to "far" shrink to about 8 px, so all three merge.
  const struct {
    double zoom;
    std::vector<QStringList> items;
  } cases[] = {
      {12, {{"a", "b"}, {"far"}}},
      {16, {{"a"}, {"b"}, {"far"}}},
      {12.5, {{"a", "b"}, {"far"}}},
      {4, {{"a", "b", "far"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    EXPECT_EQ(idsOf(MapClusterer::cluster(annotations, c.zoom), annotations), c.items);
  }
}

TEST(MapClustererTest, OnlyMarkersOfOneIdentifierMergeAndLowPriorityGivesWay) {
  // 5 m are about 6 px at zoom 17, so the circles overlap in every case and only group and
  // priority make the difference.
  const QGeoCoordinate near = origin.atDistanceAndAzimuth(5, 45);
  // Markers of required priority stay visible even when they overlap without merging. In the last
  // case the low one comes first in the list and still gives way, so priority counts before list
  // order.
  const struct {
    const char* name;
    std::vector<MapAnnotation> annotations;
    std::vector<QStringList> items;
  } cases[] = {
      {"other identifier", {marker("o", origin), marker("p", near, "pinCluster")}, {{"o"}, {"p"}}},
      {"no identifier never clusters", {marker("o", origin, ""), marker("q", near, "")}, {{"o"}, {"q"}}},
      {"low priority hidden", {marker("o", origin), marker("low", near, "", MapAnnotation::lowPriority)}, {{"o"}}},
      {"higher priority placed first",
       {marker("low", origin, "", MapAnnotation::lowPriority), marker("o", near)},
       {{"o"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(idsOf(MapClusterer::cluster(c.annotations, 17), c.annotations), c.items);
  }
}

TEST(MapClustererTest, AClusterStandsAtTheMeanOfItsMembers) {
  // 0.002 degrees are about 1.5 px at zoom 10, close enough to merge.
  const std::vector<MapAnnotation> annotations = {marker("a", {0, 0}), marker("b", {0, 0.002})};
  const auto items = MapClusterer::cluster(annotations, 10);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_NEAR(items[0].coordinate.longitude(), 0.001, 1e-9);
  EXPECT_NEAR(items[0].coordinate.latitude(), 0, 1e-9);
}

// Clusters drawn larger as they grow: where a crowd stands, the pictures of its clusters never cover each other, and
// every marker is in one of them.
TEST(MapClustererTest, ClustersReachAsFarAsTheirPicturesAndNeverCoverEachOther) {
  // The fixed seed gives the same crowd on every run.
  QRandomGenerator random(11);
  std::vector<MapAnnotation> annotations;
  for (int index = 0; index < 600; ++index) {
    // The square root spreads the markers evenly over the disc: a draw of 0.25 gives 400 m, and
    // the inner half of the radius holds a quarter of the area.
    const double metres = 800 * std::sqrt(random.generateDouble());
    annotations.push_back(marker(QString::number(index), origin.atDistanceAndAzimuth(metres, 360 * random.generateDouble())));
  }
  // One marker reaches 10 px, four reach 20, and from sixteen on the reach stays at 40.
  const MapClusterer::ClusterReach reach = [](const QString&, size_t count) {
    return std::min(10 * std::pow(double(count), 0.5), 40.0);
  };
  const double zoom = 15;
  // Counts each pair once; circles that just touch do not count as overlapping.
  const auto overlaps = [&](const std::vector<MapItem>& items) {
    int count = 0;
    for (size_t a = 0; a < items.size(); ++a)
      for (size_t b = a + 1; b < items.size(); ++b)
        count += QLineF(items[a].worldPoint, items[b].worldPoint).length() < items[a].radius + items[b].radius;
    return count;
  };
  const auto items = MapClusterer::cluster(annotations, zoom, reach);
  EXPECT_EQ(overlaps(items), 0);
  std::vector<int> members;
  for (const MapItem& item : items) {
    members.insert(members.end(), item.members.begin(), item.members.end());
    EXPECT_GE(item.radius, reach("object", item.members.size()));
    EXPECT_TRUE(std::is_sorted(item.members.begin(), item.members.end())) << "in list order";
    // The item's world point and its coordinate must name the same place at the zoom it was
    // clustered for.
    const QPointF drawn = MapProjection::worldPoint(item.coordinate, zoom);
    EXPECT_LT(QLineF(drawn, item.worldPoint).length(), 1e-6);
  }
  // Sorting brings equal indices together for std::unique. The full count without a repeat means
  // that no marker is lost or held twice.
  std::sort(members.begin(), members.end());
  EXPECT_EQ(members.size(), annotations.size());
  EXPECT_EQ(std::unique(members.begin(), members.end()), members.end());

  // The counter-check: clustered without the reach and enlarged only afterwards, the same crowd
  // does overlap, so the zero above is not owed to a sparse crowd.
  std::vector<MapItem> grown = MapClusterer::cluster(annotations, zoom);
  for (MapItem& item : grown) item.radius = std::max(item.radius, reach("object", item.members.size()));
  EXPECT_GT(overlaps(grown), 0) << "clusters that do not know how far their pictures reach cover each other";
}

// Taveuni lies across the 180th meridian: two places 10 m apart, one on either side of it.
TEST(MapClustererTest, NeighboursAcrossTheDateLineMergeAndTheirClusterStaysAtTheDateLine) {
  const QGeoCoordinate west(-16.8, 179.99995), east(-16.8, -179.99995);
  const std::vector<MapAnnotation> annotations = {marker("west", west), marker("east", east)};
  // The two are 0.0001 degrees apart: about 0.3 px at zoom 12, but 149 px at zoom 21, where they
  // split.
  const struct {
    double zoom;
    std::vector<QStringList> items;
  } cases[] = {{12, {{"west", "east"}}}, {1, {{"west", "east"}}}, {21, {{"west"}, {"east"}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    const auto items = MapClusterer::cluster(annotations, c.zoom);
    EXPECT_EQ(idsOf(items, annotations), c.items);
    if (items.size() != 1) continue;
    // A plain mean of the two longitudes would be 0. Either sign is right at the meridian, hence
    // the absolute value.
    EXPECT_GT(std::abs(items[0].coordinate.longitude()), 179.9999) << "not half way round the world";
    EXPECT_NEAR(items[0].coordinate.distanceTo(west), 5, 0.5);
  }
}

class MapSelectionTest : public testing::Test {
 protected:
  MapSelectionTest() : map(std::make_shared<MapTileSource>(QString(), QString(), QString())) {
    // With the origin in the middle at x = 200, the second marker stands about 188 px to its
    // right, still inside the 400 px and too far away to merge.
    map.resize(400, 300);
    map.setZoomLevel(16);
    map.setCenter(origin, false);
    map.setAnnotations({marker("a", origin), marker("b", origin.atDistanceAndAzimuth(300, 90))});
    map.show();
  }
  void tap(const QPointF& point) { QTest::mouseClick(&map, Qt::LeftButton, {}, point.toPoint()); }

  MapView map;
};

TEST_F(MapSelectionTest, ATapSelectsTheMarkerAndACallOutStandsAboveItUntilTheMapBesideIsTapped) {
  // A spy records only what is emitted after it is made, so both come before the tap.
  QSignalSpy selected(&map, &MapView::itemSelected);
  QSignalSpy deselected(&map, &MapView::itemDeselected);
  const QPointF a = map.convert(origin);
  // Five pixels off the centre: a tap need only fall within the marker's circle.
  tap(a + QPointF(4, 3));
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected[0][0].value<MapItem>().members, std::vector<int>{0});

  auto* callOut = new QLabel(QStringLiteral("Fountain"));
  callOut->setFixedSize(120, 50);
  map.showCallOut(callOut);
  // The map has become the parent and so owns the call-out; the pointer must not be used once the
  // selection ends.
  EXPECT_EQ(callOut->parentWidget(), &map);
  EXPECT_NEAR(callOut->geometry().center().x(), a.x(), 1);
  EXPECT_LT(callOut->geometry().bottom(), a.y() - MapAnnotation::defaultRadius);

  tap(a + QPointF(0, 80));
  EXPECT_EQ(deselected.count(), 1);
  EXPECT_FALSE(map.selectedItem());
  // A deferred deletion waits for the event loop, so it is forced here before the call-out is
  // checked.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(map.callOut());
}

TEST_F(MapSelectionTest, ATapOnAClusterSelectsAllItsMembers) {
  // The markers are now about 12 px apart and share one item.
  map.setZoomLevel(12);
  QSignalSpy selected(&map, &MapView::itemSelected);
  ASSERT_EQ(map.items().size(), 1u);
  tap(map.convert(map.items().front().coordinate));
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected[0][0].value<MapItem>().members, (std::vector<int>{0, 1}));
}

TEST_F(MapSelectionTest, ATapAtTheDateLineReachesThePlacesOnBothSides) {
  // At zoom 16 the two places are about 5 px apart and form one cluster, with the tapped meridian
  // between them.
  const QGeoCoordinate dateLine(-16.8, 180);
  map.setAnnotations({marker("west", {-16.8, 179.99995}), marker("east", {-16.8, -179.99995})});
  map.setCenter(dateLine, false);
  QSignalSpy selected(&map, &MapView::itemSelected);
  tap(map.convert(dateLine));
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(selected[0][0].value<MapItem>().members, (std::vector<int>{0, 1}));
}

TEST_F(MapSelectionTest, ALongPressFollowsTheFingerAndSelectsNothing) {
  QSignalSpy pressed(&map, &MapView::longPressed);
  QSignalSpy selected(&map, &MapView::itemSelected);
  const QPoint onMarker = map.convert(origin).toPoint();
  QTest::mousePress(&map, Qt::LeftButton, {}, onMarker);
  // The press must have become a long one before the pointer moves. The move and the release then
  // add one signal each, which makes three.
  ASSERT_TRUE(waitUntil([&] { return pressed.count() == 1; }));
  QTest::mouseMove(&map, onMarker + QPoint(40, 10));
  QTest::mouseRelease(&map, Qt::LeftButton, {}, onMarker + QPoint(50, 10));
  ASSERT_EQ(pressed.count(), 3);
  EXPECT_EQ(pressed[1][0].toPointF(), QPointF(onMarker + QPoint(40, 10)));
  EXPECT_EQ(pressed[2][0].toPointF(), QPointF(onMarker + QPoint(50, 10)));
  EXPECT_EQ(selected.count(), 0);
  // A drag would have carried the origin 50 px along; the tolerance covers the rounding to whole
  // pixels.
  EXPECT_NEAR(map.convert(origin).x(), onMarker.x(), 1) << "the map did not move";
}

}  // namespace map_clustering_test
