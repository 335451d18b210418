/*
 * Clicks on a shown map and checks what ends up selected, which call-out opens and what reaches
 * the delegate and the alert queue. The fixture places the objects and turns coordinates into
 * mouse clicks; showObjects sets the selection mode and hands over the places, and must run before
 * a tap can mean anything. The selection itself lives in the SelectionManager shared by test and
 * map, so the tests can change it from either side and look for the effect on the other. Markers
 * are redrawn later than the selection changes, which is why colours are waited for.
 */
#include "ui/map/Map.h"

#include "core/AlertQueue.h"
#include "core/SequencedAlert.h"
#include "platform/map/GeneratedTiles.h"
#include "platform/ui/Animations.h"
#include "support/TestSupport.h"
#include "ui/map/CallOutAnnotationView.h"
#include "ui/map/MapDelegate.h"
#include "ui/map/MapMarkerStyle.h"
#include "ui/map/ObjectAnnotationView.h"
#include "ui/map/MapWorld.h"
#include "ui/settings/SelectionManager.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace map_selection_test {

using MapWorld::origin;
using Mode = Map::MapMode;

namespace {

// Stands in for the screen around the map and keeps what it was asked: the ids of opened objects
// and the circle of each cluster alert.
class RecordingDelegate : public MapDelegate {
 public:
  void didSelectObject(const std::shared_ptr<ObjectLocalData>& object) override { opened << object->objectId(); }
  // Hands back a real alert, so that the queue has something to hold as pending while a second tap
  // arrives.
  std::shared_ptr<SequencedAlert> makeClusterFilterAlert(double latitude, double longitude, double radius) override {
    areas.push_back({latitude, longitude, radius});
    return SequencedAlert::alertControllerWithTitle(QStringLiteral("Cluster"), QString(), SequencedAlert::Style::alert);
  }

  QStringList opened;
  std::vector<LocationArea> areas;
};

// A QSet has no defined order, so the ids are sorted before they are compared with a list.
QStringList sorted(const QSet<QString>& ids) {
  QStringList list = ids.values();
  list.sort();
  return list;
}

// On tiles from a loopback server: objects A and B 300 m apart (one cluster at zoom 12, two markers at zoom 16), C far
// to the north, and two recorded activators beside A and B.
class MapSelectionTest : public testing::Test {
 protected:
  // The map is built in the initialiser list from the server and the cache, which works because
  // both are declared ahead of it. It is shown last, with size, zoom, centre and delegate already
  // set.
  MapSelectionTest()
      : map(std::make_shared<MapTileSource>(GeneratedTiles::urlTemplate(server), QStringLiteral("Test tiles"),
                                            cache.path())) {
    MapWorld::prepare();
    MapWorld::localObject("A", a, {{"SIGHT-A", a.atDistanceAndAzimuth(40, 200)}});
    MapWorld::localObject("B", b, {{"SIGHT-B", b.atDistanceAndAzimuth(40, 200)}});
    MapWorld::localObject("C", origin.atDistanceAndAzimuth(20000, 0));
    map.resize(400, 400);
    map.setZoomLevel(16);
    map.setCenter(origin, false);
    map.setMapDelegate(delegate);
    map.show();
  }

  // Without a value the map gets no selection flag at all, which differs from false: false means
  // single selection, true multiple. The manager knows just two modes, so a missing flag counts as
  // single there.
  void showObjects(std::optional<bool> multiple, Mode mode = Mode::objectDataList) {
    manager->setMultiSelectionMode(multiple.value_or(false));
    map.setMultipleSelectionEnabled(multiple);
    // C is handed in at the origin, but its marker stands at the object's own location 20 km
    // north, so it does not cover A.
    map.setPlaces(mode, {{a, "A", {}}, {b, "B", {}}, {origin, "C", {}}}, manager, nullptr);
  }
  // Converts at the moment of the click, so the place must lie within the 400 by 400 map at its
  // current zoom and centre.
  void tap(const QGeoCoordinate& at) { QTest::mouseClick(&map, Qt::LeftButton, {}, map.convert(at).toPoint()); }
  // Beside the middle, where the small cluster of the recorded activators lies on top of it.
  void tapObjectCluster() {
    QTest::mouseClick(&map, Qt::LeftButton, {}, map.convert(objectCluster()).toPoint() + QPoint(16, 0));
  }
  // Centres again because an earlier tap may have moved the map to the tapped object.
  void zoomOutAndTapCluster() {
    map.setZoomLevel(12);
    map.setCenter(origin, false);
    tapObjectCluster();
  }
  // Finds the first cluster whose leading member is an object. If there is none the test is marked
  // failed but goes on with an invalid coordinate.
  QGeoCoordinate objectCluster() {
    for (const MapItem& item : map.items())
      if (item.isCluster() && std::holds_alternative<ObjectAnnotation>(map.annotationAt(item.members.front())))
        return item.coordinate;
    ADD_FAILURE() << "no cluster of objects";
    return {};
  }
  QStringList selected() const { return sorted(manager->selectedIds()); }
  CallOutAnnotationView* callOut() const { return qobject_cast<CallOutAnnotationView*>(map.callOut()); }

