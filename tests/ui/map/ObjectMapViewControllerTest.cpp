/*
 * Drives the editor for an object's place and radius through its map, slider, buttons and keys,
 * and checks what reaches its delegate. The ObjectMapRadiusTest cases call static functions and
 * need no window. The others share a fixture that shows a window with a navigation stack and
 * serves tiles from a loopback server. They call open first, change the pin or the radius, then
 * press Done or leave, and read the calls kept by RecordingEditorDelegate.
 */
#include "ui/map/ObjectMapViewController.h"

#include "platform/app/SharedInstance.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "platform/map/GeneratedTiles.h"
#include "platform/ui/Animations.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SegmentedControl.h"
#include "platform/ui/Window.h"
#include "support/Screenshots.h"
#include "sensing/DevicePositionManager.h"
#include "support/TestSupport.h"
#include "ui/map/Map.h"
#include "ui/map/TiledScreenshots.h"
#include "ui/map/MapViewControllerDelegate.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace object_map_view_controller_test {

namespace {

// The arguments of one applyMapLocation call, kept so that a test can check both the values and
// how often the editor handed something over.
struct Applied {
  double latitude;
  double longitude;
  double radius;
};

class RecordingEditorDelegate : public MapViewControllerDelegate {
 public:
  void applyMapLocation(double latitude, double longitude, double radius) override {
    applied.push_back({latitude, longitude, radius});
  }
  std::vector<Applied> applied;
};

class Home : public ViewController {};

class ObjectMapViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the window is shown, so that the map asks the loopback server for its tiles. The
    // server is a member and therefore already exists here.
    qputenv(MapTileSource::urlTemplateVariable, GeneratedTiles::urlTemplate(server).toUtf8());
    window.setRootViewController(navigation);
    window.resize(430, 860);
    window.show();
    editor->delegate = receiver;
  }
  // Runs while the server member is still alive, so the variable stops naming it before it goes.
  void TearDown() override { qputenv(MapTileSource::urlTemplateVariable, ""); }

  // Expects an editor that is not yet on the stack. The place and radius are filled in before the
  // push, and the map is used only after it. A fixed zoom and centre then make a point on the
  // widget stand for a known coordinate. Without a place the view is centred on 0, 0, even if the
  // pin starts elsewhere.
  void open(std::optional<QGeoCoordinate> place, std::optional<double> radius) {
    editor->_physicalPlace = place;
    editor->_radius = radius;
    navigation->pushViewController(editor, false);
    editor->map()->setZoomLevel(17);
    editor->map()->setCenter(place.value_or(QGeoCoordinate(0, 0)), false);
  }
  // Needs at least one place on the map, since front() of an empty list is undefined.
  const Map::MapLocationInfo& edited() const { return editor->map()->places().front(); }
  // Holds the press until the map takes it as a long press, as a finger does.
  void longPress(const QPoint& point) {
    // Copied rather than held by reference, because the wait below compares it with the coordinate
    // after the pin has moved.
    const QGeoCoordinate before = edited().coordinate;
    QTest::mousePress(editor->map(), Qt::LeftButton, {}, point);
    // Waiting lets events run while the button is down; releasing at once would be a mere click.
    // The point must differ from the pin's present place, or the condition is never met and the
    // wait fails.
    EXPECT_TRUE(waitUntil([&] { return edited().coordinate != before; }));
    QTest::mouseRelease(editor->map(), Qt::LeftButton, {}, point);
  }
  void pressDone() { editor->rightBarButtonItems().front().handler(); }
  // A key as the keyboard gives it: to the widget that has the focus.
  void press(Qt::Key key) {
    // Without a focused widget the key goes to the window, which is where the first Tab may have
    // to start.
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : &window, key);
  }
  // Whether the map is drawn as focused: a frame in the accent round its edge.
  bool drawnFocused() const {
    // Samples the middle of the left edge and of the bottom edge, one pixel in from the border, so
    // a frame missing on either side counts as not focused.
    const QImage shown = editor->map()->grab().toImage();
    return shown.pixelColor(1, shown.height() / 2) == GlobalColor::accentColor() &&
           shown.pixelColor(shown.width() / 2, shown.height() - 2) == GlobalColor::accentColor();
  }
  // Takes the exponent, not metres: setSlider(5) asks for 2^5 = 32 m. The slider holds whole
  // numbers, so the exponent is scaled and rounded.
  void setSlider(float exponent) {
    editor->slider()->setValue(int(std::lround(exponent * ObjectMapViewController::sliderScale)));
  }

  // Members are destroyed from the last to the first, so the window goes before the server it
  // loads tiles from, and the temporary home outlives them both.
  const Animations::Disabled noAnimations;
  TemporaryHome home;
  LoopbackHttpServer server{GeneratedTiles::serveTile};
  Window window;
  std::shared_ptr<NavigationController> navigation = NavigationController::create(std::make_shared<Home>());
  std::shared_ptr<ObjectMapViewController> editor = ObjectMapViewController::create();
  std::shared_ptr<RecordingEditorDelegate> receiver = std::make_shared<RecordingEditorDelegate>();
};

}  // namespace

