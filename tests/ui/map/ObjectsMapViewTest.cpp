/*
 * Clicks through an own-objects map in a window and checks which objects get a place, what reaches
 * the delegate, the selection and the filter, and how the map type changes. The fixture builds a
 * small world, a filter, a selection manager and a recording delegate, hands them to the view and
 * keeps its own pointers, so a test can change one side and read the other. Filter changes are
 * followed by reloadData() before the places are read again.
 */
#include "ui/map/ObjectsMapView.h"

#include "core/AlertQueue.h"
#include "core/SequencedAlert.h"
#include "model/FilterData.h"
#include "platform/map/GeneratedTiles.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "ui/map/CallOutAnnotationView.h"
#include "ui/map/MapWorld.h"
#include "ui/map/ObjectsMapTab.h"
#include "ui/map/ObjectsMapViewDelegate.h"
#include "ui/map/TiledScreenshots.h"
#include "ui/settings/SelectionManager.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace objects_map_view_test {

using MapWorld::origin;

namespace {

using ObjectsMapTab::RecordingScreen;
using ObjectsMapTab::TabHost;

QStringList sorted(QStringList ids) {
  ids.sort();
  return ids;
}

// The user's objects in the old town on loopback tiles: A and B 300 m apart, C far to the north, D deleted
// by the user and E without a place; a sculpture that the paintings filter leaves out. The filter lets only
// enabled objects through.
class ObjectsMapViewTest : public testing::Test {
 protected:
  // Members are built before this body runs, so the server is already up and can give its address.
  // The address goes into the environment before a map view exists, and the view gets filter,
  // manager and delegate before setUp() so that it finds them in place.
  ObjectsMapViewTest() {
    qputenv(MapTileSource::urlTemplateVariable, GeneratedTiles::urlTemplate(server).toUtf8());
    MapWorld::prepare();
    // A also carries the point SIGHT-A, 40 m away. The expected places name A alone, so this point
    // must not turn up among them.
    MapWorld::giveAvatar(*MapWorld::localObject("A", a, {{"SIGHT-A", a.atDistanceAndAzimuth(40, 200)}}),
                         QColor(200, 80, 60));
    MapWorld::giveAvatar(*MapWorld::localObject("B", b), QColor(60, 110, 200));
    MapWorld::localObject("C", origin.atDistanceAndAzimuth(20000, 0));
    MapWorld::localObject("D", origin.atDistanceAndAzimuth(100, 180))->setToBeDeleted(true);
    MapWorld::localObject("E", std::nullopt);
    MapWorld::localObject("S", origin.atDistanceAndAzimuth(150, 270), {}, QStringLiteral("sculpture"));
    filter->setObjectClasses(QSet<QString>{"painting"});
    filter->setEnabledOnly(true);
    view = new ObjectsMapView;
    view->filter = filter;
    view->selectionManager = manager;
    view->delegate = screen;
    view->setUp();
    window.setRootViewController(std::make_shared<TabHost>(view));
    window.resize(430, 860);
    window.show();
    // Zoom 16 keeps A and B far enough apart to be tapped one by one. Each level halves the
    // distance on screen, so at zoom 12, which the cluster test uses, their 300 m shrink to a
    // sixteenth and they merge.
    view->map()->setZoomLevel(16);
    view->map()->setCenter(origin, false);
  }
  // The members are destroyed after this body, so the variable stops naming the server before the
  // server goes.
  ~ObjectsMapViewTest() override { qputenv(MapTileSource::urlTemplateVariable, ""); }

  // A place without an object shows up as "(point)" instead of being dropped, so an unexpected one
  // breaks the comparison.
  QStringList placeIds() const {
    QStringList ids;
    for (const auto& place : view->map()->places()) ids << place.objectId.value_or("(point)");
    return sorted(ids);
  }
  void tap(const QGeoCoordinate& at) {
    QTest::mouseClick(view->map(), Qt::LeftButton, {}, view->map()->convert(at).toPoint());
  }
  // Hidden dialogs are passed over, so null means that no alert is visible; the cluster test polls
  // for both states.
  QDialog* shownAlert() const {
    for (QDialog* dialog : window.findChildren<QDialog*>())
      if (dialog->isVisible()) return dialog;
    return nullptr;
  }

  const Animations::Disabled noAnimations;
  TemporaryHome home;
  LoopbackHttpServer server{GeneratedTiles::serveTile};
  const QGeoCoordinate a = origin;
  const QGeoCoordinate b = origin.atDistanceAndAzimuth(300, 90);
  std::shared_ptr<FilterData> filter = FilterData::create();
  std::shared_ptr<SelectionManager> manager = SelectionManager::create();
  std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
  // Members go in reverse order, so the window is destroyed before the screen, manager, filter and
  // server declared above it.
  Window window;
  QPointer<ObjectsMapView> view;
};

}  // namespace

TEST_F(ObjectsMapViewTest, ShowsTheFilteredObjectsWhereverTheyLie) {
  EXPECT_EQ(placeIds(), (QStringList{"A", "B", "C"})) << "no deleted, unplaced or filtered-out object";
  EXPECT_EQ(view->map()->mapMode(), Map::MapMode::objectDataList);
  EXPECT_EQ(view->map()->filter(), filter) << "the pins follow the screen's own filter";
  EXPECT_EQ(view->segmentedControl()->titleForSegment(1), "Satellite");
  TiledScreenshots::saveAtPhoneSizes(window, *view->map(), "ObjectsMapView", "objects");

  // A lies 300 m from B and C about 20 km, both far outside this 50 m circle, yet the list of
  // places must stay the same.
  filter->setLocationArea(LocationArea{b.latitude(), b.longitude(), 50});
  view->reloadData();
  EXPECT_EQ(placeIds(), (QStringList{"A", "B", "C"})) << "the filter's place narrows the pins only";
  filter->setEnabledOnly(false);
  view->reloadData();
  EXPECT_EQ(placeIds(), (QStringList{"A", "B", "C", "D"})) << "disabled objects let through: the deleted one too";
  const auto& map = *view->map();
  bool markedD = false;
  for (int index = 0; index < int(map.annotations().size()); ++index) {
    // get_if gives null for an annotation of another kind, so such annotations are skipped.
    const auto* object = std::get_if<ObjectAnnotation>(&map.annotationAt(index));
    markedD = markedD || (object && object->objectId() == "D");
  }
  EXPECT_TRUE(markedD) << "it has its marker";
  EXPECT_EQ(filter->locationArea()->radius, 50) << "the screen's filter keeps its place";

  view->filter = nullptr;
  view->reloadData();
  EXPECT_TRUE(placeIds().isEmpty());
}

