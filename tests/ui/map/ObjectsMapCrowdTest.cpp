/*
 * Checks how the objects map behaves when many objects lie close together: when they part, how a
 * cluster lists its members, and whether clusters hold every object without overlapping. Each test
 * first puts objects into the shared stores through MapWorld, then calls open, which builds the
 * view and centres the map on the origin. Taps are given as coordinates and turned into widget
 * points. Their results are read from the selection manager, the call-out, the alert shown in the
 * window and the recording delegate.
 */
#include "ui/map/ObjectsMapView.h"

#include "model/FilterData.h"
#include "platform/map/GeneratedTiles.h"
#include "platform/ui/Animations.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"
#include "support/UserGestures.h"
#include "ui/map/CallOutAnnotationView.h"
#include "ui/map/MapWorld.h"
#include "ui/map/ObjectsClusterAnnotationView.h"
#include "ui/map/ObjectsMapTab.h"
#include "ui/map/ObjectsMapViewDelegate.h"
#include "ui/map/TiledScreenshots.h"
#include "ui/settings/SelectionManager.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace objects_map_crowd_test {

using MapWorld::origin;

namespace {

using ObjectsMapTab::RecordingScreen;
using ObjectsMapTab::TabHost;

// The map tab of the own objects in its window, on loopback tiles, with many objects close together.
class ObjectsMapCrowdTest : public testing::Test {
 protected:
  // Members are constructed before this body runs, so the server has its address and the temporary
  // home exists before the world is prepared.
  ObjectsMapCrowdTest() {
    qputenv(MapTileSource::urlTemplateVariable, GeneratedTiles::urlTemplate(server).toUtf8());
    MapWorld::prepare();
  }
  ~ObjectsMapCrowdTest() override { qputenv(MapTileSource::urlTemplateVariable, ""); }

  // Three pieces of a museum's room in a row from the origin eastwards, each with its picture.
  void placePieces(double metresApart) {
    const QColor colours[] = {QColor(200, 80, 60), QColor(60, 110, 200), QColor(230, 180, 40)};
    for (int index = 0; index < 3; ++index) {
      // With 4 m between them the pieces stand 0, 4 and 8 m east of the origin, named PIECE-1 to
      // PIECE-3.
      pieces.push_back(origin.atDistanceAndAzimuth(metresApart * index, 90));
      MapWorld::giveAvatar(*MapWorld::localObject(QStringLiteral("PIECE-%1").arg(index + 1), pieces.back()),
                           colours[index]);
    }
  }
  void open() {
    view = new ObjectsMapView;
    // The filter, selection manager and delegate are set before setUp, which then finds all three
    // in place.
    view->filter = FilterData::create();
    view->selectionManager = manager;
    view->delegate = screen;
    view->setUp();
    window.setRootViewController(std::make_shared<TabHost>(view));
    window.resize(430, 860);
    window.show();
    map().setZoomLevel(16);
    map().setCenter(origin, false);
  }
  void chooseMultipleSelection() {
    // The mode is kept in both the manager and the view, so the two are switched together.
    manager->setMultiSelectionMode(true);
    view->setMultiSelectionMode(true);
  }

