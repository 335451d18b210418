/*
 * Checks how a section of parent ids becomes a list of titled, indented and tappable rows. The
 * fixture registers three objects, and section() makes a preview section that is bound to a
 * ParentObjectCell, after which titles, indents and picks are read back from the cell, its table
 * and the picked list. The last test instead lets a whole preview table build the cell from the
 * model and measures the bands on screen.
 */
#include "ui/preview/ParentObjectCell.h"

#include "platform/ui/TableView.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"
#include "ui/components/SmartCell.h"
#include "ui/preview/ParentObjectDataSource.h"
#include "ui/preview/PickingSections.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewTable.h"

#include <QLabel>

#include <algorithm>

#include <gtest/gtest.h>

namespace parent_object_cell_test {

namespace {

class ParentObjectCellTest : public ::testing::Test, protected PickingSections {
 protected:
  void SetUp() override {
    // Set anew for each test, since one of them switches the shared settings to German.
    SettingsManager::shared()->setCurrentLanguageId("en");
    PreviewObjects::add("ROOM", {{"Description_en", "Room 4"}, {"Description_de", "Saal 4"}, {"Language", "en"}});
    PreviewObjects::add("WING", {{"ObjectClass", "building"}});
    PreviewObjects::addServer("MUSEUM", {{"ObjectClass", "nothing known"}});
  }
  // Besides returning the section, each call appends it to the model, so a test may call it for
  // that effect alone.
  std::shared_ptr<PreviewDataModel::CellData> section(const QStringList& ids) {
    return pickingSection(PreviewDataModel::SectionType::parentObject, nullptr, ids);
  }
  QStringList titles() const {
    QStringList shown;
    for (const auto& row : cell->datasource()->items()->front()) shown.append(row.title);
    return shown;
  }

  std::unique_ptr<ParentObjectCell> cell{SmartCell::make<ParentObjectCell>()};
};

}  // namespace

TEST_F(ParentObjectCellTest, ParentsAreTitledByDescriptionElseClassAndMissingOnesLeftOut) {
  // GONE was never registered, so four ids give three rows; WING has no description and falls back
  // to its class, while the class of MUSEUM is not recognised and leaves it untitled.
  cell->bind(section({"ROOM", "GONE", "WING", "MUSEUM"}));
  EXPECT_EQ(titles(), (QStringList{"Room 4", "Building", "Untitled"}));
}

TEST_F(ParentObjectCellTest, ALanguageChangeShowsWithTheNextBinding) {
  const auto data = section({"ROOM"});
  cell->bind(data);
  SettingsManager::shared()->setCurrentLanguageId("de");
  SettingsManager::shared()->markChanged(false, false);
  model->markChanged(false, false);
  drainMainQueue();
  // Change notices alone, even once the queue is drained, leave the rows as they were; binding the
  // same section again rebuilds the titles.
  EXPECT_EQ(titles(), QStringList{"Room 4"});
  cell->bind(data);
  EXPECT_EQ(titles(), QStringList{"Saal 4"});
}

TEST_F(ParentObjectCellTest, PickingARowFocusesThatParent) {
  cell->resize(360, 200);
  cell->show();
  cell->bind(section({"ROOM", "WING"}));
  cell->tableView().tapRow({0, 1});
  EXPECT_EQ(picked, QStringList{"WING"});
}

TEST_F(ParentObjectCellTest, EachRowDownTheListIsIndentedFurther) {
  cell->resize(360, 400);
  cell->show();
  cell->bind(section({"ROOM", "WING", "MUSEUM"}));
  cell->tableView().layoutRows();
  const std::vector<int> expected{20, 80, 120};
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const auto* rowCell = dynamic_cast<ParentObjectTableViewCell*>(cell->tableView().cellForRow({0, row}));
    ASSERT_NE(rowCell, nullptr);
    EXPECT_EQ(rowCell->indent(), expected[static_cast<size_t>(row)]);
  }
  auto* reused = dynamic_cast<ParentObjectTableViewCell*>(cell->tableView().cellForRow({0, 2}));
  reused->prepareForReuse();
  // The same cell moves from row 2 to row 0, so its indent must fall from 120 to 20; an amount
  // carried over from the earlier use would show here.
  reused->setIndexPath(IndexPath{0, 0});
  reused->configure({"Again", "ROOM", nullptr});
  EXPECT_EQ(reused->indent(), 20);
}

TEST_F(ParentObjectCellTest, Pictures) {
  PreviewTable preview(model);
  section({"ROOM", "WING", "MUSEUM"});
  // The table was made before the model had this section.
  preview.table.reloadData();
  // Three bands one under the other, each with its arrow up and its whole title, indented further down the list.
  Screenshots::saveAtPhoneSizes(preview.window, "PreviewParents", "three-parents", [&] {
    EXPECT_EQ(ShownText::inSight(preview.window), QStringList({"Room 4", "Building", "Untitled"}));
    EXPECT_EQ(ShownText::cuts(preview.window), QStringList());
    EXPECT_EQ(ShownText::elided(preview.window), QStringList());
    auto* parents = dynamic_cast<ParentObjectCell*>(preview.table.cellForRow({0, 0}));
    ASSERT_NE(parents, nullptr);
    int above = -1;
    int indent = 0;
    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      auto* band = dynamic_cast<ParentObjectTableViewCell*>(parents->tableView().cellForRow({0, row}));
      ASSERT_NE(band, nullptr);
      // A widget's bottom is its top plus its height minus one, so touching bands pass: one at 0
      // with height 40 ends at 39, and the next may start at 40.
      EXPECT_GT(band->y(), above);
      above = band->geometry().bottom();
      const int titleLeft = band->titleLabel()->x();
      EXPECT_GT(titleLeft, indent) << "further in than the band above";
      indent = titleLeft;
      const auto icons = band->findChildren<QLabel*>();
      EXPECT_EQ(std::count_if(icons.begin(), icons.end(),
                              [](const QLabel* label) { return label->isVisible() && !label->pixmap().isNull(); }),
                1);
    }
  });
}

}  // namespace parent_object_cell_test
