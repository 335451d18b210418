/*
 * Checks that a two-thumb slider keeps its lower and upper values in the range and in order, first
 * through its setters and then through simulated mouse drags whose signals are counted.
 */
#include "platform/ui/RangeSlider.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace range_slider_test {

TEST(RangeSliderTest, TheThumbsStayInTheRangeAndNeverCross) {
  RangeSlider slider;
  slider.setMinimumValue(0);
  slider.setMaximumValue(200);
  slider.setUpperValue(150);
  // The thumbs block each other instead of pushing: 180 stops at the upper value 150, and 100 then
  // stops at the lower value 150.
  slider.setLowerValue(180);
  EXPECT_DOUBLE_EQ(slider.lowerValue(), 150);
  slider.setUpperValue(100);
  EXPECT_DOUBLE_EQ(slider.upperValue(), 150);
  slider.setUpperValue(500);
  EXPECT_DOUBLE_EQ(slider.upperValue(), 200);
  slider.setLowerValue(-5);
  EXPECT_DOUBLE_EQ(slider.lowerValue(), 0);
}

TEST(RangeSliderTest, DraggingTheNearerThumbReportsEveryStep) {
  RangeSlider slider;
  slider.resize(228, 32);
  slider.setMaximumValue(200);
  slider.setUpperValue(200);
  slider.show();
  QSignalSpy changes(&slider, &RangeSlider::valueChanged);
  QSignalSpy ends(&slider, &RangeSlider::dragEnded);
  const QPoint lower(RangeSlider::thumbSize / 2, 16);  // the lower thumb's centre at value 0
  QTest::mousePress(&slider, Qt::LeftButton, {}, lower);
  QTest::mouseMove(&slider, lower + QPoint(50, 0));
  QTest::mouseMove(&slider, lower + QPoint(100, 0));
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, lower + QPoint(100, 0));
  // One pixel of drag is worth one unit here, so 100 pixels give 100.
  EXPECT_DOUBLE_EQ(slider.lowerValue(), 100);
  EXPECT_DOUBLE_EQ(slider.upperValue(), 200);
  EXPECT_EQ(changes.count(), 3);
  EXPECT_EQ(ends.count(), 1);
}

}  // namespace range_slider_test
