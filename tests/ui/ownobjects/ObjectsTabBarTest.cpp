/*
 * Checks the tab bar through its collection view: the layout of the tabs, the badge with the
 * number of criteria and the selection. The constructor shows the bar and loads its cells, which
 * the tests need before they can click or look at one. Clicks go through the viewport to the bar,
 * which tells the recording screen the tab's index.
 */
#include "ui/ownobjects/ObjectsTabBar.h"

#include "platform/ui/CollectionView.h"
#include "support/TestSupport.h"
#include "ui/ownobjects/ObjectsTabBarDelegate.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace objects_tab_bar_test {

namespace {

class RecordingScreen : public ObjectsTabBarDelegate {
 public:
  void tabSelected(int index) override { tapped << index; }
  QList<int> tapped;
};

class ObjectsTabBarTest : public testing::Test {
 protected:
  ObjectsTabBarTest() {
    bar.delegate = screen;
    bar.resize(360, ObjectsTabBar::barHeight);
    bar.show();
    bar.collectionView()->reloadData();
  }
  ObjectsTabBarCell* cell(int item) const {
    return static_cast<ObjectsTabBarCell*>(bar.collectionView()->cellForItem({0, item}));
  }
  void tap(int item) {
    // A real mouse click in the middle of the tab, in viewport coordinates, so hit testing is
    // covered as well.
    QTest::mouseClick(bar.collectionView()->viewport(), Qt::LeftButton, {},
                      bar.collectionView()->frameForItem({0, item}).center());
  }

  std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
  ObjectsTabBar bar;
};

}  // namespace

TEST_F(ObjectsTabBarTest, ThreeTabsOfEqualWidthFillTheBar) {
  const int width = bar.collectionView()->viewport()->width();
  ASSERT_EQ(bar.collectionView()->numberOfItems(0), 3);
  for (int item = 0; item < 3; ++item) {
    SCOPED_TRACE(item);
    const QRect frame = bar.collectionView()->frameForItem({0, item});
    // With a width of 360 the tabs start at 0, 120 and 240.
    EXPECT_EQ(frame.x(), item * (width / 3)) << "no spacing between the tabs";
    EXPECT_EQ(frame.width(), width / 3);
  }
  EXPECT_TRUE(cell(0)->isSelected()) << "the bar starts on the list";
  EXPECT_EQ(cell(2)->title()->text(), "Filter");
}

TEST_F(ObjectsTabBarTest, OnlyTheFilterTabShowsTheNumberOfCriteria) {
  // The order matters: 3 comes last, so the label can be checked after the loop.
  for (const int number : {0, 3}) {
    SCOPED_TRACE(number);
    bar.numberOfFitersEnabled = number;
    bar.collectionView()->reloadData();
    EXPECT_FALSE(cell(0)->badgeView()->isVisible());
    EXPECT_FALSE(cell(1)->badgeView()->isVisible());
    EXPECT_EQ(cell(2)->badgeView()->isVisible(), number > 0);
  }
  EXPECT_EQ(cell(2)->badgeLabel()->text(), "3");
}

TEST_F(ObjectsTabBarTest, ATappedTabStaysSelectedAndTellsTheScreenEachTime) {
  tap(2);
  tap(2);
  EXPECT_EQ(screen->tapped, (QList<int>{2, 2})) << "the bar refuses no tab; the screen decides";
  EXPECT_EQ(bar.highlightedTab(), 2);
  // Reloading sets the cells up again, so the selection has to come from the bar and not from the
  // old cells.
  bar.collectionView()->reloadData();
  EXPECT_TRUE(cell(2)->isSelected());
  EXPECT_FALSE(cell(0)->isSelected());
}

}  // namespace objects_tab_bar_test