TEST(ObjectMapRadiusTest, TheLabelReadsTheRadiusInItsUnitCutTowardsZero) {
  // The unit changes at 1 m and at 1000 m, and digits are dropped, not rounded: 999.9 stays 999 m
  // instead of becoming 1000 m, and 16384 m reads 16.3 km where rounding would give 16.4. A zero
  // decimal is left out, so 1024 m reads 1 km. No radius gives no text.
  const struct {
    std::optional<double> radius;
    std::optional<QString> text;
  } cases[] = {
      {std::nullopt, std::nullopt}, {0.5, "50 cm"},    {0.009, "0 cm"},     {0.0, "0 cm"},
      {1.0, "1 m"},                 {8.0, "8 m"},      {999.9, "999 m"},    {1000.0, "1 km"},
      {1024.0, "1 km"},             {1448.2, "1.4 km"}, {5000.0, "5 km"},   {16384.0, "16.3 km"},
  };
  for (const auto& c : cases) {
    // The -1 only labels the case without a radius in a failure message; the function itself gets
    // the empty optional.
    SCOPED_TRACE(c.radius.value_or(-1));
    EXPECT_EQ(ObjectMapViewController::radiusText(c.radius), c.text);
  }
}

// The slider value is the exponent: 2^0 = 1 m, 2^10 = 1024 m, and 8 m gives 3.
TEST(ObjectMapRadiusTest, TheSliderIsTheRadiusOnALog2Scale) {
  EXPECT_DOUBLE_EQ(ObjectMapViewController::radiusForSliderValue(0), 1);
  EXPECT_DOUBLE_EQ(ObjectMapViewController::radiusForSliderValue(10), 1024);
  EXPECT_FLOAT_EQ(ObjectMapViewController::sliderValueForRadius(8), 3);
  // The logarithm of 0 is minus infinity, that of -5 or NaN is NaN, and that of 1e-30 is about
  // -100. None of these may reach the slider, so each ends at its minimum. At the other end 1e9 m,
  // an exponent near 30, is held at the maximum.
  const double unusable[] = {0, -5, std::nan(""), 1e-30};
  for (const double radius : unusable)
    EXPECT_EQ(ObjectMapViewController::sliderValueForRadius(radius), ObjectMapViewController::minimumSliderValue)
        << radius;
  EXPECT_EQ(ObjectMapViewController::sliderValueForRadius(1e9), ObjectMapViewController::maximumSliderValue);
}