  Map& map() const { return *view->map(); }
  // Null when no call-out is shown or when it is of another class, so tests can use it as a
  // condition.
  CallOutAnnotationView* callOut() const { return qobject_cast<CallOutAnnotationView*>(map().callOut()); }
  void tap(const QGeoCoordinate& at) {
    // The coordinate has to lie within the visible map, otherwise the click falls outside the
    // widget.
    QTest::mouseClick(&map(), Qt::LeftButton, {}, map().convert(at).toPoint());
    drainMainQueue();
  }
  QDialog* shownAlert() const {
    for (QDialog* dialog : window.findChildren<QDialog*>())
      if (dialog->isVisible()) return dialog;
    return nullptr;
  }
  // Needs a visible alert, since shownAlert is dereferenced unchecked; the result is null if no
  // button has that title.
  QPushButton* alertButton(const QString& title) const {
    for (auto* button : shownAlert()->findChildren<QPushButton*>())
      if (button->text() == title) return button;
    return nullptr;
  }
  // Lists labels before buttons, whatever their layout, and leaves out empty labels. The expected
  // lists in the tests rely on this order.
  QStringList alertTexts() const {
    QStringList texts;
    for (auto* label : shownAlert()->findChildren<QLabel*>())
      if (!label->text().isEmpty()) texts << label->text();
    for (auto* button : shownAlert()->findChildren<QPushButton*>()) texts << button->text();
    return texts;
  }
  // The tiles in the map's corners have come, so that a picture shows the map under what lies over it.
  void waitForTiles() {
    EXPECT_TRUE(waitUntil([&] {
      const QImage shown = map().grab().toImage();
      const int right = map().width() - 12, bottom = map().height() - 40;
      return TiledScreenshots::tiledNear(shown, {3, 3}) && TiledScreenshots::tiledNear(shown, {right, 3}) &&
             TiledScreenshots::tiledNear(shown, {3, bottom}) && TiledScreenshots::tiledNear(shown, {right, bottom});
    }));
  }
  // Taps the cluster of the pieces and waits for what it offers.
  void tapPieces() {
    // The middle piece is the centre of the row, so the tap lands on the cluster that holds all
    // three. placePieces must have run before.
    tap(pieces[1]);
    ASSERT_TRUE(waitUntil([&] { return shownAlert() != nullptr; }));
  }
  void press(const QString& title) {
    QPushButton* button = alertButton(title);
    // A failed ASSERT returns from this helper only; the calling test goes on with its next line.
    ASSERT_TRUE(button) << title.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return shownAlert() == nullptr; }));
    drainMainQueue();
  }

  const Animations::Disabled noAnimations;
  TemporaryHome home;
  LoopbackHttpServer server{GeneratedTiles::serveTile};
  std::vector<QGeoCoordinate> pieces;
  std::shared_ptr<SelectionManager> manager = SelectionManager::create();
  std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
  Window window;
  // Becomes null by itself when the view is deleted, so it never dangles and does not own the
  // view.
  QPointer<ObjectsMapView> view;
};

}  // namespace

TEST_F(ObjectsMapCrowdTest, PiecesFourMetresApartStandAloneOnceZoomedInFully) {
  placePieces(4);
  open();
  // From zoom 16, twenty turns are more than enough to reach the maximum. Turning over the middle
  // piece keeps its neighbours in view for the tap.
  UserGestures::turnWheel(map(), map().convert(pieces[1]).toPoint(), 20);
  EXPECT_EQ(map().zoomLevel(), MapView::maxZoom);
  tap(pieces[2]);
  EXPECT_EQ(manager->selectedIds(), QSet<QString>{"PIECE-3"});
  ASSERT_TRUE(callOut());
  EXPECT_EQ(callOut()->descriptionLabel()->text(), "Object PIECE-3");
  EXPECT_FALSE(shownAlert()) << "no cluster was offered as the filter's place";
  TiledScreenshots::saveAtPhoneSizes(window, map(), "ObjectsMapView", "pieces-apart");
}

