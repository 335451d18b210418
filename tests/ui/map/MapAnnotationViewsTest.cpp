/*
 * Checks the pictures and behaviour of the map's annotation views. Cluster bubbles, dots and
 * marker pictures come from static functions, so those tests compute images directly and probe
 * sizes and single pixels. The object annotation tests need a prepared world and follow a view
 * through decoding its picture, observing a selection manager and redrawing its frame. Redrawing
 * is reported through a handler and may come later, so they wait for the result. The call-out test
 * sends mouse events and counts what reaches its delegate.
 */
#include "support/TestSupport.h"
#include "ui/map/CallOutAnnotationView.h"
#include "ui/map/CallOutAnnotationViewDelegate.h"
#include "ui/map/MapMarkerStyle.h"
#include "ui/map/MapWorld.h"
#include "ui/map/ObjectAnnotationView.h"
#include "ui/map/ObjectsClusterAnnotationView.h"
#include "ui/map/PinAnnotationView.h"
#include "ui/map/PinsClusterAnnotationView.h"
#include "ui/settings/SelectionManager.h"

#include <QTest>

#include <gtest/gtest.h>

namespace map_annotation_views_test {

namespace {

const QColor blue = MapMarkerStyle::unselectedClusterColor();
const QColor red = MapMarkerStyle::selectedColor();

class TapCounter : public CallOutAnnotationViewDelegate {
 public:
  void callOutTapped() override { ++taps; }
  int taps = 0;
};

}  // namespace

TEST(MapAnnotationViewsTest, ClusterBubblesGrowWithTheFourthRootOfTheCountUpToALimit) {
  // The radius is the base, 20 for objects and 10 for pins, times the fourth root of the count.
  // Sixteen objects give 20 * 2 = 40, and 81 would give 60 but stop at 40. For pins 81 gives
  // exactly the limit of 30, and 100 would pass it with about 31.6.
  const struct {
    const char* kind;
    int count;
    double radius;
  } cases[] = {
      {"object", 1, 20}, {"object", 2, 23.784}, {"object", 16, 40}, {"object", 81, 40},
      {"pin", 1, 10},    {"pin", 16, 20},       {"pin", 81, 30},    {"pin", 100, 30},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.count));
    const bool object = std::string(c.kind) == "object";
    const double radius =
        object ? ObjectsClusterAnnotationView::radius(c.count) : PinsClusterAnnotationView::radius(c.count);
    EXPECT_NEAR(radius, c.radius, 0.001);
    const QImage image = object ? ObjectsClusterAnnotationView::makePieImage(radius, {blue}, c.count, 2)
                                : PinsClusterAnnotationView::makeCountImage(c.count, 2);
    // Pixels are whole, so the width can miss the exact value a little: a radius of 23.784 at
    // scale 2 asks for 95.136 pixels.
    EXPECT_NEAR(image.deviceIndependentSize().width(), 2 * radius, 0.5) << "at the screen's scale";
    EXPECT_EQ(image.devicePixelRatio(), 2);
  }
}

