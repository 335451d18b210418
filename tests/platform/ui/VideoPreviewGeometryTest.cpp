#include "platform/ui/VideoPreviewGeometry.h"

#include <gtest/gtest.h>

namespace video_preview_geometry_test {

namespace {

struct GeometryCase {
  const char* name;
  QSizeF frame;
  QSizeF view;
  QPointF framePoint;
  QPointF expectedViewPoint;
  QRectF expectedImageRect;
};

// A 1080x1920 frame filling a 360x640 view exactly, a wider view cutting off the top and bottom, and a
// narrower one cutting off the sides.
const std::vector<GeometryCase> geometryCases{
    {"same aspect, the centre", {1080, 1920}, {360, 640}, {540, 960}, {180, 320}, {0, 0, 360, 640}},
    {"same aspect, a corner", {1080, 1920}, {360, 640}, {1080, 0}, {360, 0}, {0, 0, 360, 640}},
    {"wider view cuts top and bottom", {1080, 1920}, {430, 640}, {0, 960}, {0, 320},
     {0, -62.222222, 430, 764.444444}},
    {"narrower view cuts the sides", {1080, 1920}, {300, 640}, {1080, 1920}, {330, 640}, {-30, 0, 360, 640}},
    {"an empty frame places everything at the origin", {0, 0}, {360, 640}, {10, 10}, {0, 0}, {}},
};

class VideoPreviewGeometryTable : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(VideoPreviewGeometryTable, FillsTheViewAndMapsFramePoints) {
  const auto& test = GetParam();
  SCOPED_TRACE(test.name);
  const VideoPreviewGeometry geometry(test.frame, test.view);
  const auto rect = geometry.imageRect();
  EXPECT_NEAR(rect.left(), test.expectedImageRect.left(), 1e-4);
  EXPECT_NEAR(rect.top(), test.expectedImageRect.top(), 1e-4);
  EXPECT_NEAR(rect.width(), test.expectedImageRect.width(), 1e-4);
  EXPECT_NEAR(rect.height(), test.expectedImageRect.height(), 1e-4);
  const auto point = geometry.pointForFramePoint(test.framePoint);
  EXPECT_NEAR(point.x(), test.expectedViewPoint.x(), 1e-4);
  EXPECT_NEAR(point.y(), test.expectedViewPoint.y(), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(Table, VideoPreviewGeometryTable, ::testing::ValuesIn(geometryCases));

TEST(VideoPreviewGeometryDevicePoints, RunAcrossTheSensorLyingOnItsSide) {
  const VideoPreviewGeometry geometry({1080, 1920}, {360, 640});
  // The sensor's top left is the portrait picture's top right; its x runs down the picture.
  EXPECT_EQ(geometry.pointForCaptureDevicePointOfInterest({0, 0}), QPointF(360, 0));
  EXPECT_EQ(geometry.pointForCaptureDevicePointOfInterest({1, 0}), QPointF(360, 640));
  EXPECT_EQ(geometry.pointForCaptureDevicePointOfInterest({0, 1}), QPointF(0, 0));
}

}  // namespace

}  // namespace video_preview_geometry_test