// Half a metre apart the pieces stay one cluster at every zoom: a tap on it lists them, and the one chosen is selected
// as a tap on it alone would select it.
TEST_F(ObjectsMapCrowdTest, PiecesTooCloseToPartAreListedAndTheOneChosenIsSelected) {
  placePieces(0.5);
  open();
  waitForTiles();
  tapPieces();
  EXPECT_EQ(alertTexts(),
            (QStringList{"3 objects at this spot", "Object PIECE-1", "Object PIECE-2", "Object PIECE-3", "Cancel"}));
  EXPECT_TRUE(manager->selectedIds().isEmpty()) << "the tap alone chooses none";
  Screenshots::saveAtPhoneSizes(window, "ObjectsMapView", "cluster-pieces");
  press("Object PIECE-2");
  EXPECT_EQ(manager->selectedIds(), QSet<QString>{"PIECE-2"});
  ASSERT_TRUE(callOut());
  EXPECT_EQ(callOut()->descriptionLabel()->text(), "Object PIECE-2");
  // A tap on the call-out, not on the list, is what opens the object's screen.
  QTest::mouseClick(callOut(), Qt::LeftButton);
  EXPECT_EQ(screen->opened, QStringList{"PIECE-2"});

  // PIECE-2 is still selected from single selection. The set checked after the next choice holds
  // PIECE-1 alone, so it must be gone by then.
  chooseMultipleSelection();
  tapPieces();
  press("Object PIECE-1");
  EXPECT_EQ(manager->selectedIds(), QSet<QString>{"PIECE-1"});
  EXPECT_FALSE(callOut());
  tapPieces();
  // In multiple selection the list shows its state by an icon, so choosing a marked piece takes it
  // out again.
  EXPECT_FALSE(alertButton("Object PIECE-1")->icon().isNull()) << "the chosen piece is marked";
  EXPECT_TRUE(alertButton("Object PIECE-3")->icon().isNull());
  press("Object PIECE-1");
  EXPECT_TRUE(manager->selectedIds().isEmpty()) << "chosen again, it leaves the selection";
  tapPieces();
  press("Cancel");
  EXPECT_TRUE(manager->selectedIds().isEmpty());
}

// A city's worth of the user's objects: the map gathers them into clusters that together hold every one, drawn
// apart from each other.
TEST_F(ObjectsMapCrowdTest, TwoThousandObjectsGatherInClustersThatHoldEveryOneAndCoverNoOther) {
  // A fixed seed gives the same sequence of random numbers in each run.
  QRandomGenerator random(7);
  for (int index = 0; index < 2000; ++index) {
    // The square root spreads the objects evenly over the disc: a draw of 0.25 gives 1500 m, and
    // that inner circle is a quarter of the area. Without it they would crowd round the origin.
    const QGeoCoordinate at = origin.atDistanceAndAzimuth(3000 * std::sqrt(random.generateDouble()),
                                                          360 * random.generateDouble());
    MapWorld::localObject(QStringLiteral("CITY-%1").arg(index), at);
  }
  open();
  // 6500 m across holds the whole disc of 6000 m with a margin, so no object is missed for lying
  // outside the view.
  map().setRegion(MapRegion::fromDistances(origin, 6500, 6500), false);
  // Each marker or cluster as drawn: its point and how far its picture reaches.
  std::vector<std::pair<QPointF, double>> drawn;
  size_t shown = 0;
  for (const MapItem& item : map().items()) {
    // Items that are no objects are skipped, as they would spoil both the sum and the overlap
    // check. Looking at the first member is enough to tell.
    if (!std::holds_alternative<ObjectAnnotation>(map().annotationAt(item.members.front()))) continue;
    shown += item.members.size();
    const QImage& marker = map().annotations()[size_t(item.members.front())].image;
    // A cluster's reach follows from its number of members, a single marker's from its own
    // picture.
    const double reach = item.isCluster() ? ObjectsClusterAnnotationView::radius(int(item.members.size()))
                                          : MapAnnotation::radiusOf(marker);
    drawn.emplace_back(map().convert(item.coordinate), reach);
  }
  EXPECT_EQ(shown, 2000u);
  // Fewer than 400 drawn items for 2000 objects means more than five objects to each on average.
  EXPECT_LT(drawn.size(), 400u) << "clusters, not a carpet of markers";
  int covered = 0;
  // Starting at a + 1 compares each pair once and no item with itself. Two items overlap when
  // their centres are closer than the sum of their reaches, less half a pixel for rounding:
  // reaches of 20 and 15 may stand 34.5 apart.
  for (size_t a = 0; a < drawn.size(); ++a)
    for (size_t b = a + 1; b < drawn.size(); ++b)
      covered += QLineF(drawn[a].first, drawn[b].first).length() < drawn[a].second + drawn[b].second - 0.5;
  EXPECT_EQ(covered, 0) << "no cluster covers another";
  TiledScreenshots::saveAtPhoneSizes(window, map(), "ObjectsMapView", "2000-objects");
}

}  // namespace objects_map_crowd_test
