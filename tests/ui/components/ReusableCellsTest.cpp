/*
 * Checks three reusable cells through the widgets inside them: a switch whose handler has the last
 * word, a range slider that writes durations into a filter, and a tab with a badge and a tint.
 * Cells are built anew for each case, except where the steps themselves are the subject. Changes
 * to the filter reach its observer over the main queue, so the queue is drained before the
 * observer is asked.
 */
#include "ui/components/EnableCell.h"
#include "ui/components/ObjectsTabBarCell.h"
#include "ui/components/RangeSliderCell.h"

#include "core/RecordingObserver.h"
#include "model/FilterData.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/RangeSlider.h"
#include "platform/ui/Switch.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace reusable_cells_test {

TEST(EnableCellTest, TheHandlerDecidesWhatTheSwitchShows) {
  struct Case {
    const char* name;
    std::function<bool(bool)> handler;
    bool shown;
  };
  // The click turns the switch on and the handler's answer is what it then shows, so a false puts
  // it back to off. Without a handler the click simply stands.
  const std::vector<Case> cases{
      {"a handler that refuses", [](bool) { return false; }, false},
      {"a handler that agrees", [](bool on) { return on; }, true},
      {"no handler", nullptr, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EnableCell cell;
    int calls = 0;
    if (test.handler) {
      // The handler is wrapped to count its calls; a count of one shows that putting the switch
      // back does not ask the handler again.
      cell.setHandler([&calls, handler = test.handler](bool on) {
        ++calls;
        return handler(on);
      });
    }
    cell.show();
    QTest::mouseClick(cell.enableSwitch(), Qt::LeftButton);
    EXPECT_EQ(cell.enableSwitch()->isChecked(), test.shown);
    EXPECT_EQ(calls, test.handler ? 1 : 0);
  }
  EXPECT_EQ(EnableCell::identifier(), "enableCell");
}

TEST(RangeSliderCellTest, SetupPutsTheThumbsOnTheValuesOrAtTheEnds) {
  struct Case {
    std::optional<double> lower;
    std::optional<double> upper;
    double shownLower;
    double shownUpper;
  };
  // The last two arguments of setup are the upper and lower end of the scale, 200 and 0. A missing
  // value puts its thumb at that end: 150 with no upper value shows 150 to 200.
  const std::vector<Case> cases{{std::nullopt, std::nullopt, 0, 200}, {30, 90, 30, 90}, {150, std::nullopt, 150, 200}};
  for (const Case& test : cases) {
    RangeSliderCell cell;
    cell.setup(test.lower, test.upper, 200, 0);
    EXPECT_DOUBLE_EQ(cell.rangeSlider()->lowerValue(), test.shownLower);
    EXPECT_DOUBLE_EQ(cell.rangeSlider()->upperValue(), test.shownUpper);
  }
}

TEST(RangeSliderCellTest, MovingAThumbWritesBothDurationsOfTheFilter) {
  RangeSliderCell cell;
  cell.resize(360, 48);
  const auto filter = FilterData::create();
  const auto observer = std::make_shared<RecordingObserver>();
  filter->addObserver("cell", observer);
  cell.setFilter(filter);
  cell.setup(std::nullopt, 120.0, 200, 0);
  cell.show();
  RangeSlider* slider = cell.rangeSlider();
  // Taken before the drag starts, because the thumb's rectangle moves along with its value.
  const QPoint upperThumb = slider->upperThumbRect().center();
  QTest::mousePress(slider, Qt::LeftButton, {}, upperThumb);
  QTest::mouseMove(slider, upperThumb - QPoint(20, 0));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, upperThumb - QPoint(20, 0));
  ASSERT_TRUE(filter->minRecordingDuration().has_value());
  ASSERT_TRUE(filter->maxRecordingDuration().has_value());
  // Only the upper thumb was dragged, yet the lower duration is written too, with the 0 where its
  // thumb stands.
  EXPECT_DOUBLE_EQ(*filter->minRecordingDuration(), 0);
  EXPECT_LT(*filter->maxRecordingDuration(), 120);
  EXPECT_DOUBLE_EQ(*filter->maxRecordingDuration(), slider->upperValue());
  drainMainQueue();
  EXPECT_FALSE(observer->calls().empty());
  // The labels are set by hand, so the picture does not depend on how far the drag went.
  cell.minLabel()->setText("0:00");
  cell.maxLabel()->setText("1:50");
  Screenshots::saveAtPhoneWidths(cell, "RangeSliderCell", "upperMoved");
}

