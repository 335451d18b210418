/*
 * Checks that the square crop frame stays covered by the picture however it is zoomed or dragged.
 * The tests mostly judge this from the outside, by the size of croppedImage(): at the smallest
 * scale it must span the picture's full shorter side. The fixture shows a 400 x 200 picture in a
 * 300 x 300 view, and the last test repeats the check over other sizes.
 */
#include "platform/ui/ZoomableImageView.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace zoomable_image_view_test {

namespace {

class ZoomableImageViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.resize(300, 300);
    QImage wide(400, 200, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    view.setImage(wide);
    view.show();
  }
  void wheel(int notches) {
    QWheelEvent event(QPointF(150, 150), view.mapToGlobal(QPointF(150, 150)), {}, QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
  }

  ZoomableImageView view;
};

}  // namespace

TEST_F(ZoomableImageViewTest, ThePictureStartsCoveringTheFrameAndTheChoiceIsSquare) {
  const QRect frame = view.frameRect();
  EXPECT_EQ(frame.width(), frame.height());
  // The height is the shorter side, so fitting its 200 pixels to the frame also covers the width,
  // with some picture left over at the sides.
  EXPECT_DOUBLE_EQ(view.scale(), double(frame.height()) / 200);
  const QImage chosen = view.croppedImage();
  EXPECT_NEAR(chosen.width(), 200, 1);
  EXPECT_NEAR(chosen.height(), 200, 1);
}

TEST_F(ZoomableImageViewTest, TheWheelScalesWithinItsLimits) {
  const double least = view.scale();
  wheel(1);
  EXPECT_DOUBLE_EQ(view.scale(), least * ZoomableImageView::wheelStep);
  EXPECT_NEAR(view.croppedImage().width(), 200 / ZoomableImageView::wheelStep, 2) << "a closer look keeps less";
  // Five notches back after one forward would go below the starting scale, so this reaches the
  // lower limit; the hundred notches below reach the upper one.
  wheel(-5);
  EXPECT_DOUBLE_EQ(view.scale(), least) << "never smaller than the frame";
  wheel(100);
  EXPECT_DOUBLE_EQ(view.scale(), least * ZoomableImageView::maximumScale);
}

TEST_F(ZoomableImageViewTest, ADragNeverUncoversTheFrame) {
  // The pans add up on the same view, and each is large enough to run into an edge from wherever
  // the last one stopped.
  for (const QPoint delta : {QPoint(500, 0), QPoint(-900, 0), QPoint(0, 400), QPoint(0, -400)}) {
    view.pan(delta);
    const QImage chosen = view.croppedImage();
    EXPECT_NEAR(chosen.width(), 200, 1);
    EXPECT_NEAR(chosen.height(), 200, 1);
  }
  // Repeats the check through mouse events, as the calls above bypass the widget's own drag
  // handling.
  QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(150, 150));
  QTest::mouseMove(&view, QPoint(100, 150));
  EXPECT_NEAR(view.croppedImage().width(), 200, 1);
}

// At the smallest scale the shown side can come out a hair below the frame's (328 / 534 * 534 is not 328 in
// doubles): the picture still covers the frame, wherever it is dragged.
TEST(ZoomableImageViewSizesTest, EveryWindowAndPictureSizeKeepsThePictureOverTheFrame) {
  struct Case {
    QSize window;
    QSize picture;
  };
  const Case cases[] = {
      {{360, 640}, {534, 900}},  {{360, 640}, {900, 605}},   {{360, 640}, {1068, 1068}}, {{430, 932}, {622, 480}},
      {{430, 932}, {4000, 3000}}, {{300, 300}, {400, 200}}, {{640, 360}, {534, 534}},   {{360, 640}, {12, 20}},
  };
  for (const auto& [window, picture] : cases) {
    SCOPED_TRACE(QStringLiteral("window %1 x %2, picture %3 x %4")
                     .arg(window.width())
                     .arg(window.height())
                     .arg(picture.width())
                     .arg(picture.height())
                     .toStdString());
    ZoomableImageView view;
    view.resize(window);
    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    view.setImage(image);
    // The crop is square, so at the smallest scale it spans the shorter side: 605 for the 900 x
    // 605 picture.
    const int side = std::min(picture.width(), picture.height());
    for (const QPointF delta : {QPointF(900, 0), QPointF(-1800, 0), QPointF(0, 900), QPointF(0, -1800)}) {
      view.pan(delta);
      // The picture is already at its smallest scale, so halving must be held at that limit, right
      // after a pan has pushed it against an edge.
      view.zoom(0.5, QPointF(window.width() / 2.0, window.height() / 2.0));
      const QImage chosen = view.croppedImage();
      EXPECT_NEAR(chosen.width(), side, 1);
      EXPECT_NEAR(chosen.height(), side, 1);
    }
  }
}

}  // namespace zoomable_image_view_test
