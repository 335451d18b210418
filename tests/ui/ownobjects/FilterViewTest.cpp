/*
 * Exercises a FilterView built on a host controller and a shared filter: which sections its table
 * shows, how filter changes travel through it to its delegate, and how its rows react to the date
 * picker and the on-screen keyboard. The fixture makes the host, filter and screen, but the screen
 * hears nothing until a test assigns it as the view's delegate. Tests that change the filter call
 * drainMainQueue() before they read the outcome, because the notices are delivered through the
 * main queue.
 */
#include "ui/ownobjects/FilterView.h"

#include "platform/ui/DatePicker.h"
#include "platform/ui/ViewController.h"
#include "support/OnScreenKeyboard.h"
#include "support/TestSupport.h"
#include "support/UserGestures.h"
#include "ui/ownobjects/FilterViewDelegate.h"
#include "ui/ownobjects/WorldDataViewModel.h"
#include "ui/settings/GeneralFilterDataSource.h"
#include "ui/settings/FilterDateCell.h"
#include "ui/settings/GeneralFilterTableView.h"

#include <QApplication>
#include <QInputMethod>
#include <QLabel>
#include <QLocale>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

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
  // Declared first, so it is built before the filter and the other members and destroyed after
  // them.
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
    // The inner scope ends the view's life while log, filter and screen live on, so the checks
    // below can see what its destructor did.
    FilterView view(host, filter);
    filter->setSearchText(QStringLiteral("fountain"));
    drainMainQueue();
    EXPECT_EQ(screen->changes, 0) << "without a delegate only the table follows";

    view.delegate = screen;
    filter->notifyObservers(true, true);
    drainMainQueue();
    EXPECT_EQ(screen->changes, 1) << "a change from a child counts as well";
    // Proves that the observer was registered, so its absence after the scope means that the view
    // removed it.
    ASSERT_TRUE(filter->observers().count(FilterView::observerId));
  }
  EXPECT_TRUE(log.contains("*** Deinit FilterView ***"));
  EXPECT_FALSE(filter->observers().count(FilterView::observerId)) << "a view that went watches no more";
  filter->setSearchText(std::nullopt);
  drainMainQueue();
  EXPECT_EQ(screen->changes, 1);
}

// A date row opens a picker on its bound, now while it has none; Cancel leaves the bound, Done sets it and the
// row shows it with its time of day.
TEST_F(FilterViewTest, ADateRowPicksItsBoundWithDoneAndLeavesItWithCancel) {
  FilterView view(host, filter);
  view.resize(360, 640);
  view.show();
  const auto& sections = view.tableDataSource()->displayedSections();
  // The section is looked up by type, so the test doesn't depend on its position; with the six
  // sections of the first test it is 4. Row 0 holds the lower bound.
  const int dates = static_cast<int>(std::find(sections.begin(), sections.end(), FilterType::accessingTime) - sections.begin());
  const IndexPath from{dates, 0};
  const auto dateCell = [&] { return dynamic_cast<FilterDateCell*>(view.table()->cellForRow(from)); };
  const QDate picked(2026, 3, 1);
  struct Step {
    const char* name;
    bool done;
    QDate opensOn;
    std::optional<QDate> bound;
  };
  // The steps share one filter and build on each other: Cancel leaves no bound, so the second step
  // opens on today again, and its Done makes the third open on 1 March 2026.
  const std::vector<Step> steps{{"cancelled", false, QDate::currentDate(), std::nullopt},
                                {"done", true, QDate::currentDate(), picked},
                                {"done again without a change", true, picked, picked}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    UserGestures::tapRow(*view.table(), from);
    FilterDateCell* cell = dateCell();
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(cell->isPickerOpen());
    EXPECT_EQ(cell->picker()->date(), step.opensOn);
    // Also set in the cancelled step, to show that Cancel drops a date that was really changed.
    cell->picker()->setDate(picked);
    const QString time = cell->picker()->time().toString(QStringLiteral("HH:mm"));
    step.done ? cell->doneButtonIsPressed() : cell->cancelButtonIsPressed();
    drainMainQueue();
    // The picker works in local time, so the bound is converted before its date is taken: 00:30 on
    // 1 March at UTC+1 is still 28 February in UTC.
    const auto bound = filter->minAccessingTime();
    EXPECT_EQ(bound ? std::optional(bound->toLocalTime().date()) : std::nullopt, step.bound);
    cell = dateCell();
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->isPickerOpen());
    EXPECT_EQ(cell->detailTextLabel()->text(),
              step.bound ? QLocale().toString(*step.bound, QStringLiteral("d MMM yyyy, ")) + time : QStringLiteral("Any"));
  }
}

TEST_F(FilterViewTest, TheKeyboardLeavesTheRowsReachable) {
  FilterView view(host, filter);
  view.resize(360, 640);
  view.show();
  GeneralFilterTableView& table = *view.table();
  QApplication::setActiveWindow(&view);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  QInputMethod& inputMethod = *QGuiApplication::inputMethod();
  EXPECT_EQ(table.bottomInset(), 0) << "no keyboard, no inset";
  const KeyboardOfHeight keyboard(260);
  inputMethod.show();
  EXPECT_EQ(table.bottomInset(), 260);
  // The inset adds to the scroll range, clamped at zero: content of 700 in a viewport of 640 gives
  // 700 + 260 - 640 = 320, while content of 300 would give -80 and so 0.
  EXPECT_EQ(table.verticalScrollBar()->maximum(), std::max(0, table.contentHeight() + 260 - table.viewport()->height()))
      << "the last rows scroll above the keyboard";
  inputMethod.hide();
  EXPECT_EQ(table.bottomInset(), 0);
}

}  // namespace filter_view_test
