/*
 * Checks that an animation of a widget property reports its end exactly once, whether it is
 * switched off, runs through or loses its target. Each completion appends its flag to a vector, so
 * the vector shows both how often it ran and with what result.
 */
#include "platform/ui/Animations.h"

#include "support/TestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace animations_test {

TEST(AnimationsTest, SwitchedOffTheValueLandsAtOnceAndTheCompletionRunsBeforeTheCallReturns) {
  // The guard needs a name: an unnamed temporary would be destroyed at the end of this statement,
  // before the calls below.
  const Animations::Disabled off;
  QWidget widget;
  std::vector<bool> ends;
  Animations::animate(&widget, "maximumWidth", 50, 500, QEasingCurve::Linear,
                      [&ends](bool finished) { ends.push_back(finished); });
  EXPECT_EQ(widget.maximumWidth(), 50);
  EXPECT_EQ(ends, std::vector<bool>{true});
  bool ran = false;
  Animations::after(500, &widget, [&ran] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(AnimationsTest, SwitchedOnTheCompletionRunsOnceWhenTheAnimationEnds) {
  ASSERT_TRUE(Animations::areEnabled());
  QWidget widget;
  std::vector<bool> ends;
  Animations::animate(&widget, "maximumWidth", 25, 30, QEasingCurve::Linear,
                      [&ends](bool finished) { ends.push_back(finished); });
  EXPECT_TRUE(ends.empty());
  ASSERT_TRUE(waitUntil([&ends] { return !ends.empty(); }));
  // Runs whatever is still queued, so that a second completion would show up as a second entry.
  drainMainQueue();
  EXPECT_EQ(ends, std::vector<bool>{true});
  EXPECT_EQ(widget.maximumWidth(), 25);
}

TEST(AnimationsTest, ATargetDestroyedMidwayStillEndsTheAnimationOnce) {
  auto* widget = new QWidget;
  std::vector<bool> ends;
  Animations::animate(widget, "maximumWidth", 0, 10000, QEasingCurve::Linear,
                      [&ends](bool finished) { ends.push_back(finished); });
  delete widget;
  // The completion has run by the time delete returns, with false for unfinished. A null target
  // reports false before its call returns too.
  EXPECT_EQ(ends, std::vector<bool>{false});
  Animations::animate(nullptr, "maximumWidth", 0, 10, QEasingCurve::Linear,
                      [&ends](bool finished) { ends.push_back(finished); });
  EXPECT_EQ(ends, (std::vector<bool>{false, false}));
}

}  // namespace animations_test
