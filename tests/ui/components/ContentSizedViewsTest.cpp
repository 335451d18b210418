#include "ui/components/ContentSizedCollectionView.h"
#include "ui/components/ContentSizedTableView.h"

#include "platform/ui/CollectionViewCell.h"
#include "platform/ui/CollectionViewDataSource.h"
#include "platform/ui/CollectionViewDelegate.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TableViewDataSource.h"
#include "support/TestSupport.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace content_sized_views_test {

namespace {

// Rows of 60 points, and items of 100 x 40 points.
class Fixed : public TableViewDataSource, public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  int count = 3;
  int numberOfRows(TableView&, int) const override { return count; }
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override {
    return table.dequeueReusableCell("row", indexPath);
  }
  int numberOfItems(CollectionView&, int) const override { return count; }
  CollectionViewCell* cellForItem(CollectionView& collection, const IndexPath& indexPath) override {
    return collection.dequeueReusableCell("item", indexPath);
  }
  std::optional<QSize> sizeForItem(CollectionView&, const IndexPath&) override { return QSize(100, 40); }
};

// A cell of a list that stacks a view above a line of its own.
template <class View>
struct Stack {
  QWidget cell;
  View* view = new View;
  QWidget* below = new QWidget;
  Stack() {
    auto* layout = new QVBoxLayout(&cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view);
    below->setFixedHeight(20);
    layout->addWidget(below);
    layout->addStretch();
    cell.resize(360, 640);
  }
};

}  // namespace

TEST(ContentSizedViewsTest, AContentSizedTableInAStackTakesTheHeightOfItsRows) {
  Fixed rows;
  Stack<ContentSizedTableView> stack;
  stack.view->registerCell("row", [] {
    auto* cell = new TableViewCell;
    cell->setFixedHeight(60);
    return cell;
  });
  stack.view->setDataSource(&rows);
  stack.cell.show();
  drainMainQueue();
  EXPECT_EQ(stack.view->height(), 180);
  EXPECT_EQ(stack.below->y(), 180);
  rows.count = 4;
  stack.view->reloadData();
  drainMainQueue();
  EXPECT_EQ(stack.below->y(), 240) << "new rows push what lies below";
}

TEST(ContentSizedViewsTest, AContentSizedCollectionInAStackGrowsByALine) {
  Fixed items;
  Stack<ContentSizedCollectionView> stack;
  stack.view->registerCell("item", [] { return new CollectionViewCell; });
  stack.view->setDelegate(&items);
  stack.view->setDataSource(&items);
  stack.cell.show();
  drainMainQueue();
  const int oneLine = stack.below->y();
  EXPECT_GT(oneLine, 0);
  items.count = 12;
  stack.view->reloadData();
  drainMainQueue();
  EXPECT_GT(stack.below->y(), oneLine);
  EXPECT_EQ(stack.view->height(), stack.view->contentHeight());
}

}  // namespace content_sized_views_test
