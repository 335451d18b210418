/*
 * Tests the preview cell that lists an object's related objects. The fixture registers objects in
 * the shared world data, turns relation entries into a section and binds it to a cell, after which
 * the tests read the cell's rows or tap its table. They fix which relations get a row, where a
 * title and lock state come from, what a tap hands over and when a download rebuilds the list. The
 * last test shows the section through a whole preview table and checks what is visible.
 */
#include "ui/preview/RelatedObjectCell.h"

#include "platform/ui/TableView.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"
#include "ui/components/RelatedObjectTableViewCell.h"
#include "ui/components/SmartCell.h"
#include "ui/preview/PickingSections.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewTable.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace related_object_cell_test {

namespace {

using Entry = PreviewObjects::Entry;
using LockMode = ObjectLockMode;

// An empty relatedId leaves the RelatedObjectId tag out altogether instead of storing an empty
// value, which gives the case of a relation that points nowhere.
Entry relation(const QString& id, const QString& relatedId, TaggableData::Tags tags) {
  tags.emplace("MediaType", "relatedObj");
  if (!relatedId.isEmpty()) tags.emplace("RelatedObjectId", relatedId);
  return {id, tags};
}

class RelatedObjectSectionTest : public ::testing::Test, protected PickingSections {
 protected:
  void SetUp() override {
    // The language cases and the expected English display text depend on this setting.
    SettingsManager::shared()->setCurrentLanguageId("en");
    PreviewObjects::add("PAINTER", {{"Description", "Rembrandt"}, {"ObjectClass", "person"}});
    // STYLE has no Description on purpose, so its title has to come from its object class.
    PreviewObjects::add("STYLE", {{"ObjectClass", "concept"}});
  }
  // The section's ids follow the order of the entries, so the expected row ids can be written in
  // that order. Binding again replaces the earlier rows, which lets one test run several cases on
  // the same cell.
  std::shared_ptr<PreviewDataModel::CellData> bind(const std::vector<Entry>& entries) {
    QStringList ids;
    for (const Entry& entry : entries) ids.append(entry.mediaId);
    auto data =
        pickingSection(PreviewDataModel::SectionType::relatedObject, PreviewObjects::make("OBJ", {}, entries), ids);
    cell->bind(data);
    return data;
  }
  QStringList rowIds() const {
    QStringList ids;
    for (const auto& row : cell->rows()) ids.append(row.mediaId);
    return ids;
  }

  std::unique_ptr<RelatedObjectCell> cell{SmartCell::make<RelatedObjectCell>()};
};

}  // namespace