  LoopbackHttpServer server{GeneratedTiles::serveTile};
  QTemporaryDir cache;
  const QGeoCoordinate a = origin;
  const QGeoCoordinate b = origin.atDistanceAndAzimuth(300, 90);
  Animations::Disabled noAnimations;
  TemporaryHome home;
  std::shared_ptr<SelectionManager> manager = SelectionManager::create();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  // Declared last: it needs the server and the cache to be built, and it is destroyed before them.
  Map map;
};

}  // namespace

// The editor and the filter come with a selection flag set, so there it is the mode alone that
// must keep taps from selecting.
TEST_F(MapSelectionTest, NoTapSelectsWithoutSelectionFlagOrOutsideTheObjectList) {
  const struct {
    const char* name;
    std::optional<bool> multiple;
    Mode mode;
  } cases[] = {
      {"no flag", std::nullopt, Mode::objectDataList},
      {"editor", false, Mode::editedData},
      {"filter", true, Mode::filterData},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before ended zoomed out at 12, where A and B are one cluster and a tap on A alone
    // is impossible.
    map.setZoomLevel(16);
    map.setCenter(origin, false);
    showObjects(c.multiple, c.mode);
    tap(a);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_FALSE(callOut());
    zoomOutAndTapCluster();
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_EQ(AlertQueue::sequenced().count(), 0u);
  }
}

TEST_F(MapSelectionTest, InMultipleSelectionTapsToggleMarkersAndWholeClusters) {
  showObjects(true);
  tap(a);
  EXPECT_EQ(selected(), QStringList{"A"});
  tap(a);
  EXPECT_TRUE(selected().isEmpty()) << "the second tap on the same marker";
  // Leaves B selected and A not, so that the cluster is partly selected when it is tapped next.
  tap(b);
  zoomOutAndTapCluster();
  EXPECT_TRUE(selected().isEmpty()) << "a partly selected cluster loses all its members";
  tapObjectCluster();
  EXPECT_EQ(selected(), (QStringList{"A", "B"}));
  EXPECT_FALSE(callOut());
  EXPECT_EQ(AlertQueue::sequenced().count(), 0u);
}

TEST_F(MapSelectionTest, InSingleSelectionATapSelectsOnlyThatObjectUnderACallOutAndTheMapBesideClearsIt) {
  showObjects(false);
  // Starts with two other objects selected, to show that the tap replaces the selection and does
  // not add to it.
  manager->selectAll({"B", "C"}, true);
  tap(a);
  EXPECT_EQ(selected(), QStringList{"A"});
  ASSERT_TRUE(callOut());
  EXPECT_EQ(callOut()->descriptionLabel()->text(), "Object A");
  EXPECT_EQ(map.findChildren<CallOutAnnotationView*>().size(), 1);
  const QPointF marker = map.convert(a);
  EXPECT_NEAR(callOut()->geometry().center().x(), marker.x(), 1);
  EXPECT_LT(callOut()->geometry().bottom(), marker.y()) << "above the marker";
  EXPECT_NEAR(map.center().distanceTo(a), 0, 1) << "the map centres on the object";

  // 100 m south of A there is neither its marker nor its activator, which lies 40 m away.
  tap(a.atDistanceAndAzimuth(100, 180));
  EXPECT_TRUE(selected().isEmpty());
  // The call-out is removed by deferred deletion, which is carried out here at once so that the
  // check need not wait for the event loop.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(callOut());
}

TEST_F(MapSelectionTest, RebuildingThePlacesKeepsTheSelection) {
  showObjects(false);
  tap(a);
  ASSERT_EQ(selected(), QStringList{"A"});
  // Builds the annotations anew while the manager stays the same, so the selected marker has to
  // get its colour back from the manager.
  showObjects(false);
  EXPECT_EQ(selected(), QStringList{"A"});
  ASSERT_TRUE(waitUntil([&] { return map.objectViewAt(0)->borderColor() == MapMarkerStyle::selectedColor(); }));
}

TEST_F(MapSelectionTest, ASelectionMadeElsewhereReframesTheMarkerOnTheMap) {
  showObjects(true);
  // Reads a pixel on the left edge of the marker's image, where the frame is. The image is looked
  // up on each call, since reframing may replace it.
  const auto frameOfA = [&] { return map.annotations()[0].image.pixelColor(0, 10); };
  EXPECT_EQ(frameOfA(), MapMarkerStyle::backgroundColor());
  manager->selectAll({"A"}, false);
  ASSERT_TRUE(waitUntil([&] { return frameOfA() == MapMarkerStyle::selectedColor(); }));
  EXPECT_FALSE(map.selectedItem()) << "no map interaction";
}