TEST_F(ObjectsMapViewTest, ACallOutTapOpensItsObjectInTheScreen) {
  tap(a);
  ASSERT_TRUE(view->map()->callOut());
  EXPECT_EQ(manager->selectedIds(), QSet<QString>{"A"});
  TiledScreenshots::saveAtPhoneSizes(window, *view->map(), "ObjectsMapView", "call-out");
  // The call-out is fetched anew here because the screenshots have resized the window in between.
  QTest::mouseClick(view->map()->callOut(), Qt::LeftButton);
  EXPECT_EQ(screen->opened, QStringList{"A"});
  ASSERT_TRUE(view->lastClickedObject());
  EXPECT_EQ(view->lastClickedObject()->objectId(), "A");
}

TEST_F(ObjectsMapViewTest, ChangingTheSelectionStyleEmptiesTheSelection) {
  view->setUp();
  tap(a);
  ASSERT_TRUE(view->map()->callOut());
  view->setUp();
  EXPECT_EQ(manager->selectedIds(), QSet<QString>{"A"}) << "the same style again keeps the selection";
  // Setting up again must leave the tap on A working, so there is a call-out for the change of
  // style below to remove.
  tap(a);
  ASSERT_TRUE(view->map()->callOut());

  manager->setMultiSelectionMode(true);
  view->setMultiSelectionMode(true);
  EXPECT_TRUE(manager->selectedIds().isEmpty());
  EXPECT_FALSE(view->map()->callOut());
  EXPECT_EQ(view->map()->isMultipleSelectionEnabled(), true);
  tap(a);
  tap(b);
  EXPECT_EQ(manager->selectedIds(), (QSet<QString>{"A", "B"}));
  EXPECT_TRUE(screen->opened.isEmpty());
}

TEST_F(ObjectsMapViewTest, ATappedClusterBecomesTheFiltersPlaceWhenTheUserSaysSo) {
  // Cancel comes first because accepting leaves a place in the filter, and the cancelled round
  // checks that there is none.
  for (const bool accept : {false, true}) {
    SCOPED_TRACE(accept);
    view->map()->setZoomLevel(12);
    view->map()->setCenter(origin, false);
    std::optional<QGeoCoordinate> cluster;
    // Clusters are told apart by their first member: one that starts with an object annotation is
    // the one made of A and B.
    for (const MapItem& item : view->map()->items())
      if (item.isCluster() && std::holds_alternative<ObjectAnnotation>(view->map()->annotationAt(item.members.front())))
        cluster = item.coordinate;
    ASSERT_TRUE(cluster);
    // Beside the middle, where the small cluster of the recorded activator lies on top of it.
    QTest::mouseClick(view->map(), Qt::LeftButton, {}, view->map()->convert(*cluster).toPoint() + QPoint(16, 0));
    EXPECT_EQ(manager->selectedIds(), (QSet<QString>{"A", "B"}));
    ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
    if (accept) Screenshots::saveAtPhoneSizes(window, "ObjectsMapView", "cluster-alert");
    const QString choice = accept ? "Set as place filter" : "Cancel";
    QAbstractButton* button = nullptr;
    for (auto* candidate : shownAlert()->findChildren<QAbstractButton*>())
      if (candidate->text() == choice) button = candidate;
    ASSERT_TRUE(button);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownAlert() == nullptr; }));
    if (!accept) {
      EXPECT_FALSE(filter->locationArea());
      continue;
    }
    ASSERT_TRUE(filter->locationArea());
    const LocationArea area = *filter->locationArea();
    const QGeoCoordinate centre(area.latitude, area.longitude);
    EXPECT_NEAR(centre.distanceTo(*cluster), 0, 0.01);
    // The radius must reach the farther of the two objects. With the centre half way between them,
    // both would be 150 m off and the radius 150.
    EXPECT_NEAR(area.radius, std::max(centre.distanceTo(a), centre.distanceTo(b)), 0.01);
  }
}

TEST_F(ObjectsMapViewTest, TheMapTypeFollowsTheControl) {
  // Standard comes last so that the click has to change the type back from hybrid, not merely find
  // it unset.
  const struct {
    int segment;
    MapView::MapType expected;
  } cases[] = {{1, MapView::MapType::satellite}, {2, MapView::MapType::hybrid}, {0, MapView::MapType::standard}};
  for (const auto& c : cases) {
    QTest::mouseClick(view->segmentedControl()->segment(c.segment), Qt::LeftButton);
    EXPECT_EQ(view->map()->mapType(), c.expected) << c.segment;
  }
  // Index 3 lies past the three segments used above and must give the standard map.
  view->applyMapType(3);
  EXPECT_EQ(view->map()->mapType(), MapView::MapType::standard);
  QTest::mouseClick(view->locationButton(), Qt::LeftButton);
  EXPECT_TRUE(view->map()->followsUser());
}

}  // namespace objects_map_view_test