TEST(RangeSliderCellTest, AnUpperThumbAtTheEndLeavesNoUpperLimitAndTheLabelsFollowEachStep) {
  RangeSliderCell cell;
  cell.resize(360, 48);
  const auto filter = FilterData::create();
  const auto observer = std::make_shared<RecordingObserver>();
  filter->addObserver("cell", observer);
  cell.setFilter(filter);
  cell.setup(std::nullopt, std::nullopt, 200, 0);
  cell.show();
  RangeSlider* slider = cell.rangeSlider();
  struct Case {
    const char* name;
    double upper;
    std::optional<double> longest;
    const char* maxLabel;
  };
  // Standing at the end means no limit, so 200 is stored as nullopt while the label still reads
  // 3:20. Just below it, 199.5 is kept exactly, but its label drops the half second: 199 seconds
  // are 3:19.
  const std::vector<Case> cases{{"below the end", 110, 110.0, "1:50"},
                                {"back at the end", 200, std::nullopt, "3:20"},
                                {"just below the end", 199.5, 199.5, "3:19"}};
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // The steps share one observer, so the count is compared with the one before the step. Both
    // durations are written, but only one notification may come.
    const size_t before = observer->calls().size();
    slider->setUpperValue(test.upper);
    emit slider->valueChanged();  // as a drag reports each step
    drainMainQueue();
    EXPECT_EQ(filter->maxRecordingDuration(), test.longest);
    EXPECT_EQ(filter->minRecordingDuration(), 0.0);
    EXPECT_EQ(cell.maxLabel()->text(), test.maxLabel);
    EXPECT_EQ(cell.minLabel()->text(), "0:00");
    EXPECT_EQ(observer->calls().size(), before + 1) << "one notification a step";
  }
}

TEST(RangeSliderCellTest, TheSliderIsRefreshedAfterTheFirstLayoutOnly) {
  RangeSliderCell cell;
  // Three sizes in a row, then the show: the update count must still be one.
  for (const int width : {300, 320, 360}) cell.resize(width, 48);
  cell.show();
  EXPECT_TRUE(cell.areSubviewsUpdated());
  EXPECT_EQ(cell.rangeSlider()->updateCount(), 1);
}

TEST(RangeSliderCellTest, WithoutAFilterAMoveChangesNothingElse) {
  RangeSliderCell cell;
  cell.resize(360, 48);
  cell.setup(std::nullopt, std::nullopt, 200, 0);
  cell.show();
  RangeSlider* slider = cell.rangeSlider();
  // Three quarters along a scale of 0 to 200 is about 150, which is 50 from the upper thumb and
  // 150 from the lower one.
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 3 / 4, slider->height() / 2));
  EXPECT_LT(slider->upperValue(), 200) << "the nearer thumb, the upper one, moved";
  EXPECT_DOUBLE_EQ(slider->lowerValue(), 0);
}

TEST(ObjectsTabBarCellTest, TheBadgeShowsCountsFromOne) {
  struct Case {
    std::optional<int> number;
    const char* text;
    bool shown;
  };
  // No number and zero look the same: the label holds 0 and the badge is hidden.
  const std::vector<Case> cases{{std::nullopt, "0", false}, {0, "0", false}, {1, "1", true}, {12, "12", true}};
  for (const Case& test : cases) {
    ObjectsTabBarCell cell;
    cell.show();
    cell.setBadgeNumber(test.number);
    cell.updateBadge();
    EXPECT_EQ(cell.badgeLabel()->text(), test.text);
    EXPECT_EQ(cell.badgeView()->isVisible(), test.shown);
  }
}

TEST(ObjectsTabBarCellTest, ATabShowsItsIconAndTitleAndTakesTheTintWhenSelected) {
  // Indexes outside the three tabs give nullopt, on both sides: 3 is one past the last and -1 is
  // below the first.
  EXPECT_EQ(ObjectsTabBarCell::tabBarType(1), ObjectsTabBarCell::TabBarType::map);
  EXPECT_EQ(ObjectsTabBarCell::tabBarType(3), std::nullopt);
  EXPECT_EQ(ObjectsTabBarCell::tabBarType(-1), std::nullopt);

  ObjectsTabBarCell cell;
  cell.setType(ObjectsTabBarCell::TabBarType::map);
  cell.configure();
  EXPECT_EQ(cell.title()->text(), "Map");
  EXPECT_EQ(cell.accessibleName(), "Map");
  EXPECT_FALSE(cell.icon()->pixmap().isNull());
  EXPECT_EQ(cell.title()->palette().color(QPalette::WindowText), GlobalColor::darkGrayColor());
  // The tint is set while the tab is not selected and shows once it is; deselecting has to bring
  // back the gray.
  cell.setTintColor(QColor(0, 122, 255));
  cell.setSelected(true);
  EXPECT_EQ(cell.title()->palette().color(QPalette::WindowText), QColor(0, 122, 255));
  cell.setSelected(false);
  EXPECT_EQ(cell.title()->palette().color(QPalette::WindowText), GlobalColor::darkGrayColor());
}

}  // namespace reusable_cells_test
