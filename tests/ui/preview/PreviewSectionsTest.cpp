/*
 * Shows one richly filled object in the preview's real table and checks what each section makes of
 * it. The fixture writes the files, fills the local world, and then appends the sections by hand
 * with chosen ids, so the tests cover the cells and not the choice of sections. The table is built
 * on the same model and has to be reloaded before its cells can be read. One test looks at the
 * cells' contents, one at a row that grows after a download, and one at the visible text at phone
 * sizes.
 */
#include "model/MediaEntryLocalData.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/FittedTextView.h"
#include "platform/ui/PageIndicator.h"
#include "server/DownloadsManager.h"
#include "platform/ui/TableView.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"
#include "ui/objects/ObjectTileCell.h"
#include "ui/objects/ObjectsInTilesDataSource.h"
#include "ui/preview/ExternalLinkObjectDataSource.h"
#include "ui/preview/ParentObjectDataSource.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewTable.h"

#include <QTextEdit>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace preview_sections_test {

namespace {

using SectionType = PreviewDataModel::SectionType;
using ::testing::IsSupersetOf;

// A painting with an entry of every kind, in a chain of three parents, with two children and a related
// painter, shown in the sections the preview builds for it (all but the player's).
class PreviewSectionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsManager::shared()->setCurrentLanguageId("en");
    // The ids of these files return in the entries below; an entry finds its picture or text
    // through that id alone.
    PreviewObjects::writePicture("F-PAINTING", QColor(120, 80, 40));
    PreviewObjects::writePicture("F-PLAN", QColor(200, 200, 170));
    PreviewObjects::writePicture("F-SITE", QColor(40, 90, 160));
    PreviewObjects::writePicture("F-PAINTER", QColor(90, 60, 90));
    PreviewObjects::writePicture("F-ICON", QColor(220, 180, 40));
    PreviewObjects::writeText("T-ABOUT", "Painted in 1642 for the hall of the civic guard.");
    PreviewObjects::add("MUSEUM", {{"Description", "Rijksmuseum"}, {"ObjectClass", "museum"}});
    // Each object names its parent by tag: the painting hangs in HALL, HALL is in WING, and WING
    // is in MUSEUM, which has none.
    PreviewObjects::add("WING", {{"Description", "Gallery of honour"}, {"ParentObjectId", "MUSEUM"}});
    PreviewObjects::add("HALL", {{"Description", "Night watch room"}, {"ParentObjectId", "WING"}});
    PreviewObjects::add("PAINTER", {{"Description", "Rembrandt van Rijn"}, {"ObjectClass", "person"}});
    PreviewObjects::add("DETAIL-1", {{"Description", "The captain"}, {"Comment", "1"}});
    PreviewObjects::add("DETAIL-2", {{"Description", "The lieutenant"}, {"Comment", "2"}, {"NeedUnlock", "true"}});
    object = PreviewObjects::add(
        "PAINTING", {{"Description", "The night watch"}, {"ParentObjectId", "HALL"}},
        {{"AVATAR", {{"MediaType", "avatar"}, {"Description", "The night watch"}}, {}, "F-PAINTING"},
         {"PLAN", {{"MediaType", "plan"}, {"Description", "Where it hangs"}}, {}, "F-PLAN"},
         {"SITE", {{"MediaType", "webLink"}, {"Description", "The museum's page"}, {"LinkUrl", "https://example.org"}},
          {}, "F-SITE"},
         {"BY", {{"MediaType", "relatedObj"}, {"RelatedObjectId", "PAINTER"}, {"RelationType", "author"}}, {}, "F-PAINTER"},
         {"ICON", {{"MediaType", "icon"}}, {}, "F-ICON"},
         {"ABOUT", {{"MediaType", "textDoc"}, {"Description", "About the painting"}}, "T-ABOUT"},
         {"SPEAK", {{"MediaType", "speak"}, {"Language", "en"}}}});
    // The order of these calls gives the section numbers used in the tests: 0 pictures, 1 text, 2
    // children, 3 link, 4 parents, 5 related object. A section put in between would shift all that
    // follow it.
    add(SectionType::avatar, {"AVATAR", "PLAN", "SITE", "BY", "ICON"});
    add(SectionType::text, {"ABOUT"});
    // The ids are given in reverse. The tests expect DETAIL-1 in front, so the cell must sort them
    // instead of keeping this order.
    add(SectionType::childrenObject, {"DETAIL-2", "DETAIL-1"});
    add(SectionType::externalLink, {"SITE"});
    add(SectionType::parentObject, {"HALL", "WING", "MUSEUM"});
    add(SectionType::relatedObject, {"BY"});
  }
  void add(SectionType type, const QStringList& ids) {
    auto section = PreviewDataModel::CellData::create(type, object, model, true, nullptr);
    section->setIds(ids);
    model->appendSection(section);
  }
  // Each section has a single row, row 0. The result is null when there is no cell or it is of
  // another type, so callers check it before use.
  template <class Cell>
  Cell* cell(int section) const {
    return dynamic_cast<Cell*>(preview.table.cellForRow({section, 0}));
  }

  // The temporary home is declared first, so it is there before the others and goes after them.
  // The preview comes last because it is built from the model.
  TemporaryHome home;
  std::shared_ptr<ObjectLocalData> object;
  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  PreviewTable preview{model};
};

}  // namespace