TEST(MapAnnotationViewsTest, PieColoursTellNoneSomeOrAllSelectedOnlyInMultipleSelection) {
  auto manager = SelectionManager::create();
  const QStringList members = {"A", "B", "C"};
  // "X" is not among the members, so a selection that exists but lies outside the cluster still
  // counts as none.
  const struct {
    const char* name;
    bool withManager;
    bool multiple;
    QStringList selected;
    std::vector<QColor> colours;
  } cases[] = {
      {"no manager", false, true, {}, {blue}},
      {"single selection", true, false, {"A", "B", "C"}, {blue}},
      {"none selected", true, true, {"X"}, {blue}},
      {"some selected", true, true, {"B"}, {blue, red}},
      {"all selected", true, true, {"A", "B", "C"}, {red}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    manager->setMultiSelectionMode(c.multiple);
    // One manager serves all the cases. What an earlier case selected has to be gone, or the case
    // with "X" would still find all three members selected.
    manager->selectAll(c.selected, true);
    EXPECT_EQ(ObjectsClusterAnnotationView::colors(members, c.withManager ? manager.get() : nullptr), c.colours);
  }
}

TEST(MapAnnotationViewsTest, TheFirstPieSectorRunsClockwiseFromStraightDownOverTheLeftHalf) {
  // With a radius of 40 the centre is at (40, 40). The probes at (5, 52) and (75, 52) are 35
  // across and 12 down from it, so 37 away and inside the disc.
  const double s = 40;
  const QImage pie =
      ObjectsClusterAnnotationView::makePieImage(s, {blue, red}, 3, 1).convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(pie.pixelColor(5, int(s) + 12), blue) << "left";
  EXPECT_EQ(pie.pixelColor(int(2 * s) - 5, int(s) + 12), red) << "right";
  const QImage whole =
      ObjectsClusterAnnotationView::makePieImage(s, {red}, 3, 1).convertToFormat(QImage::Format_ARGB32);
  // A single colour fills the whole disc, including the half that was blue before.
  EXPECT_EQ(whole.pixelColor(5, int(s) + 12), red);
  // The point (2, 2) is about 54 from the centre, beyond the radius of 40.
  EXPECT_EQ(whole.pixelColor(2, 2).alpha(), 0) << "outside the disc stays transparent";
}

TEST(MapAnnotationViewsTest, ActivatorDotsAreTranslucentMagentaDiscs) {
  // This format keeps colours unmultiplied by alpha, so a pixel that is only 0.3 opaque still
  // reads as full red and blue.
  const QImage dot = PinAnnotationView::makeDotImage(10, 1).convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(dot.size(), QSize(20, 20));
  const QColor centre = dot.pixelColor(10, 10);
  // Alpha is stored in 256 steps, so 0.3 can only be met approximately.
  EXPECT_NEAR(centre.alphaF(), 0.3, 0.01);
  EXPECT_EQ(centre.red(), 255);
  EXPECT_EQ(centre.blue(), 255);
  EXPECT_EQ(centre.green(), 0);
  EXPECT_EQ(dot.pixelColor(0, 0).alpha(), 0);
}

TEST(MapAnnotationViewsTest, MarkerPicturesAre50WideAndEmptyPicturesGiveNone) {
  // The width becomes 50 and the height follows in proportion: 200 x 100 gives 50 x 25, while 40 x
  // 120 is enlarged to 50 x 150. An image without pixels gives no picture, the same as no image.
  const struct {
    const char* name;
    std::optional<QImage> avatar;
    std::optional<QSize> size;
  } cases[] = {
      {"none", std::nullopt, std::nullopt},
      {"null", QImage(), std::nullopt},
      {"no width", QImage(0, 30, QImage::Format_RGB32), std::nullopt},
      {"wide", QImage(200, 100, QImage::Format_RGB32), QSize(50, 25)},
      {"tall", QImage(40, 120, QImage::Format_RGB32), QSize(50, 150)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto picture = ObjectAnnotationView::markerPicture(c.avatar);
    ASSERT_EQ(picture.has_value(), c.size.has_value());
    if (picture) {
      EXPECT_EQ(picture->size(), *c.size);
    }
  }
}

class ObjectAnnotationViewTest : public testing::Test {
 protected:
  // The temporary home is a member and so exists before this body prepares the world.
  ObjectAnnotationViewTest() { MapWorld::prepare(); }
  TemporaryHome home;
};

TEST_F(ObjectAnnotationViewTest, TheFrameTurnsRedWhenTheObjectIsSelectedElsewhere) {
  const auto object = MapWorld::localObject("A", MapWorld::origin);
  MapWorld::giveAvatar(*object, Qt::darkGreen);
  const auto view = ObjectAnnotationView::create();
  view->configure(*ObjectAnnotation::fromObjectId("A"));
  EXPECT_EQ(view->image().size(), QSize(24, 24)) << "an empty frame while the picture is decoded";
  // The picture arrives later, so the size is polled until it replaces the empty frame.
  EXPECT_TRUE(waitUntil([&] { return view->image().size() == QSize(50, 50); }));
  EXPECT_EQ(view->borderColor(), MapMarkerStyle::backgroundColor()) << "without a selection manager";

  auto manager = SelectionManager::create();
  view->setSelectionManager(manager);
  QImage redrawn;
  // Set after the picture has arrived, so the first image noted here comes from the selection and
  // not from decoding.
  view->setImageChangedHandler([&](const QImage& image) { redrawn = image; });
  manager->select("A", true, true);
  ASSERT_TRUE(waitUntil([&] { return !redrawn.isNull(); }));
  EXPECT_EQ(view->borderColor(), red);
  // In a picture 50 wide, (0, 25) lies on the left edge and so in the frame, while (25, 25) is the
  // middle of the avatar.
  EXPECT_EQ(redrawn.pixelColor(0, 25), red);
  EXPECT_EQ(redrawn.pixelColor(25, 25).rgb(), QColor(Qt::darkGreen).rgb()) << "the picture inside the frame";

  manager->select("A", false, false);
  // Waits for the colour this time, because `redrawn` still holds the red image and would satisfy
  // the earlier condition at once.
  ASSERT_TRUE(waitUntil([&] { return view->borderColor() != red; }));
  EXPECT_EQ(redrawn.pixelColor(0, 25), MapMarkerStyle::backgroundColor());
}

TEST_F(ObjectAnnotationViewTest, AViewObservesOnlyItsLatestManagerAndLeavesItWhenItGoes) {
  MapWorld::localObject("A", MapWorld::origin);
  auto first = SelectionManager::create(), second = SelectionManager::create();
  auto view = ObjectAnnotationView::create();
  view->configure(*ObjectAnnotation::fromObjectId("A"));
  EXPECT_EQ(view->image().size(), QSize(24, 24)) << "an object without picture gets an empty frame";
  view->setSelectionManager(first);
  EXPECT_EQ(first->observers().count(view->observerId()), 1u);
  // Changing the manager has to end the first observation too, or the view would react to
  // selections that no longer concern it.
  view->setSelectionManager(second);
  EXPECT_EQ(first->observers().count(view->observerId()), 0u);
  EXPECT_EQ(second->observers().count(view->observerId()), 1u);
  // Copied because the view is gone when its id is looked up again.
  const QString id = view->observerId();
  view.reset();
  EXPECT_EQ(second->observers().count(id), 0u);
}

TEST(CallOutAnnotationViewTest, OnlyATapThatEndsOnTheCallOutReachesTheDelegate) {
  const struct {
    const char* name;
    QPoint release;
    int taps;
  } cases[] = {{"ended inside", {40, 20}, 1}, {"lifted outside", {-30, 20}, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the call-out, which is given only a plain pointer, so the delegate outlives
    // it.
    TapCounter delegate;
    CallOutAnnotationView callOut;
    callOut.setDelegate(&delegate);
    callOut.setText(QStringLiteral("Fountain"));
    callOut.show();
    QTest::mousePress(&callOut, Qt::LeftButton, {}, QPoint(40, 20));
    // Both releases go to the call-out, as Qt sends them to the widget that was pressed. The point
    // (-30, 20) lies left of its edge, so the position alone decides whether the tap counts.
    QTest::mouseRelease(&callOut, Qt::LeftButton, {}, c.release);
    EXPECT_EQ(delegate.taps, c.taps);
  }
}

}  // namespace map_annotation_views_test
