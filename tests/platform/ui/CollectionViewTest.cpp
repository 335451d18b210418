/*
 * Checks a collection view that creates widgets only for the items in sight, together with the
 * layouts that place those items. The layout tests feed plain rectangles or item counts to the
 * layout classes and need no widgets. The view tests use Tags as both data source and delegate:
 * the collection asks it for counts, sizes and cells, and it fills cells dequeued from the
 * collection's own pool. Changes to the tags reach the collection only through a reload, and
 * widget counts and cell addresses show whether cells are reused.
 */
#include "platform/ui/CollectionViewCenteredTagsFlowLayout.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"

#include "support/Screenshots.h"

#include <QLabel>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace collection_view_test {

namespace {

const QString tagId = QStringLiteral("Tag");

class TagCell : public CollectionViewCell {
 public:
  TagCell() : label(new QLabel) {
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    // A child widget does not paint its Window colour by itself; without this the tint set below
    // would not show.
    setAutoFillBackground(true);
    QPalette tinted = palette();
    tinted.setColor(QPalette::Window, QColor(255, 192, 128));
    setPalette(tinted);
  }
  QLabel* label;
};

class Tags : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  std::vector<QString> tags;
  std::vector<IndexPath> selected;

  int numberOfItems(CollectionView&, int) const override { return static_cast<int>(tags.size()); }
  CollectionViewCell* cellForItem(CollectionView& collection, const IndexPath& indexPath) override {
    // The cast holds because the tests register only a TagCell factory under this identifier;
    // another cell type under it would make the cast invalid.
    auto* cell = static_cast<TagCell*>(collection.dequeueReusableCell(tagId, indexPath));
    // A dequeued cell may have shown another item before, so its text is set on every call.
    cell->label->setText(tags[static_cast<size_t>(indexPath.row)]);
    return cell;
  }
  void didSelectItem(CollectionView&, const IndexPath& indexPath) override { selected.push_back(indexPath); }
  // The width is 12 plus 8 for each character, so "museum" is 12 + 8 * 6 = 60 wide. Every tag is
  // 28 high. Tests below rely on these sizes to know how many tags fit in a line.
  std::optional<QSize> sizeForItem(CollectionView&, const IndexPath& indexPath) override {
    return QSize(12 + 8 * static_cast<int>(tags[static_cast<size_t>(indexPath.row)].size()), 28);
  }
};

std::vector<int> lefts(const std::vector<QRect>& frames) {
  std::vector<int> result;
  for (const QRect& frame : frames) result.push_back(frame.left());
  return result;
}

}  // namespace

TEST(CollectionViewCenteredTagsFlowLayoutTest, EveryLineIsCentredBetweenTheMargins) {
  struct Case {
    const char* name;
    std::vector<QRect> frames;
    int width;
    std::vector<int> lefts;
  };
  // The expected lefts follow from centring each line as a block. Three items of 60 with gaps of
  // 10 take 200, so the first starts at (320 - 200) / 2 = 60. An item of 400 gives (320 - 400) / 2
  // = -40. In the fourth case the tallest item ends at 30 and the third item's top is 30, so it
  // forms its own line and starts at (320 - 100) / 2 = 110.
  const std::vector<Case> cases{
      {"three items in one line", {{0, 0, 60, 30}, {70, 0, 60, 30}, {140, 0, 60, 30}}, 320, {60, 130, 200}},
      {"an item wider than the room starts left of the margin", {{0, 0, 400, 30}}, 320, {-40}},
      {"items of different heights stay in one line", {{0, 5, 60, 20}, {70, 0, 60, 30}}, 320, {95, 165}},
      {"an item at the bottom of the tallest starts a new line",
       {{0, 0, 60, 30}, {70, 10, 60, 10}, {0, 30, 100, 30}},
       320,
       {95, 165, 110}},
      {"nothing", {}, 320, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(lefts(CollectionViewCenteredTagsFlowLayout::centredRows(test.frames, 10, test.width)), test.lefts);
  }
}

TEST(CollectionViewCenteredTagsFlowLayoutTest, OnlyTheLeftEdgesMove) {
  const std::vector<QRect> frames{{3, 7, 60, 30}, {80, 7, 40, 20}};
  const auto centred = CollectionViewCenteredTagsFlowLayout::centredRows(frames, 10, 320);
  for (size_t index = 0; index < frames.size(); ++index) {
    EXPECT_EQ(centred[index].top(), frames[index].top());
    EXPECT_EQ(centred[index].size(), frames[index].size());
  }
}

TEST(FlowLayoutTest, ItemsWrapIntoLinesWithinTheInsets) {
  FlowLayout layout;
  layout.itemSize = {100, 40};
  layout.sectionInset = QMargins(10, 5, 10, 5);
  // Two sections, of four items and one. Between the insets 340 leaves 320, which three items of
  // 100 with two gaps of 10 fill exactly, so the fourth wraps to 5 + 40 + 10 = 55. The second
  // section starts at 55 + 40 plus a bottom and a top inset of 5, which is 105, and the content
  // ends at 105 + 40 + 5 = 150.
  const auto items = layout.layout(340, {4, 1}, {});
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].frame, QRect(10, 5, 100, 40));
  EXPECT_EQ(items[2].frame, QRect(230, 5, 100, 40));
  EXPECT_EQ(items[3].frame, QRect(10, 55, 100, 40)) << "the fourth does not fit beside the third";
  EXPECT_EQ(items[4].frame, QRect(10, 105, 100, 40)) << "the next section begins below its inset";
  EXPECT_EQ(FlowLayout::contentHeight(items, layout.sectionInset), 150);
}

class CollectionViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    collection.registerCell(tagId, [] { return new TagCell; });
    collection.setDelegate(&tags);
    collection.resize(360, 640);
  }
  // The tags are filled in before the data source is set, since the collection reads them from
  // then on. The explicit layoutItems() places the items now, so tests can read frames and cells
  // without running the event loop.
  void show(std::vector<QString> shown) {
    tags.tags = std::move(shown);
    collection.show();
    collection.setDataSource(&tags);
    collection.layoutItems();
  }

  // Declared before the collection and so destroyed after it: the collection holds plain pointers
  // to this object as its delegate and data source.
  Tags tags;
  CollectionView collection;
};

TEST_F(CollectionViewTest, OnlyItemsInSightHaveWidgetsAndScrollingReusesThem) {
  show(std::vector<QString>(5000, "tag"));
  const int widgets = collection.widgetCount();
  EXPECT_EQ(widgets, static_cast<int>(collection.visibleItems().size()));
  EXPECT_LT(widgets, 200);
  collection.verticalScrollBar()->setValue(collection.verticalScrollBar()->maximum() / 2);
  // The scrolled position can cut a line at both edges and so show one line more than before; the
  // allowance of 20 covers that.
  EXPECT_LE(collection.widgetCount(), widgets + 20);
  EXPECT_GT(collection.visibleItems().front().row, 1000);
}

TEST_F(CollectionViewTest, ATapSelectsTheItemUnderIt) {
  show({"one", "two", "three"});
  QTest::mouseClick(collection.viewport(), Qt::LeftButton, {}, collection.frameForItem({0, 1}).center());
  // This point lies in the empty space below the three tags, so the tap must select nothing.
  QTest::mouseClick(collection.viewport(), Qt::LeftButton, {}, QPoint(350, 600));
  EXPECT_EQ(tags.selected, (std::vector<IndexPath>{{0, 1}}));
}