// The object's own place wins even when the device's location is known. With neither, the result
// is empty and the caller has to choose.
TEST(ObjectMapRadiusTest, TheEditorStartsAtThePlaceElseTheDevice) {
  const QGeoCoordinate place(48.1, 11.5), device(52.5, 13.4);
  EXPECT_EQ(ObjectMapViewController::startPlace(place, device), place);
  EXPECT_EQ(ObjectMapViewController::startPlace(std::nullopt, device), device);
  EXPECT_FALSE(ObjectMapViewController::startPlace(std::nullopt, std::nullopt));
}

TEST_F(ObjectMapViewControllerTest, OpensOnThePlaceWithItsRadius) {
  const QGeoCoordinate place(48.1372, 11.5756);
  open(place, 8);
  EXPECT_EQ(editor->map()->mapMode(), Map::MapMode::editedData);
  ASSERT_EQ(editor->map()->places().size(), 1u);
  EXPECT_EQ(edited().coordinate, place);
  EXPECT_EQ(edited().radius, 8);
  EXPECT_FALSE(edited().objectId);
  // A radius of 8 m is 2^3, hence three whole steps of the slider's scale.
  EXPECT_EQ(editor->slider()->value(), 3 * ObjectMapViewController::sliderScale);
  EXPECT_TRUE(editor->radiusLabel()->isVisible());
  EXPECT_EQ(editor->radiusLabel()->text(), "8 m");
  EXPECT_EQ(editor->mapTypeControl()->titleForSegment(0), "Map");
  EXPECT_EQ(editor->mapTypeControl()->titleForSegment(2), "Hybrid");
  ASSERT_EQ(editor->rightBarButtonItems().size(), 1u);
  EXPECT_EQ(editor->rightBarButtonItems().front().title, "Done");
  // Zoomed in only for the picture, after the checks, so that the small circle is visible.
  editor->map()->setZoomLevel(19);
  TiledScreenshots::saveAtPhoneSizes(window, *editor->map(), "ObjectMapViewController", "place");
}

// A missing radius is drawn as 1 m, which is slider value 0, but the label stays hidden so that
// the default does not read as a radius someone chose.
TEST_F(ObjectMapViewControllerTest, WithoutARadiusTheCircleIsOneMetreAndTheLabelWaitsForTheSlider) {
  open(QGeoCoordinate(48.1372, 11.5756), std::nullopt);
  EXPECT_EQ(edited().radius, 1);
  EXPECT_FALSE(editor->radiusLabel()->isVisible());
  EXPECT_EQ(editor->slider()->value(), 0);

  // Moving the slider to 10 sets 2^10 = 1024 m in the field, the edited place and the drawn circle
  // alike.
  setSlider(10);
  EXPECT_EQ(editor->_radius, 1024);
  EXPECT_EQ(edited().radius, 1024);
  EXPECT_TRUE(editor->radiusLabel()->isVisible());
  EXPECT_EQ(editor->radiusLabel()->text(), "1 km");
  ASSERT_EQ(editor->map()->circles().size(), 1u);
  EXPECT_EQ(editor->map()->circles().front().radius, 1024);
  TiledScreenshots::saveAtPhoneSizes(window, *editor->map(), "ObjectMapViewController", "large-radius");
}

TEST_F(ObjectMapViewControllerTest, DoneAfterALongPressHandsOverTheNewPlaceWithTheSameRadius) {
  open(QGeoCoordinate(48.1372, 11.5756), 30);
  const QPoint target = editor->map()->rect().center() + QPoint(60, -40);
  // Converted before the press, while the view is still the one in which the point was picked.
  const QGeoCoordinate expected = editor->map()->convert(QPointF(target));
  longPress(target);
  pressDone();
  ASSERT_EQ(receiver->applied.size(), 1u);
  EXPECT_NEAR(receiver->applied[0].latitude, expected.latitude(), 1e-6);
  EXPECT_NEAR(receiver->applied[0].longitude, expected.longitude(), 1e-6);
  EXPECT_EQ(receiver->applied[0].radius, 30);
  // Only the root screen is left, so Done has also closed the editor.
  EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ObjectMapViewControllerTest, LeavingWithoutDoneHandsNothingOver) {
  open(QGeoCoordinate(48.1372, 11.5756), 30);
  setSlider(6);
  navigation->popViewController(false);
  EXPECT_TRUE(receiver->applied.empty());
  // Both handlers are called directly after the pop, as a late event might do. They must neither
  // crash without the map nor report the slider's change.
  editor->doneButtonIsPressed();
  editor->centerPinButtonIsPressed();
  EXPECT_TRUE(receiver->applied.empty()) << "the screen has let go of its map";
}

