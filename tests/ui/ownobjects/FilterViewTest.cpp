#include "ui/ownobjects/FilterView.h"

#include "platform/ui/ViewController.h"
#include "support/TestSupport.h"
#include "ui/ownobjects/FilterViewDelegate.h"
#include "ui/ownobjects/WorldDataViewModel.h"
#include "ui/settings/GeneralFilterDataSource.h"
#include "ui/settings/GeneralFilterTableView.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace filter_view_test {

namespace {

using FilterType = FilterData::FilterType;

class RecordingScreen : public FilterViewDelegate {
 public:
  void filterChanged() override { ++changes; }
  int changes = 0;
};

class FilterViewTest : public testing::Test {
 protected:
  TemporaryHome home;
  std::shared_ptr<ViewController> host = std::make_shared<ViewController>();
  std::shared_ptr<FilterData> filter = WorldDataViewModel::TableFilter::create();
  std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
};

}  // namespace

TEST_F(FilterViewTest, TheTableShowsTheCriteriaOfOwnObjectsInTheirOrder) {
  FilterView view(host, filter);
  EXPECT_EQ(view.tableDataSource()->displayedSections(),
            (std::vector<FilterType>{FilterType::location, FilterType::parentObject, FilterType::groups,
                                     FilterType::objectClass, FilterType::accessingTime, FilterType::creators}));
  EXPECT_EQ(view.table()->numberOfSections(), 6);

  FilterView empty(host, nullptr);
  EXPECT_EQ(empty.table()->numberOfSections(), 0) << "without a filter the table is empty";
}

TEST_F(FilterViewTest, EveryChangeOfTheFilterReachesTheScreen) {
  LogCapture log;
  {
    FilterView view(host, filter);
    filter->setSearchText(QStringLiteral("fountain"));
    drainMainQueue();
    EXPECT_EQ(screen->changes, 0) << "without a delegate only the table follows";

    view.delegate = screen;
    filter->notifyObservers(true, true);
    drainMainQueue();
    EXPECT_EQ(screen->changes, 1) << "a change from a child counts as well";
    ASSERT_TRUE(filter->observers().count(FilterView::observerId));
  }
  EXPECT_TRUE(log.contains("*** Deinit FilterView ***"));
  EXPECT_FALSE(filter->observers().count(FilterView::observerId)) << "a view that went watches no more";
  filter->setSearchText(std::nullopt);
  drainMainQueue();
  EXPECT_EQ(screen->changes, 1);
}

TEST_F(FilterViewTest, TheKeyboardLeavesTheRowsReachable) {
  FilterView view(host, filter);
  view.resize(360, 640);
  view.show();
  GeneralFilterTableView& table = *view.table();
  table.setKeyboardFrame({});
  EXPECT_EQ(table.bottomInset(), 0) << "no keyboard, no inset";
  table.setKeyboardFrame(QRectF(0, 380, 360, 260));
  EXPECT_EQ(table.bottomInset(), 260);
  EXPECT_EQ(table.verticalScrollBar()->maximum(), std::max(0, table.contentHeight() + 260 - table.viewport()->height()))
      << "the last rows scroll above the keyboard";
  table.setKeyboardFrame({});
  EXPECT_EQ(table.bottomInset(), 0);
}

}  // namespace filter_view_test
