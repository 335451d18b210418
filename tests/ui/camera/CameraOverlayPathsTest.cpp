/*
 * Checks how visible objects, given in frame pixels, become circles in view points, and which of
 * three paths each circle goes into. CameraOverlayPaths::make takes the objects, the frame size, a
 * VideoPreviewGeometry for the same frame and view, the view width and the selected and played
 * ids. The table covers the choice of path, the other tests the placement and a missing frame
 * size.
 */
#include "ui/camera/CameraOverlayPaths.h"

#include "platform/ui/VideoPreviewGeometry.h"
#include "sensing/VisibleObjectData.h"

#include <gtest/gtest.h>

namespace camera_overlay_paths_test {

namespace {

std::shared_ptr<VisibleObjectData> visibleAt(QPointF position, double size) {
  return VisibleObjectData::create({}, position, size, 0, VisibleObjectData::ObjectType::physicalObject, "ACT");
}

struct LayerCase {
  const char* name;
  std::optional<QString> selected;
  std::optional<QString> played;
  // Which path holds the circle of "OBJ": "objects", "selected" or "played".
  const char* expected;
};

const std::vector<LayerCase> layerCases{
    {"neither selected nor played", std::nullopt, std::nullopt, "objects"},
    {"another object selected and played", "OTHER", "OTHER", "objects"},
    {"selected", "OBJ", std::nullopt, "selected"},
    {"selected and played is drawn once, as played", "OBJ", "OBJ", "played"},
    {"played while another is selected", "OTHER", "OBJ", "played"},
};

class CameraOverlayLayers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(CameraOverlayLayers, DrawEachObjectInOneColour) {
  const auto& test = GetParam();
  SCOPED_TRACE(test.name);
  const QSizeF frame(1080, 1920);
  const VideoPreviewGeometry geometry(frame, {360, 640});
  const auto paths = CameraOverlayPaths::make({{"OBJ", visibleAt({540, 960}, 100)}}, frame, geometry, 360,
                                              test.selected, test.played);
  const std::map<QString, const QPainterPath*> byName{
      {"objects", &paths.objects}, {"selected", &paths.selected}, {"played", &paths.played}};
  // Looks at all three paths, not just the expected one, so a circle drawn a second time in
  // another colour fails as well.
  for (const auto& [name, path] : byName) EXPECT_EQ(path->isEmpty(), name != test.expected) << name.toStdString();
  // A radius of 0.6 times the size, scaled from 1080 frame pixels to 360 view points, around the view's centre.
  const auto bounds = byName.at(test.expected)->boundingRect();
  // Frame and view have the same proportions, so the scale is 360 / 1080, one third: (540, 960)
  // becomes (180, 320) and the radius 60 becomes 20.
  EXPECT_NEAR(bounds.center().x(), 180, 1e-6);
  EXPECT_NEAR(bounds.center().y(), 320, 1e-6);
  EXPECT_NEAR(bounds.width(), 2 * 20, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, CameraOverlayLayers, ::testing::ValuesIn(layerCases));

TEST(CameraOverlayPlacement, FollowsTheAspectFilledPictureAndStartsAtTheTop) {
  const QSizeF frame(1080, 1920);
  // A wider view: the picture is scaled to 430 points across and its top and bottom cut off.
  const VideoPreviewGeometry geometry(frame, {430, 640});
  // The scaled picture is about 764 points high in a view of 640, so about 62 are lost at the top
  // and at the bottom. A lies on the left edge at half height, which stays at 320; B lies on the
  // right edge.
  const auto paths =
      CameraOverlayPaths::make({{"A", visibleAt({0, 960}, 50)}, {"B", visibleAt({1080, 480}, 50)}}, frame, geometry,
                               430, std::nullopt, std::nullopt);
  ASSERT_FALSE(paths.objects.isEmpty());
  const auto radius = 50 * 0.6 * 430 / 1080;
  EXPECT_NEAR(paths.objects.elementAt(0).x, 0, 1e-6);
  // The first element is the point where the circle of A starts: its top, about 11.9 points above
  // the centre. This relies on A being drawn before B.
  EXPECT_NEAR(paths.objects.elementAt(0).y, 320 - radius, 1e-6);
  EXPECT_TRUE(paths.objects.contains(QPointF(430 - 1, geometry.pointForFramePoint({1080, 480}).y())));
}

TEST(CameraOverlayPlacement, NothingIsDrawnWithoutAFrameSize) {
  // A default QSizeF is invalid, with both sides at -1, so no scale can be formed from it. The
  // view size and the object are ordinary, which leaves the frame size as the reason for the empty
  // path.
  const VideoPreviewGeometry geometry({}, {360, 640});
  const auto paths =
      CameraOverlayPaths::make({{"A", visibleAt({10, 10}, 50)}}, {}, geometry, 360, std::nullopt, std::nullopt);
  EXPECT_TRUE(paths.objects.isEmpty());
}

}  // namespace

}  // namespace camera_overlay_paths_test