// With neither a place nor a known device location the editor starts at 0, 0, which is no place of the user.
TEST_F(ObjectMapViewControllerTest, WithoutAnyPlaceDoneHandsOverOnlyWhereTheUserPutThePin) {
  open(std::nullopt, std::nullopt);
  EXPECT_EQ(edited().coordinate, QGeoCoordinate(0, 0));
  pressDone();
  EXPECT_TRUE(receiver->applied.empty());
  EXPECT_EQ(navigation->viewControllers().size(), 1u);

  // The first editor has been closed by Done, so the second half starts with a new one. SetUp gave
  // the delegate only to the first, so it has to be set again.
  editor = ObjectMapViewController::create();
  editor->delegate = receiver;
  open(std::nullopt, std::nullopt);
  longPress(editor->map()->rect().center() + QPoint(30, 30));
  pressDone();
  ASSERT_EQ(receiver->applied.size(), 1u);
  EXPECT_NE(receiver->applied[0].latitude, 0);
  // The radius was never set, so the 1 m shown by default is what is handed over with the pin.
  EXPECT_EQ(receiver->applied[0].radius, 1);
}

TEST_F(ObjectMapViewControllerTest, ButtonsCentreThePlaceFollowTheUserAndChooseTheMapType) {
  const QGeoCoordinate place(48.1372, 11.5756);
  open(place, 30);
  // Moves the view 500 m off the pin, so that the button has a distance to close.
  editor->map()->setCenter(place.atDistanceAndAzimuth(500, 45), false);
  QTest::mouseClick(editor->pinLocationButton(), Qt::LeftButton);
  EXPECT_LT(editor->map()->center().distanceTo(place), 0.5);
  QTest::mouseClick(editor->locationButton(), Qt::LeftButton);
  EXPECT_TRUE(editor->map()->followsUser());
  QTest::mouseClick(editor->mapTypeControl()->segment(1), Qt::LeftButton);
  EXPECT_EQ(editor->map()->mapType(), MapView::MapType::satellite);
  // The control has no segment 7; an index outside the known types must leave the map type as it
  // was.
  editor->applyMapType(7);
  EXPECT_EQ(editor->map()->mapType(), MapView::MapType::satellite);
}

