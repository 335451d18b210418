/*
 * Checks the table cell that lays an object's children out as a grid of tiles: their order, what a
 * tile shows, where a tap goes and which notices rebuild the grid. Most tests build a
 * childrenObject section, bind it to a lone cell and read the ids back from the cell's datasource.
 * Changes reach the cell through markChanged or through the delegates of the downloads manager,
 * and the tests drain the main queue before they look at the result. Where scrolling or the look
 * of the page matters, the section is shown in a whole PreviewTable instead, which makes its own
 * cell.
 */
#include "ui/objects/ObjectChildrenCell.h"

#include "model/WorldLocalData.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/GlobalColor.h"
#include "server/DownloadsManager.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"
#include "ui/components/SmartCell.h"
#include "ui/objects/ObjectTileCell.h"
#include "ui/objects/ObjectsInTilesDataSource.h"
#include "ui/preview/PickingSections.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewTable.h"

#include <QScrollBar>

#include <gtest/gtest.h>

namespace object_children_cell_test {

namespace {

using SectionType = PreviewDataModel::SectionType;

class ObjectChildrenCellTest : public ::testing::Test, protected PickingSections {
 protected:
  void SetUp() override { cell->resize(360, 400); }

  // Puts the children under PARENT. The ids need not belong to known objects yet: the tests also
  // pass ids that are added later.
  std::shared_ptr<PreviewDataModel::CellData> section(const QStringList& ids) {
    return pickingSection(SectionType::childrenObject, parent, ids);
  }
  // Gives the ids in the order of the tiles, from the first group of items. The list is also empty
  // while there is no datasource or it has no items, so an empty result alone does not tell "not
  // bound" from "no children".
  QStringList shownIds() const {
    QStringList ids;
    if (const auto* source = cell->datasource(); source && source->items())
      for (const auto& tile : source->items()->front()) ids.append(tile.objectId);
    return ids;
  }