TEST_F(PreviewSectionsTest, EachSectionShowsItsPartOfTheObject) {
  // The window is made far taller than a phone so that all six rows have room at once and no cell
  // depends on scrolling.
  preview.window.resize(360, 3000);
  preview.table.reloadData();
  preview.table.layoutRows();

  const auto* avatars = cell<ObjectAvatarsCell>(0);
  ASSERT_NE(avatars, nullptr);
  EXPECT_EQ(avatars->pageMediaIds(), (QStringList{"AVATAR", "PLAN", "SITE", "BY", "ICON"}));
  const auto* text = cell<ObjectTextCell>(1);
  ASSERT_NE(text, nullptr);
  // The entry's description comes first, then an empty line, then the content of its text file.
  EXPECT_EQ(text->textView()->toPlainText().trimmed(),
            "About the painting\n\nPainted in 1642 for the hall of the civic guard.");
  const auto* children = cell<ObjectChildrenCell>(2);
  ASSERT_NE(children, nullptr);
  // Fatal, because front() on an empty list in the next line would be undefined.
  ASSERT_EQ(children->collectionView().numberOfItems(0), 2);
  EXPECT_EQ(children->datasource()->items()->front().front().objectId, "DETAIL-1");
  const auto* links = cell<ObjectExternalLinkCell>(3);
  ASSERT_NE(links, nullptr);
  EXPECT_EQ(links->datasource()->items()->front().front().description, "The museum's page");
  const auto* parents = cell<ParentObjectCell>(4);
  ASSERT_NE(parents, nullptr);
  EXPECT_EQ(parents->tableView().numberOfRows(0), 3);
  const auto* related = cell<RelatedObjectCell>(5);
  ASSERT_NE(related, nullptr);
  ASSERT_EQ(related->rows().size(), 1U);
  EXPECT_EQ(related->rows().front().title, "Rembrandt van Rijn");

  for (int section = 0; section < 6; ++section) {
    SCOPED_TRACE(section);
    EXPECT_GT(preview.table.rectForRow({section, 0}).height(), 0) << "every section takes room";
  }
}

TEST_F(PreviewSectionsTest, ARowGrowsWhenItsTextArrives) {
  // Without a description and with a file id that has no file yet, the text row has nothing to
  // show, so the height measured below is that of an empty row.
  object->mediaContainer()->mediaEntry("ABOUT")->setTagValue("Description", std::nullopt);
  std::static_pointer_cast<MediaEntryLocalData>(object->mediaContainer()->mediaEntry("ABOUT"))->setTextFileId("T-LATE");
  preview.table.reloadData();
  preview.table.layoutRows();
  const int before = preview.table.rectForRow({1, 0}).height();
  PreviewObjects::writeText("T-LATE", QString("A text that came later and needs several lines. ").repeated(6));
  // Plays the part of a finished download: the file is written first, then the delegates are told.
  // The three ids have to name this object, its entry and the file set above.
  DownloadsManager::shared()->delegates().invoke(
      [](DownloadsManagerDelegate& delegate) { delegate.textFileDownloaded("PAINTING", "ABOUT", "T-LATE"); });
  // No reload or layout is called by the test here; the row has to grow from the notice alone once
  // the queue is drained.
  drainMainQueue();
  // The text is one sentence repeated six times, so it wraps over several lines. The margin of 60
  // keeps a small change of spacing from passing as growth.
  EXPECT_GT(preview.table.rectForRow({1, 0}).height(), before + 60);
}

// At the top the painting's picture with its title and dots for its five pictures, the text and the two
// children, the locked one with its badge; scrolled down the link, the three parents and the painter. No text is
// cut or elided anywhere.
TEST_F(PreviewSectionsTest, Pictures) {
  // Both lists must be empty. The caller's output then names the very texts that were cut or
  // elided.
  const auto readsWhole = [this] {
    EXPECT_EQ(ShownText::cuts(preview.window), QStringList());
    EXPECT_EQ(ShownText::elided(preview.window), QStringList());
  };
  preview.table.reloadData();
  // The checks sit in the callback so that they look at the window as it is laid out for the
  // picture, not at the size it had before. A failed ASSERT in it leaves only the callback.
  Screenshots::saveAtPhoneSizes(preview.window, "Preview", "every-kind-top", [&] {
    readsWhole();
    EXPECT_THAT(ShownText::inSight(preview.window),
                IsSupersetOf({"The night watch", "About the painting\n\nPainted in 1642 for the hall of the civic guard.",
                              "The captain", "The lieutenant"}));
    const auto* avatars = cell<ObjectAvatarsCell>(0);
    ASSERT_NE(avatars, nullptr);
    EXPECT_TRUE(avatars->pageControl()->isVisible());
    // One page for each of the five ids given to the picture section.
    EXPECT_EQ(avatars->pageControl()->numberOfPages(), 5);
    EXPECT_FALSE(avatars->playButton()->isVisible()) << "the first picture opens nothing";
    const auto* children = cell<ObjectChildrenCell>(2);
    ASSERT_NE(children, nullptr);
    // The second tile is the lieutenant, although his id was given first. The cast is unchecked,
    // so it relies on this collection holding only tile cells.
    const auto* locked = static_cast<ObjectTileCell*>(children->collectionView().cellForItem({0, 1}));
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->titleLabel()->text(), "The lieutenant");
    EXPECT_TRUE(locked->lockOvelayView()->isVisible());
  });
  // Section 5 is the last, so scrolling to it brings the lower sections into sight for the second
  // set of pictures.
  preview.table.scrollToRow({5, 0});
  Screenshots::saveAtPhoneSizes(preview.window, "Preview", "every-kind-bottom", [&] {
    readsWhole();
    EXPECT_THAT(ShownText::inSight(preview.window),
                IsSupersetOf({"The museum's page", "Night watch room", "Gallery of honour", "Rijksmuseum",
                              "Rembrandt van Rijn"}));
  });
}

}  // namespace preview_sections_test