// An author without a mouse: Tab reaches the map, which is drawn as focused, + and - zoom, the arrows pan and Enter
// puts the pin at the map's centre, which "done" hands over.
TEST_F(ObjectMapViewControllerTest, TheKeyboardAloneZoomsPansAndPutsThePin) {
  const QGeoCoordinate place(48.1372, 11.5756);
  open(place, 30);
  Map& map = *editor->map();
  // Qt gives keyboard focus within the active window, so without this focusWidget may be null and
  // Tab may not move.
  QApplication::setActiveWindow(&window);
  EXPECT_FALSE(drawnFocused());
  // The limit makes a map that Tab cannot reach fail at the assertion below instead of looping
  // forever.
  for (int tab = 0; tab < 12 && !map.hasFocus(); ++tab) press(Qt::Key_Tab);
  ASSERT_TRUE(map.hasFocus()) << "Tab reaches the map";
  EXPECT_TRUE(drawnFocused());

  const double zoom = map.zoomLevel();
  press(Qt::Key_Plus);
  EXPECT_DOUBLE_EQ(map.zoomLevel(), zoom + 1);
  // Two steps out after one step in end one level below the start, which shows that minus does
  // more than undo plus.
  press(Qt::Key_Minus);
  press(Qt::Key_Minus);
  EXPECT_DOUBLE_EQ(map.zoomLevel(), zoom - 1);
  EXPECT_LT(map.center().distanceTo(place), 0.01) << "zooming keeps the centre";

  const struct {
    // Degrees clockwise from north, the convention of azimuthTo.
    Qt::Key key;
    double azimuth;
  } arrows[] = {{Qt::Key_Right, 90}, {Qt::Key_Down, 180}, {Qt::Key_Left, 270}, {Qt::Key_Up, 0}};
  for (const auto& arrow : arrows) {
    SCOPED_TRACE(arrow.azimuth);
    // Read anew for each arrow, since every pan starts where the last one ended. The checks want a
    // direction within one degree and a move of more than 50 m.
    const QGeoCoordinate before = map.center();
    press(arrow.key);
    EXPECT_NEAR(before.azimuthTo(map.center()), arrow.azimuth, 1);
    EXPECT_GT(before.distanceTo(map.center()), 50);
  }
  // The four arrows lead round roughly to the start. One more step takes the centre away from the
  // original pin, so Enter has to move it for the check to pass.
  press(Qt::Key_Right);
  const QGeoCoordinate centre = map.center();
  press(Qt::Key_Return);
  EXPECT_LT(edited().coordinate.distanceTo(centre), 0.01) << "the pin stands at the centre";
  TiledScreenshots::saveAtPhoneSizes(window, map, "ObjectMapViewController", "keyboard");
  pressDone();
  ASSERT_EQ(receiver->applied.size(), 1u);
  EXPECT_LT(QGeoCoordinate(receiver->applied[0].latitude, receiver->applied[0].longitude).distanceTo(centre), 0.01);
  EXPECT_EQ(receiver->applied[0].radius, 30);
}

// The slider is moved first, so the circle that survives must have the edited 2^5 = 32 m and not
// the 30 m it was opened with.
TEST_F(ObjectMapViewControllerTest, AMemoryWarningKeepsTheRadiusCircle) {
  open(QGeoCoordinate(48.1372, 11.5756), 30);
  setSlider(5);
  editor->didReceiveMemoryWarning();
  ASSERT_EQ(editor->map()->circles().size(), 1u);
  EXPECT_EQ(editor->map()->circles().front().radius, 32);
}

TEST_F(ObjectMapViewControllerTest, WithoutAPlaceTheEditorStartsWhereTheDeviceIs) {
  QFile script(home.filePath(QStringLiteral("sensors.jsonl")));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(R"({"t": 0, "location": {"latitude": 52.52, "longitude": 13.405, "altitude": 40, )"
               R"("horizontalAccuracy": 5, "verticalAccuracy": 3}})" "\n");
  // Closed before the replay opens the file, so that the buffered line is on disk.
  script.close();
  const auto sensors = ReplayDeviceSensors::create(script.fileName());
  SharedInstance<DevicePositionManager>::replace(
      DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid));
  // Plays the fix stamped 0, and draining the queue lets the manager take it in. Both come before
  // open, because the editor picks its start when it is opened.
  sensors->deliverUntil(0);
  drainMainQueue();

  open(std::nullopt, 16);
  EXPECT_NEAR(edited().coordinate.latitude(), 52.52, 1e-9);
  EXPECT_NEAR(edited().coordinate.longitude(), 13.405, 1e-9);
  // The pin was not touched, yet Done reports it, unlike the start at 0, 0 when no location is
  // known.
  pressDone();
  ASSERT_EQ(receiver->applied.size(), 1u) << "the device's place is a real one";
  EXPECT_EQ(receiver->applied[0].radius, 16);
}

}  // namespace object_map_view_controller_test
