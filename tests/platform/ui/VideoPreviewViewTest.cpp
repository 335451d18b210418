/*
 * Renders the preview widget to an image and reads single pixels to check how the frame, the
 * shapes over it and the empty background are drawn. Zooming is checked from the input side: wheel
 * and native gesture events are sent straight to the widget, and signal spies record the zoomBegan
 * and zoomScaled signals that answer them.
 */
#include "platform/ui/VideoPreviewView.h"

#include "support/Screenshots.h"

#include <QApplication>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace video_preview_view_test {

namespace {

// A portrait frame whose left half is red and right half blue, with a white band across its middle.
QImage portraitFrame() {
  QImage frame(540, 960, QImage::Format_RGB32);
  frame.fill(Qt::red);
  QPainter painter(&frame);
  painter.fillRect(270, 0, 270, 960, Qt::blue);
  painter.fillRect(0, 470, 540, 20, Qt::white);
  return frame;
}

// Each call renders the whole widget afresh, so it sees the state left by the latest setter
// without waiting for a paint event.
QColor pixel(QWidget& view, QPoint point) { return view.grab().toImage().pixelColor(point); }

TEST(VideoPreviewView, ShowsTheFrameAspectFilledUnderItsShapes) {
  VideoPreviewView view;
  view.resize(430, 640);
  view.setFrame(portraitFrame());
  QPainterPath circle;
  circle.addEllipse(QPointF(215, 320), 60, 60);
  view.setShapeLayers({{circle, Qt::green, 5, 1, false}});

  // 430 points across: the picture is scaled by 430/540 and its top and bottom are cut off, so the
  // band stays in the middle and each half keeps its colour to the edge.
  EXPECT_EQ(pixel(view, {5, 100}), QColor(Qt::red));
  EXPECT_EQ(pixel(view, {425, 100}), QColor(Qt::blue));
  EXPECT_EQ(pixel(view, {100, 320}), QColor(Qt::white));
  // 60 to the right of the centre at 215 is on the circle's outline, and also inside the white
  // band, so green here proves the shape lies over the picture.
  EXPECT_EQ(pixel(view, {275, 320}), QColor(Qt::green));
  EXPECT_EQ(view.previewGeometry().pointForFramePoint({270, 480}), QPointF(215, 320));

  view.setShapeLayerHidden(0, true);
  EXPECT_EQ(pixel(view, {275, 320}), QColor(Qt::white));
  view.setShapeLayerHidden(0, false);
  Screenshots::saveAtPhoneSizes(view, "VideoPreview", "circle");
}

TEST(VideoPreviewView, WithoutAFrameShowsBlack) {
  VideoPreviewView view;
  view.resize(360, 640);
  EXPECT_EQ(pixel(view, {180, 320}), QColor(Qt::black));
}

TEST(VideoPreviewView, EachWheelTurnIsAZoomOfItsOwn) {
  VideoPreviewView view;
  view.resize(360, 640);
  QSignalSpy began(&view, &VideoPreviewView::zoomBegan);
  QSignalSpy scaled(&view, &VideoPreviewView::zoomScaled);
  for (int notches : {2, -1}) {
    // One notch is 120 units of angle delta. Two notches give 1.1 * 1.1 = 1.21 in a single signal,
    // and one notch back gives 1 / 1.1.
    QWheelEvent event(QPointF(180, 320), view.mapToGlobal(QPointF(180, 320)), {}, QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &event);
  }
  EXPECT_EQ(began.size(), 2);
  ASSERT_EQ(scaled.size(), 2);
  EXPECT_NEAR(scaled[0][0].toDouble(), 1.21, 1e-9);
  EXPECT_NEAR(scaled[1][0].toDouble(), 1 / 1.1, 1e-9);
}

TEST(VideoPreviewView, APinchReportsItsScaleSinceItBegan) {
  VideoPreviewView view;
  view.resize(360, 640);
  QSignalSpy began(&view, &VideoPreviewView::zoomBegan);
  QSignalSpy scaled(&view, &VideoPreviewView::zoomScaled);
  const auto send = [&](Qt::NativeGestureType type, double value) {
    QNativeGestureEvent event(type, QPointingDevice::primaryPointingDevice(), 2, QPointF(180, 320),
                              QPointF(180, 320), view.mapToGlobal(QPointF(180, 320)), value, QPointF());
    QApplication::sendEvent(&view, &event);
  };
  send(Qt::BeginNativeGesture, 0);
  send(Qt::ZoomNativeGesture, 0.5);
  // Gesture values are increments on the scale so far, and they multiply: 1 + 0.5 = 1.5, then 1.5
  // * (1 + 1.0) = 3.0.
  send(Qt::ZoomNativeGesture, 1.0);
  send(Qt::EndNativeGesture, 0);
  EXPECT_EQ(began.size(), 1);
  ASSERT_EQ(scaled.size(), 2);
  EXPECT_DOUBLE_EQ(scaled[0][0].toDouble(), 1.5);
  EXPECT_DOUBLE_EQ(scaled[1][0].toDouble(), 3.0);
}

}  // namespace

}  // namespace video_preview_view_test