  std::shared_ptr<ObjectLocalData> parent =
      PreviewObjects::add("PARENT", {{"Description", "Museum"}, {"ObjectClass", "museum"}});
  // Declared last and therefore destroyed first, before parent and the members of the
  // PickingSections base.
  std::unique_ptr<ObjectChildrenCell> cell{SmartCell::make<ObjectChildrenCell>()};
};

}  // namespace

TEST_F(ObjectChildrenCellTest, ChildrenAreOrderedByTheirKeysAsPlainText) {
  PreviewObjects::add("LOWER-A", {{"Comment", "a"}});
  PreviewObjects::add("UPPER-B", {{"Comment", "B"}});
  PreviewObjects::add("UPPER-A", {{"Comment", "A"}});
  PreviewObjects::add("DESCRIBED", {{"Description", "Bridge"}});
  PreviewObjects::add("SECOND-A", {{"Comment", "A"}});
  cell->bind(section({"LOWER-A", "UPPER-B", "UPPER-A", "DESCRIBED", "SECOND-A"}));
  // Plain text order compares character codes, so A (65) and B (66) come before a (97). DESCRIBED
  // has no comment and is keyed by its description: "Bridge" follows "B", which is its beginning.
  // UPPER-A and SECOND-A share the key "A" and keep the order in which they were bound.
  EXPECT_EQ(shownIds(), (QStringList{"UPPER-A", "SECOND-A", "UPPER-B", "DESCRIBED", "LOWER-A"}));
}

TEST_F(ObjectChildrenCellTest, ChildrenKeyedByCreationTimeComeInTheOrderTheyWereMade) {
  const auto later = PreviewObjects::add("LATER", {});
  later->setCreationTime(QDateTime(QDate(2024, 2, 1), QTime(9, 0), Qt::UTC));
  const auto earlier = PreviewObjects::add("EARLIER", {});
  earlier->setCreationTime(QDateTime(QDate(2020, 1, 5), QTime(9, 0), Qt::UTC));
  const auto keyless = PreviewObjects::add("KEYLESS", {});
  // With no comment, description or creation time nothing is left to sort by, and such a child
  // comes before the dated ones. The ids are bound in exactly the reverse of the expected order,
  // so keeping the given order would fail.
  keyless->setCreationTime(std::nullopt);
  cell->bind(section({"LATER", "EARLIER", "KEYLESS"}));
  EXPECT_EQ(shownIds(), (QStringList{"KEYLESS", "EARLIER", "LATER"}));
}

TEST_F(ObjectChildrenCellTest, ChildTilesHaveNoContextLinesAndTapsGoToTheSection) {
  const auto child = PreviewObjects::add("CHILD", {{"Description", "Room 1"}, {"ParentObjectId", "PARENT"}});
  // The child does have a context line to show, from its parent. Without this check the empty list
  // below would prove nothing.
  ASSERT_FALSE(child->contextTexts("en", 2).isEmpty());
  cell->show();
  cell->bind(section({"CHILD"}));
  ASSERT_EQ(cell->datasource()->items()->front().size(), 1U);
  EXPECT_TRUE(cell->datasource()->items()->front().front().contextTexts.isEmpty());
  cell->collectionView().selectItem({0, 0});
  // The tile itself does not open the child: the tap ends at the section, and picked holds what
  // arrived there.
  EXPECT_EQ(picked, QStringList{"CHILD"});
}

// On the object's page a child's name belongs to the picture above it, not to the row below, and a long
// name takes a second line before it is cut.
TEST_F(ObjectChildrenCellTest, AChildTileShowsItsNameBelowItsPictureOnUpToTwoLines) {
  // Long enough to fill two lines of a tile and still be cut, so one name checks both the wrapping
  // and the ellipsis.
  PreviewObjects::add("CHILD", {{"Description", "Room of the old masters and their pupils from the north"},
                                {"ParentObjectId", "PARENT"}});
  cell->show();
  cell->bind(section({"CHILD"}));
  drainMainQueue();
  const auto* tile = cell->findChild<ObjectTileCell*>();
  ASSERT_NE(tile, nullptr);
  // The label's corner is mapped into the tile's coordinates to be comparable with the picture's
  // geometry. QRect::bottom() is the last pixel row inside the picture, so "greater" means that
  // the two share no row.
  EXPECT_GT(tile->titleLabel()->mapTo(tile, QPoint()).y(), tile->imageView()->geometry().bottom());
  const auto* title = dynamic_cast<const ElidedLabel*>(tile->titleLabel());
  ASSERT_NE(title, nullptr);
  // shownText gives the lines as they are painted, parted by newlines, whereas text() would give
  // the whole name.
  const QStringList lines = title->shownText().split('\n');
  ASSERT_EQ(lines.size(), 2) << title->shownText().toStdString();
  EXPECT_TRUE(lines[0].startsWith("Room of")) << lines[0].toStdString();
  EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
}

TEST_F(ObjectChildrenCellTest, AnUnknownChildAppearsOnceItIsKnown) {
  // Kept in a variable because the test later reports the change on this same section.
  const auto data = section({"LATE"});
  cell->bind(data);
  EXPECT_TRUE(shownIds().isEmpty());
  EXPECT_EQ(WorldLocalData::shared()->findObject("LATE"), nullptr) << "nothing to observe";
  // The object is added on the server's side, and findObject finds a local copy once the section's
  // change has been handled. Observers are attached to that copy, so without it a later rename
  // could not reach the tile.
  PreviewObjects::addServer("LATE", {{"Description", "Late"}});
  data->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(shownIds(), QStringList{"LATE"});
  const auto copy = WorldLocalData::shared()->findObject("LATE");
  ASSERT_NE(copy, nullptr);
  // The section's id is the key under which the copy is observed.
  EXPECT_TRUE(copy->observers().contains(data->sectionId()));

  // This time the section is not told anything. The new title can arrive only through the observer
  // on the copy.
  copy->setTagValue("Description", "Renamed");
  copy->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(cell->datasource()->items()->front().front().title, "Renamed");
}

TEST_F(ObjectChildrenCellTest, OnlyAnAvatarOfAChildRebuildsTheTiles) {
  PreviewObjects::add("CHILD", {{"Description", "Room 1"}});
  // SOON is bound while still unknown and then added without a notice. It serves as a marker: its
  // tile turns up with the next rebuild, whatever causes it, so shownIds tells whether a report
  // rebuilt the grid.
  cell->bind(section({"CHILD", "SOON"}));
  PreviewObjects::add("SOON", {{"Description", "Room 2"}});
  const auto report = [](const QString& objectId) {
    DownloadsManager::shared()->delegates().invoke(
        [&](DownloadsManagerDelegate& delegate) { delegate.avatarFileDownloaded(objectId, "PIC", "F"); });
    drainMainQueue();
  };
  report("ELSEWHERE");
  EXPECT_EQ(shownIds(), QStringList{"CHILD"});
  report("CHILD");
  EXPECT_EQ(shownIds(), (QStringList{"CHILD", "SOON"}));
}

// A download renames a hall's children and brings their pictures many in one turn of the event loop: the grid is shown
// anew once for all of them, and nothing is lost.
TEST_F(ObjectChildrenCellTest, ChildrenChangedInOneTurnAreShownAnewOnce) {
  QStringList ids;
  std::vector<std::shared_ptr<ObjectLocalData>> children;
  for (int index = 0; index < 100; ++index) {
    // Three digits make the text order equal to the number order. Without the zeros CHILD-10 would
    // sort before CHILD-2 and the comparison with ids would fail.
    ids << QStringLiteral("CHILD-%1").arg(index, 3, 10, QLatin1Char('0'));
    // The comment is the sorting key, so changing the description below renames a child without
    // moving it.
    children.push_back(PreviewObjects::add(ids.back(), {{"Description", "Room"}, {"Comment", ids.back()}}));
  }
  cell->show();
  cell->bind(section(ids));
  drainMainQueue();
  ASSERT_EQ(shownIds(), ids);
  // Showing and binding have already loaded the grid, so only the difference from this count is
  // checked.
  const int reloads = cell->collectionView().reloads();
  // Two hundred notices, a rename and a picture for each child, are sent before the queue is
  // drained once. They have to be gathered into a single reload.
  for (int index = 0; index < 100; ++index) {
    children[size_t(index)]->setTagValue("Description", QStringLiteral("Hall %1").arg(index));
    children[size_t(index)]->markChanged(false, false);
    DownloadsManager::shared()->delegates().invoke(
        [&](DownloadsManagerDelegate& delegate) { delegate.avatarFileDownloaded(ids[index], "PIC", "F"); });
  }
  drainMainQueue();
  EXPECT_EQ(cell->collectionView().reloads() - reloads, 1);
  EXPECT_EQ(shownIds(), ids);
  const auto& tiles = cell->datasource()->items()->front();
  for (int index = 0; index < 100; ++index) EXPECT_EQ(tiles[size_t(index)].title, QStringLiteral("Hall %1").arg(index));
}

TEST_F(ObjectChildrenCellTest, WithoutASectionTheGridStaysAsItWas) {
  PreviewObjects::add("CHILD", {{"Description", "Room 1"}});
  auto data = section({"CHILD"});
  cell->bind(data);
  model->reset();
  // The test's own reference has to go as well as the model's, or the section would live on and
  // updateTiles would still find it.
  data.reset();
  cell->updateTiles();
  EXPECT_EQ(shownIds(), QStringList{"CHILD"});
  // An empty section is not the same as a missing one: it does clear the grid.
  cell->bind(section({}));
  EXPECT_TRUE(shownIds().isEmpty());
}

// A hall of five hundred children on the object's page: a widget for each tile in sight, and the tiles follow the
// page as it scrolls.
TEST_F(ObjectChildrenCellTest, AHallOfFiveHundredChildrenHasWidgetsOnlyForTheTilesInSight) {
  QStringList ids;
  for (int index = 0; index < 500; ++index) {
    ids << QStringLiteral("CHILD-%1").arg(index, 3, 10, QLatin1Char('0'));
    PreviewObjects::add(ids.back(), {{"Description", QStringLiteral("Room %1").arg(index)}, {"Comment", ids.back()}});
  }
  PreviewTable preview(model);
  // The returned section is not needed here, because the table takes it from the model.
  section(ids);
  preview.table.reloadData();
  drainMainQueue();
  auto* children = dynamic_cast<ObjectChildrenCell*>(preview.table.cellForRow({0, 0}));
  ASSERT_NE(children, nullptr);
  CollectionView& grid = children->collectionView();
  ASSERT_EQ(grid.numberOfItems(0), 500);
  // Five hundred children in two columns make 250 lines. The cell is as tall as all of them, so it
  // is the page that scrolls and not the grid inside it.
  ASSERT_GT(children->height(), 60 * preview.table.height()) << "the page holds every tile";
  const int widgets = grid.widgetCount();
  EXPECT_GT(widgets, 0);
  EXPECT_LT(widgets, 20);

  QScrollBar* bar = preview.table.verticalScrollBar();
  bar->setValue(bar->maximum() / 2);
  drainMainQueue();
  const auto shown = grid.visibleItems();
  ASSERT_FALSE(shown.empty());
  EXPECT_GT(shown.front().row, 200);
  EXPECT_LT(shown.back().row, 300);
  const auto* tile = static_cast<ObjectTileCell*>(grid.cellForItem(shown.front()));
  EXPECT_EQ(tile->titleLabel()->text(), QStringLiteral("Room %1").arg(shown.front().row));
  // Depending on where the scrolling stops, more lines may be partly in sight. Four widgets allow
  // for two more lines of two tiles, while making new widgets without reusing the old would soon
  // go beyond that.
  EXPECT_LE(grid.widgetCount(), widgets + 4);
}

TEST_F(ObjectChildrenCellTest, Pictures) {
  TemporaryHome home;
  PreviewObjects::writePicture("F-ROOM", QColor(180, 120, 60));
  // The comments 1 to 3 fix the order of the tiles, which the checks below rely on when they use
  // the positions 0, 1 and 2.
  PreviewObjects::add("ROOM-1", {{"Description", "Room of the old masters"}, {"Comment", "1"}, {"AvatarMediaId", "P"}},
                      {{"P", {{"MediaType", "avatar"}}, {}, "F-ROOM"}});
  PreviewObjects::add("ROOM-2", {{"Description", "Sculpture garden"}, {"Comment", "2"}, {"NeedUnlock", "true"}});
  PreviewObjects::add("ROOM-3", {{"Description", "Café"}, {"Comment", "3"}});
  PreviewTable preview(model);
  section({"ROOM-1", "ROOM-2", "ROOM-3"});
  preview.table.reloadData();
  // Two tiles side by side and one below, in the order of their keys: the first with its picture and its name on
  // two whole lines, the locked one with its badge and a grey name.
  Screenshots::saveAtPhoneSizes(preview.window, "PreviewChildren", "three-children", [&] {
    EXPECT_EQ(ShownText::inSight(preview.window), QStringList({"Room of the old masters", "Sculpture garden", "Café"}));
    EXPECT_EQ(ShownText::cuts(preview.window), QStringList());
    EXPECT_EQ(ShownText::elided(preview.window), QStringList());
    auto* children = dynamic_cast<ObjectChildrenCell*>(preview.table.cellForRow({0, 0}));
    // A failed ASSERT leaves just this lambda and not the whole test.
    ASSERT_NE(children, nullptr);
    std::vector<ObjectTileCell*> tiles;
    for (int item = 0; item < 3; ++item) {
      tiles.push_back(static_cast<ObjectTileCell*>(children->collectionView().cellForItem({0, item})));
      ASSERT_NE(tiles.back(), nullptr);
      EXPECT_FALSE(tiles.back()->imageView()->pixmap().isNull()) << "a picture or its place";
    }
    EXPECT_EQ(ShownText::overlaps({tiles.begin(), tiles.end()}), QStringList());
    EXPECT_EQ(tiles[0]->y(), tiles[1]->y());
    EXPECT_LT(tiles[0]->x(), tiles[1]->x());
    EXPECT_GT(tiles[2]->y(), tiles[0]->y());
    EXPECT_TRUE(tiles[0]->hasImage());
    // One newline in the painted text means two lines.
    EXPECT_EQ(static_cast<ElidedLabel*>(tiles[0]->titleLabel())->shownText().count('\n'), 1) << "two lines";
    EXPECT_FALSE(tiles[0]->lockOvelayView()->isVisible());
    EXPECT_TRUE(tiles[1]->lockOvelayView()->isVisible());
    EXPECT_FALSE(tiles[1]->lockOvelayView()->pixmap().isNull());
    EXPECT_EQ(tiles[1]->titleLabel()->palette().color(QPalette::WindowText), GlobalColor::decentTextColor());
    EXPECT_FALSE(tiles[2]->lockOvelayView()->isVisible());
  });
}

}  // namespace object_children_cell_test
