#include "ui/components/BaseCollectionViewDataSource.h"
#include "ui/components/BaseGenericCollectionViewCell.h"
#include "ui/components/BaseGenericTableViewCell.h"
#include "ui/components/BaseTableViewDataSource.h"
#include "ui/components/SmartCell.h"

#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct Tile {
  QString objectId;
  std::function<bool(const QString&)> selectionHandler;

  friend bool operator==(const Tile& a, const Tile& b) { return a.objectId == b.objectId; }
  void select() const {
    if (selectionHandler) selectionHandler(objectId);
  }
};

class TileDelegate {};

// Records the order of its set-up hooks and what it was configured with.
class TileRow : public BaseGenericTableViewCell<Tile, TileDelegate> {
  Q_OBJECT

 public:
  QStringList hooks;
  QLabel* label = nullptr;

  void configure(const Tile& tile) override { label->setText(tile.objectId); }

 protected:
  void initializeCell() override { hooks.append(label ? "initializeCell after subviews" : "initializeCell"); }
  void setUpSubviews() override {
    hooks.append("setUpSubviews");
    label = new QLabel;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
  }
};

class TileItem : public BaseGenericCollectionViewCell<Tile, TileDelegate> {
  Q_OBJECT

 public:
  QString shown;
  int setups = 0;
  void configure(const Tile& tile) override { shown = tile.objectId; }

 protected:
  void setup() override { ++setups; }
};

class OtherRow : public TableViewCell {
  Q_OBJECT
};

using Items = std::vector<std::vector<Tile>>;

Items tiles(std::initializer_list<const char*> ids) {
  std::vector<Tile> row;
  for (const char* id : ids) row.push_back({id, {}});
  return {row};
}

}  // namespace

TEST(CellBasesTest, ACellTypeIsIdentifiedByItsClassName) {
  EXPECT_EQ(SmartCell::identifier<TileRow>(), "TileRow");
  EXPECT_EQ(SmartCell::identifier<TileItem>(), "TileItem");
}

TEST(CellBasesTest, ACodeBuiltCellRunsBothHooksOnceInOrder) {
  std::unique_ptr<TileRow> cell(SmartCell::make<TileRow>());
  cell->setUp();
  EXPECT_EQ(cell->hooks, (QStringList{"initializeCell", "setUpSubviews"}));
  EXPECT_FALSE(cell->showsSelection()) << "a selected row keeps its look";
}

TEST(CellBasesTest, ACollectionItemMadeByItsRegistrationBuildsItselfOnce) {
  CollectionView collection;
  SmartCell::registerCell<TileItem>(collection);
  // Dequeued and never placed, the item is the test's own.
  std::unique_ptr<TileItem> item(SmartCell::dequeueCell<TileItem>(collection, IndexPath{0, 0}));
  item->setUp();
  EXPECT_EQ(item->setups, 1);
}

TEST(CellBasesDeathTest, ARowRegisteredForAnotherClassStopsAtItsFirstDequeue) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  TableView table;
  table.registerCell(SmartCell::identifier<TileRow>(), [] { return new OtherRow; });
  EXPECT_DEATH(SmartCell::dequeueCell<TileRow>(table, {0, 0}), "Attempt to dequeue wrong cell type: TileRow");
}

TEST(CellBasesTest, UpdatingItemsAnswersWhetherTheyChanged) {
  CollectionView collection;
  struct Case {
    const char* name;
    std::optional<Items> before;
    Items after;
    bool changed;
  };
  const std::vector<Case> cases{
      {"the same list", tiles({"A", "B"}), tiles({"A", "B"}), false},
      {"the same tiles in another order", tiles({"A", "B"}), tiles({"B", "A"}), true},
      {"another section", tiles({"A"}), {{{"A", {}}}, {}}, true},
      {"no items yet, an empty list", std::nullopt, {}, true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    BaseCollectionViewDataSource<TileItem, Tile, TileDelegate> source(collection, test.before, {});
    EXPECT_EQ(source.updateItems(test.after), test.changed);
    EXPECT_EQ(source.items(), test.changed ? std::optional<Items>(test.after) : test.before);
  }
}

TEST(CellBasesTest, ACollectionItemIsConfiguredAndSelectingItCallsItsHandlerWithItsId) {
  CollectionView collection;
  collection.resize(360, 200);
  collection.show();
  std::vector<QString> selected;
  const auto record = [&selected](const QString& id) {
    selected.push_back(id);
    return true;
  };
  const auto delegate = std::make_shared<TileDelegate>();
  BaseCollectionViewDataSource<TileItem, Tile, TileDelegate> source(
      collection, Items{{{"OBJ-1", record}, {"OBJ-2", {}}}}, delegate);
  collection.reloadData();
  auto* item = dynamic_cast<TileItem*>(collection.cellForItem({0, 0}));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->shown, "OBJ-1");
  EXPECT_EQ(item->delegate(), delegate);
  collection.selectItem({0, 0});
  collection.selectItem({0, 1});  // no handler: nothing
  collection.selectItem({3, 0});  // no such item: nothing
  EXPECT_EQ(selected, std::vector<QString>{"OBJ-1"});
}

TEST(CellBasesTest, ATableDataSourceShowsTheRowsOfTheFirstSectionOnly) {
  struct Case {
    const char* name;
    std::optional<Items> items;
    int rows;
  };
  const std::vector<Case> cases{
      {"no items", std::nullopt, 0},
      {"one empty section", Items{{}}, 0},
      {"three tiles", tiles({"A", "B", "C"}), 3},
      {"later sections are not shown", Items{{{"A", {}}}, {{"B", {}}, {"C", {}}}}, 1},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TableView table;
    BaseTableViewDataSource<TileRow, Tile, TileDelegate> source(table, test.items, {});
    EXPECT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(table.numberOfRows(0), test.rows);
  }
}

TEST(CellBasesTest, ATableRowGetsItsIndexPathViewModelAndTheCurrentDelegate) {
  TableView table;
  table.resize(360, 100);
  auto delegate = std::make_shared<TileDelegate>();
  BaseTableViewDataSource<TileRow, Tile, TileDelegate> source(table, tiles({"A", "B", "C"}), delegate);
  table.show();
  table.layoutRows();
  auto* row = dynamic_cast<TileRow*>(table.cellForRow({0, 2}));
  ASSERT_NE(row, nullptr) << "a table sized to its rows gives every row its widget";
  EXPECT_EQ(row->indexPath(), (IndexPath{0, 2}));
  EXPECT_EQ(row->label->text(), "C");
  EXPECT_EQ(row->delegate(), delegate);
  EXPECT_EQ(table.sizeHint().height(), table.contentHeight());
  EXPECT_GT(table.contentHeight(), 0);

  delegate.reset();
  table.reloadData();
  EXPECT_EQ(dynamic_cast<TileRow*>(table.cellForRow({0, 2}))->delegate(), nullptr);
}

#include "CellBasesTest.moc"