TEST_F(CollectionViewTest, SizedToItsContentItGrowsByALineWhenItemsNoLongerFit) {
  collection.setSizesToContent(true);
  collection.setCollectionLayout(std::make_unique<CollectionViewCenteredTagsFlowLayout>());
  // The widths are 60, 84 and 60, 204 together, which fits in 360 even with gaps. The first tag
  // added below is 156 wide and brings the sum to 360 before any gap, so a second line is certain.
  show({"museum", "sculpture", "bronze"});
  const int oneLine = collection.heightForWidth(360);
  EXPECT_EQ(oneLine, 28);
  tags.tags.insert(tags.tags.end(), {"nineteenth century", "garden", "fountain", "restored"});
  collection.reloadData();
  EXPECT_GT(collection.heightForWidth(360), oneLine);
  EXPECT_EQ(collection.sizeHint().height(), collection.contentHeight());
  EXPECT_EQ(collection.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  const QRect first = collection.frameForItem({0, 0});
  EXPECT_GT(first.left(), CollectionViewCenteredTagsFlowLayout::margin) << "the first line is centred";
  for (const QSize& phone : Screenshots::phoneSizes()) {
    // The number of lines depends on the width, so the height is asked for again at each phone's
    // width.
    collection.resize(phone.width(), collection.heightForWidth(phone.width()));
    collection.layoutItems();
    Screenshots::save(collection, "CollectionViewCenteredTagsFlowLayout", "tags");
  }
}

// In a scroll area (the home's sheet) or a table's row (an object's page) a collection sized to its content is as
// tall as all its items, yet only the items its containers leave on screen have widgets, and they follow a scroll.
TEST_F(CollectionViewTest, SizedToItsContentInAScrollAreaOnlyTheItemsOnScreenHaveWidgets) {
  QScrollArea area;
  auto* content = new QWidget;
  auto* stack = new QVBoxLayout(content);
  auto* heading = new QLabel(QStringLiteral("Nearby"));
  heading->setFixedHeight(100);
  stack->addWidget(heading);
  auto* nested = new CollectionView;
  nested->registerCell(tagId, [] { return new TagCell; });
  nested->setDelegate(&tags);
  nested->setSizesToContent(true);
  tags.tags = std::vector<QString>(5000, "tag");
  nested->setDataSource(&tags);
  stack->addWidget(nested);
  area.setWidget(content);
  area.setWidgetResizable(true);
  area.resize(360, 640);
  area.show();
  QCoreApplication::processEvents();
  // The collection's own viewport covers all 5000 items here, so only the scroll area's clipping
  // can limit which of them get widgets.
  ASSERT_GT(nested->height(), 40 * area.height()) << "as tall as all its items";

  const int widgets = nested->widgetCount();
  EXPECT_GT(widgets, 0);
  EXPECT_LT(widgets, 200);
  // The scroll area's visible part in the collection's own coordinates, the ones its item frames
  // are compared in. Before scrolling it begins above the collection, because the heading comes
  // first.
  const QRect onScreen(nested->mapFrom(area.viewport(), QPoint()), area.viewport()->size());
  for (const IndexPath& item : nested->visibleItems()) EXPECT_TRUE(nested->frameForItem(item).intersects(onScreen));

  // No events are processed between this scroll and the checks, so the collection has to follow it
  // at once.
  area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum() / 2);
  const auto shown = nested->visibleItems();
  ASSERT_FALSE(shown.empty());
  EXPECT_GT(shown.front().row, 1000) << "the items that came on screen";
  EXPECT_EQ(nested->cellForItem({0, 0}), nullptr) << "the first went off screen";
  // The pool grows only to the larger of the two numbers of items shown; separate cells for the
  // new position would add the two together.
  EXPECT_EQ(nested->widgetCount(), std::max(widgets, int(shown.size()))) << "those that left are reused";

  area.hide();
  nested->reloadData();
  EXPECT_TRUE(nested->visibleItems().empty()) << "nothing is on screen";
}

TEST_F(CollectionViewTest, ReloadingItemsShowsThoseAnewAndLeavesTheOthers) {
  show({"one", "two", "three"});
  std::vector<CollectionViewCell*> cells;
  for (int row = 0; row < 3; ++row) cells.push_back(collection.cellForItem({0, row}));
  tags.tags = {"uno", "due", "tre"};
  // All three tags have changed, but only the second is reloaded, so only its text may change. Row
  // 4000 does not exist and must be ignored.
  collection.reloadItems({{0, 1}, {0, 4000}});
  // The same cell objects stay in place, the reloaded one included: it is filled again, not
  // replaced by another widget.
  for (int row = 0; row < 3; ++row) EXPECT_EQ(collection.cellForItem({0, row}), cells[size_t(row)]) << row;
  const auto text = [&](int row) { return static_cast<TagCell*>(collection.cellForItem({0, row}))->label->text(); };
  EXPECT_EQ(text(0), "one");
  EXPECT_EQ(text(1), "due");
  EXPECT_EQ(text(2), "three");
  EXPECT_EQ(collection.widgetCount(), 3);
}

}  // namespace collection_view_test