TEST_F(MapSelectionTest, ATapOnTheCallOutOpensTheObject) {
  showObjects(false);
  tap(a);
  ASSERT_TRUE(callOut());
  QTest::mouseClick(callOut(), Qt::LeftButton, {}, callOut()->rect().center());
  EXPECT_EQ(delegate->opened, QStringList{"A"});
}

TEST_F(MapSelectionTest, AnObjectRemovedMeanwhileIsNeitherSelectedNorOpened) {
  for (const bool multiple : {false, true}) {
    SCOPED_TRACE(multiple);
    showObjects(multiple);
    // Removed after the places were handed over, so its marker is still on the map and can be
    // tapped.
    WorldLocalData::shared()->removeObject("A");
    LogCapture log;
    tap(a);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_FALSE(callOut());
    EXPECT_TRUE(log.contains("Map: the tapped object A no longer exists"));
    // Puts the object back for the next round, which shows the places again.
    MapWorld::localObject("A", a);
  }
}

TEST_F(MapSelectionTest, ATapOnAClusterSelectsItsObjectsAndOffersItsCircleOnce) {
  showObjects(false);
  // C is outside the cluster and must drop out of the selection when the cluster is tapped.
  manager->select("C", true, true);
  zoomOutAndTapCluster();
  EXPECT_EQ(selected(), (QStringList{"A", "B"}));
  EXPECT_FALSE(map.selectedItem()) << "the cluster does not stay selected";
  // The first alert is still queued, so this tap must not ask the delegate for another.
  tapObjectCluster();
  ASSERT_EQ(delegate->areas.size(), 1u) << "one alert while the first is waiting";
  EXPECT_EQ(AlertQueue::sequenced().isPending(Map::clusterFilterAlertKey), true);
  const LocationArea area = delegate->areas[0];
  const QGeoCoordinate centre(area.latitude, area.longitude);
  // The circle reaches from the cluster's centre to its farthest member: A and B are 300 m apart,
  // so from the middle it is about 150 m.
  EXPECT_NEAR(area.radius, std::max(centre.distanceTo(a), centre.distanceTo(b)), 0.01);
  EXPECT_NEAR(area.radius, 150, 2);
}

TEST_F(MapSelectionTest, ActivatorDotsAndTheirClustersReactToNoTap) {
  for (const bool multiple : {false, true}) {
    SCOPED_TRACE(multiple);
    showObjects(multiple);
    map.setZoomLevel(18);
    tap(a.atDistanceAndAzimuth(40, 200));
    map.setZoomLevel(9);
    // Makes sure that a cluster of activators was really tapped; without one the checks below
    // would pass for nothing.
    bool tappedPinCluster = false;
    for (const MapItem& item : map.items()) {
      if (item.isCluster() && std::holds_alternative<PinAnnotation>(map.annotationAt(item.members.front()))) {
        // The objects' cluster lies beneath at this zoom, so a tap that fell through would select
        // A and B.
        tap(item.coordinate);
        tappedPinCluster = true;
      }
    }
    EXPECT_TRUE(tappedPinCluster);
    EXPECT_TRUE(selected().isEmpty());
    EXPECT_FALSE(callOut());
    EXPECT_EQ(AlertQueue::sequenced().count(), 0u);
  }
}

TEST_F(MapSelectionTest, ClearingEmptiesTheSelectionAndClosesTheCallOut) {
  showObjects(false);
  tap(a);
  ASSERT_TRUE(callOut());
  map.clearSelection();
  EXPECT_TRUE(selected().isEmpty());
  EXPECT_FALSE(map.selectedItem());
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(callOut());
}

TEST_F(MapSelectionTest, ClustersSplitAndMergeWithTheZoomAndFollowTheSelection) {
  showObjects(true);
  const struct {
    double zoom;
    int objectItems;
    int objectClusters;
  } cases[] = {{16, 3, 0}, {12, 2, 1}, {6, 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zoom);
    map.setZoomLevel(c.zoom);
    int items = 0, clusters = 0;
    for (const MapItem& item : map.items()) {
      // Activators are skipped, as their dots and clusters would add to the counts.
      if (!std::holds_alternative<ObjectAnnotation>(map.annotationAt(item.members.front()))) continue;
      ++items;
      clusters += item.isCluster();
    }
    EXPECT_EQ(items, c.objectItems);
    EXPECT_EQ(clusters, c.objectClusters);
  }
  // Back to the zoom at which A and B form one cluster, so that selecting B makes it partly
  // selected.
  map.setZoomLevel(12);
  map.setCenter(origin, false);
  // Right of the middle: the half that turns red when some members are selected, clear of the dots' cluster.
  const QPoint centre = map.convert(objectCluster()).toPoint() + QPoint(16, 8);
  const QColor before = map.grab().toImage().pixelColor(centre);
  manager->select("B", true, false);
  ASSERT_TRUE(waitUntil([&] { return map.grab().toImage().pixelColor(centre) != before; }))
      << "a selection made elsewhere recolours the cluster";
}

}  // namespace map_selection_test
