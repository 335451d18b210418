/*
 * Checks when the reset button of a filter header shows and what a click on it clears. The headers
 * follow the filter as its observers, so the tests change the filter, drain the main queue and
 * only then read the button or the count of changes.
 */
#include "ui/settings/FilterHeaderView.h"

#include "model/FilterData.h"
#include "support/TestSupport.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace filter_header_view_test {

namespace {

using FilterType = FilterData::FilterType;

class CountingObserver : public Observer {
 public:
  void objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) override { ++count; }
  int count = 0;
};

// The headers here are never put on screen, where isVisible would be false for the button whatever
// its state; isHidden tells the button's own state.
bool buttonShown(const FilterHeaderView& header) { return !header.clearButton()->isHidden(); }

}  // namespace

TEST(FilterHeaderViewTest, OnlyTheFiltersOwnCriteriaShowTheResetButton) {
  const auto master = FilterData::create();
  master->setGroupEnabled("G", false);
  const auto filter = FilterData::create(master);
  FilterHeaderView header;
  header.setSections({FilterType::groups, FilterType::contentFlags});
  header.setFilter(filter);
  EXPECT_FALSE(buttonShown(header)) << "set only in the master";

  filter->setGroupEnabled("G", true);
  drainMainQueue();
  EXPECT_TRUE(buttonShown(header));

  FilterHeaderView noKinds;
  noKinds.setFilter(filter);
  EXPECT_FALSE(buttonShown(noKinds)) << "a header without kinds resets nothing";
}

TEST(FilterHeaderViewTest, ResettingTheContentSectionClearsBothKindsWithOneChangeEach) {
  const auto filter = FilterData::create();
  filter->setGroupEnabled("G", false);
  filter->setFlagState("G", "F", FilterData::FilterState::exclude);
  FilterHeaderView content;
  content.setSections({FilterType::groups, FilterType::contentFlags});
  content.setFilter(filter);
  FilterHeaderView groups;
  groups.setSections({FilterType::groups});
  groups.setFilter(filter);
  // The filter takes observers under an id, so two headers on one filter need different ids.
  ASSERT_NE(content.observerId(), groups.observerId());
  auto observer = std::make_shared<CountingObserver>();
  filter->addObserver("test", observer);
  drainMainQueue();
  // The changes made while setting up have been delivered by the drain above; from zero, the count
  // holds only what the click causes.
  observer->count = 0;

  QTest::mouseClick(content.clearButton(), Qt::LeftButton);
  drainMainQueue();
  EXPECT_FALSE(filter->isFilterTypeSetLocally(FilterType::groups));
  EXPECT_FALSE(filter->isFilterTypeSetLocally(FilterType::contentFlags));
  // One change for the groups and one for the flags.
  EXPECT_EQ(observer->count, 2);
  EXPECT_FALSE(buttonShown(content));
  EXPECT_FALSE(buttonShown(groups)) << "both headers on the filter follow it";
}

}  // namespace filter_header_view_test
