/*
 * Checks a switch that narrows a filter to what the signed-in user created, first in its model and
 * then in the cell around it. The model tests run tables in which each row gets a fresh filter, so
 * no row sees another's edits. The cell tests take the user from the shared settings, hand the
 * cell a filter and look at the real switch, clicking it where the edit itself is tested.
 */
#include "ui/components/FilterSwitchCell.h"
#include "ui/components/FilterSwitchModel.h"

#include "core/RecordingObserver.h"
#include "model/FilterData.h"
#include "platform/ui/Switch.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace filter_switch_cell_test {

namespace {

using Creators = std::optional<QSet<QString>>;

const QString me = QStringLiteral("0123456789abcdef0123456789abcdef");

// Passing nullopt gives a filter without a creator criterion, which is how the tables write that
// case.
std::shared_ptr<FilterData> filterWith(Creators creators) {
  auto filter = FilterData::create();
  filter->setCreatorIds(std::move(creators));
  return filter;
}

}  // namespace

TEST(FilterSwitchModelTest, TheSwitchIsOnWhenTheCreatorsIncludeTheUser) {
  struct Case {
    const char* name;
    Creators creators;
    std::optional<QString> user;
    bool on;
    bool enabled;
  };
  // The last row has the user's id in the criterion and still expects off: with nobody signed in,
  // the set alone must not decide.
  const std::vector<Case> cases{
      {"no criterion", std::nullopt, me, false, true},
      {"only me", QSet<QString>{me}, me, true, true},
      {"me among others", QSet<QString>{me, "other"}, me, true, true},
      {"others only", QSet<QString>{"other"}, me, false, true},
      {"nobody signed in", QSet<QString>{me}, std::nullopt, false, false},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const FilterSwitchModel model(filterWith(test.creators), test.user);
    EXPECT_EQ(model.isOn(), test.on);
    EXPECT_EQ(model.isEnabled(), test.enabled);
  }
  // Without a filter the model still answers, and the answer is off although a user is known.
  EXPECT_FALSE(FilterSwitchModel(nullptr, me).isOn());
}

// The switch stands for the whole creator criterion: off lifts it, the ids listed by hand included, and so
// does any change while nobody is signed in. Every change marks the filter changed.
TEST(FilterSwitchModelTest, SwitchingSetsTheUserAloneOrLiftsTheWholeCriterion) {
  struct Case {
    const char* name;
    Creators before;
    bool on;
    std::optional<QString> user;
    Creators after;
  };
  const std::vector<Case> cases{
      {"on: exactly me", QSet<QString>{"other"}, true, me, QSet<QString>{me}},
      {"on from no criterion", std::nullopt, true, me, QSet<QString>{me}},
      {"off lifts the others with me", QSet<QString>{me, "other"}, false, me, std::nullopt},
      {"off lifts only me", QSet<QString>{me}, false, me, std::nullopt},
      {"off lifts a criterion without me", QSet<QString>{"other"}, false, me, std::nullopt},
      {"off with no criterion", std::nullopt, false, me, std::nullopt},
      {"nobody signed in, off", QSet<QString>{me, "other"}, false, std::nullopt, std::nullopt},
      {"nobody signed in, on", QSet<QString>{"other"}, true, std::nullopt, std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto filter = filterWith(test.before);
    // Read after filterWith has set the starting criterion, so that a later rise can come from
    // setOn alone.
    const auto changes = filter->changeCounter();
    FilterSwitchModel(filter, test.user).setOn(test.on);
    EXPECT_EQ(filter->creatorIds(), test.after);
    // Even a switch that leaves the criterion as it was counts: "off with no criterion" goes from
    // nullopt to nullopt and must still raise the counter.
    EXPECT_GT(filter->changeCounter(), changes) << "the filter is marked changed";
  }
  // No expectation follows, because the point is that switching without a filter does nothing and
  // returns.
  FilterSwitchModel(nullptr, me).setOn(true);
}

// Each test gets a new cell, but the user id lives in the shared settings and can outlast a test,
// so each test sets it before handing over a filter.
class FilterSwitchCellTest : public ::testing::Test {
 protected:
  void signIn(std::optional<QString> user) { SettingsManager::shared()->userData()->setUserId(std::move(user)); }
  FilterSwitchCell cell;
};

TEST_F(FilterSwitchCellTest, WithNobodySignedInTheSwitchIsOffAndDisabled) {
  signIn(std::nullopt);
  cell.setFilter(filterWith(QSet<QString>{me}));
  EXPECT_FALSE(cell.filterSwitch()->isChecked());
  EXPECT_FALSE(cell.filterSwitch()->isEnabled());
  EXPECT_EQ(cell.textLabel()->text(), "Only objects I created");
}

TEST_F(FilterSwitchCellTest, ClickingTheSwitchEditsTheFilterAndTellsItsObservers) {
  signIn(me);
  const auto filter = filterWith(QSet<QString>{"other"});
  cell.setFilter(filter);
  cell.resize(360, 48);
  cell.show();
  EXPECT_FALSE(cell.filterSwitch()->isChecked());
  const auto observer = std::make_shared<RecordingObserver>();
  filter->addObserver("cell", observer);

  QTest::mouseClick(cell.filterSwitch(), Qt::LeftButton);
  EXPECT_EQ(filter->creatorIds(), (Creators{QSet<QString>{me}}));
  Screenshots::saveAtPhoneWidths(cell, "FilterSwitchCell", "on");
  filter->setCreatorIds(QSet<QString>{me, "other"});
  // The set was widened directly on the filter, so the cell is given it again. It still holds the
  // user, the switch stands on, and the next click turns it off.
  cell.setFilter(filter);
  QTest::mouseClick(cell.filterSwitch(), Qt::LeftButton);
  EXPECT_EQ(filter->creatorIds(), std::nullopt) << "off lifts the whole criterion";
  // Change notices go through the main queue, so it has to be emptied before the observer's calls
  // are read.
  drainMainQueue();
  EXPECT_FALSE(observer->calls().empty());
  EXPECT_FALSE(observer->calls().front().fromChild);
}

}  // namespace filter_switch_cell_test