// RelationKey decides what counts as a duplicate, with RelationType standing in when there is no
// key. Two relations of type author leave only A1; once A2 carries the key co-author, both stay. A
// relation in another language is dropped unless it is tagged independent or IgnoreLang.
TEST_F(RelatedObjectSectionTest, OneRowPerRelationKeyInTheCurrentLanguage) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    QStringList rows;
  };
  const std::vector<Case> cases{
      {"two authors: the first",
       {relation("A1", "PAINTER", {{"RelationType", "author"}}), relation("A2", "STYLE", {{"RelationType", "author"}})},
       {"A1"}},
      {"a key of its own",
       {relation("A1", "PAINTER", {{"RelationType", "author"}}),
        relation("A2", "STYLE", {{"RelationType", "author"}, {"RelationKey", "co-author"}})},
       {"A1", "A2"}},
      {"no type and no key: never a duplicate",
       {relation("R1", "PAINTER", {}), relation("R2", "STYLE", {{"RelationType", "unknown"}})},
       {"R1", "R2"}},
      {"no related object id", {relation("NONE", "", {})}, {}},
      {"languages",
       {relation("DE", "PAINTER", {{"Language", "de"}}), relation("EN", "PAINTER", {{"Language", "en"}}),
        relation("ANY", "PAINTER", {{"Language", "independent"}}),
        relation("IGNORED", "PAINTER", {{"Language", "de"}, {"IgnoreLang", "true"}})},
       {"EN", "ANY", "IGNORED"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    bind(test.entries);
    EXPECT_EQ(rowIds(), test.rows);
  }
}

// The title is the entry's own description, else the related object's text, else the relation
// type. GONE is never registered, so its row falls through to "style" and keeps a normal lock.
TEST_F(RelatedObjectSectionTest, RowsAreTitledByTheEntryTheObjectOrTheRelation) {
  // The keys x and y and the type style keep these relations distinct, so none is dropped as a
  // duplicate.
  bind({relation("TITLED", "PAINTER", {{"Description", "Painted by"}}), relation("FROM-OBJECT", "PAINTER", {{"RelationKey", "x"}}),
        relation("CLASS", "STYLE", {{"RelationKey", "y"}}), relation("MISSING", "GONE", {{"RelationType", "style"}})});
  const auto rows = cell->rows();
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(rows[0].title, "Painted by");
  EXPECT_EQ(rows[1].title, "Rembrandt");
  EXPECT_EQ(rows[2].title, WorldLocalData::shared()->findObject("STYLE")->displayText(TaggableData::DisplayType::publicDisplay, "en"));
  EXPECT_EQ(rows[3].title, "style");
  EXPECT_EQ(rows[3].lockMode, LockMode::normal);
  EXPECT_TRUE(rows[3].contextTexts.isEmpty());
  // PAINTER is related twice but appears once in the set, and GONE is listed although no such
  // object exists yet.
  EXPECT_EQ(cell->relatedObjctIds(), (QSet<QString>{"PAINTER", "STYLE", "GONE"}));
}

TEST_F(RelatedObjectSectionTest, RelatedObjectsShowTheirLock) {
  PreviewObjects::add("LOCKED", {{"NeedUnlock", "true"}});
  PreviewObjects::add("UNLOCKED", {{"NeedUnlock", "true"}})->setWasUnlocked(true);
  bind({relation("L", "LOCKED", {{"RelationKey", "1"}}), relation("U", "UNLOCKED", {{"RelationKey", "2"}}),
        relation("N", "PAINTER", {{"RelationKey", "3"}})});
  const auto rows = cell->rows();
  ASSERT_EQ(rows.size(), 3U);
  EXPECT_EQ(rows[0].lockMode, LockMode::isLocked);
  EXPECT_EQ(rows[1].lockMode, LockMode::isUnlocked);
  EXPECT_EQ(rows[2].lockMode, LockMode::normal);
}

TEST_F(RelatedObjectSectionTest, ALockedRowStillHandsOverItsMediaIdAndRowsAreAtLeast60High) {
  PreviewObjects::add("LOCKED", {{"NeedUnlock", "true"}});
  cell->resize(360, 200);
  cell->show();
  bind({relation("L", "LOCKED", {})});
  cell->tableView().layoutRows();
  ASSERT_NE(cell->tableView().cellForRow({0, 0}), nullptr);
  EXPECT_GE(cell->tableView().rectForRow({0, 0}).height(), RelatedObjectCell::rowHeight);
  // The tap must report the relation's media id L, not the id of the object it points to.
  cell->tableView().tapRow({0, 0});
  EXPECT_EQ(picked, QStringList{"L"});
}

TEST_F(RelatedObjectSectionTest, OnlyTheArrivalOfAListedObjectRebuildsTheList) {
  bind({relation("LATE", "LATER", {})});
  EXPECT_EQ(cell->rows().front().title, "");
  // Registering the object does not change the row by itself; the title stays empty until a
  // download is reported for LATER.
  PreviewObjects::add("LATER", {{"Description", "Arrived"}});
  const auto report = [](const QString& objectId) {
    DownloadsManager::shared()->delegates().invoke(
        [&](DownloadsManagerDelegate& delegate) { delegate.objectDownloaded(objectId); });
    // Lets work queued on the main thread finish, so the expectations after each report see its
    // full effect.
    drainMainQueue();
  };
  report("UNRELATED");
  EXPECT_EQ(cell->rows().front().title, "");
  report("LATER");
  EXPECT_EQ(cell->rows().front().title, "Arrived");
}

TEST_F(RelatedObjectSectionTest, Pictures) {
  PreviewObjects::add("LOCKED", {{"Description", "Hidden treasure"}, {"NeedUnlock", "true"}});
  PreviewTable preview(model);
  auto data = PreviewDataModel::CellData::create(
      PreviewDataModel::SectionType::relatedObject,
      PreviewObjects::make("OBJ", {}, {relation("A", "PAINTER", {{"RelationType", "author"}}),
                                      relation("S", "STYLE", {{"RelationType", "style"}}),
                                      relation("L", "LOCKED", {{"RelationKey", "next"}})}),
      model, true, nullptr);
  data->setIds({"A", "S", "L"});
  model->appendSection(data);
  preview.table.reloadData();
  // Three rows, each with its whole title and an arrow; the locked object with its lock and a faded arrow.
  Screenshots::saveAtPhoneSizes(preview.window, "PreviewRelated", "three-relations", [&] {
    EXPECT_EQ(ShownText::inSight(preview.window), QStringList({"Rembrandt", "Concept", "Hidden treasure"}));
    EXPECT_EQ(ShownText::cuts(preview.window), QStringList());
    EXPECT_EQ(ShownText::elided(preview.window), QStringList());
    auto* related = dynamic_cast<RelatedObjectCell*>(preview.table.cellForRow({0, 0}));
    ASSERT_NE(related, nullptr);
    // Starting at -1 lets the first row sit at y 0. QRect's bottom is the last pixel inside, so a
    // 60 high row at 0 ends at 59 and a neighbour at 60 still counts as below it.
    int above = -1;
    for (int row = 0; row < 3; ++row) {
      SCOPED_TRACE(row);
      auto* line = dynamic_cast<RelatedObjectTableViewCell*>(related->tableView().cellForRow({0, row}));
      ASSERT_NE(line, nullptr);
      EXPECT_GT(line->y(), above);
      above = line->geometry().bottom();
      const bool locked = row == 2;
      EXPECT_EQ(line->lockImageView()->isVisible(), locked);
      EXPECT_EQ(line->lockImageView()->pixmap().isNull(), !locked);
      EXPECT_EQ(line->arrowAlpha(), locked ? 0.5 : 1.0);
      int arrows = 0;
      // The arrow is counted as a visible label with a picture. The lock is left out because the
      // locked row would otherwise count two.
      for (const QLabel* label : line->findChildren<QLabel*>()) {
        if (label != line->lockImageView() && label->isVisible() && !label->pixmap().isNull()) ++arrows;
      }
      EXPECT_EQ(arrows, 1);
    }
  });
}

}  // namespace related_object_cell_test
