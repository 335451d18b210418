/*
 * Checks the view that lists an object's contents in the nine sections of a table: how many rows
 * each list gives, which sections carry a title, and what text and image a row shows. A test fills
 * a Content and passes it to setContent, while the object itself comes separately through
 * setObjectData. Row counts and titles are asked from the view directly. Cells have to be shown
 * and laid out before they can be read, which shownCell does.
 */
#include "ui/objects/ObjectShowView.h"

#include "platform/ui/TableView.h"
#include "support/Screenshots.h"
#include "ui/objects/ObjectShowCell.h"
#include "ui/preview/PreviewObjects.h"

#include <QLabel>
#include <QTextEdit>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace object_show_view_test {

namespace {

using Section = ObjectShowView::Section;

class ObjectShowViewTest : public ::testing::Test {
 protected:
  void SetUp() override { view.resize(360, 640); }

  // Asks the view as the table's source of rows, so the count needs no layout and no visible
  // window.
  int rows(Section section) { return view.numberOfRows(*view.table(), int(section)); }
  // The view is shown first because a child widget does not count as visible while its window is
  // hidden, and the tests ask isVisible() of the labels. The result is null if there is no cell in
  // that row or if it is of another type.
  ObjectShowCell* shownCell(Section section, int row) {
    view.show();
    view.table()->layoutRows();
    return qobject_cast<ObjectShowCell*>(view.table()->cellForRow({int(section), row}));
  }

  ObjectShowView view;
};

// ids(3) gives ID0, ID1 and ID2. No objects or entries exist under these names, so the row counts
// follow from the lists alone.
QStringList ids(int count) {
  QStringList list;
  for (int i = 0; i < count; ++i) list.append(QStringLiteral("ID%1").arg(i));
  return list;
}

}  // namespace

TEST_F(ObjectShowViewTest, AFreshViewHasNineEmptySectionsWithoutTitles) {
  ASSERT_EQ(view.table()->numberOfSections(), 9);
  for (int section = 0; section < 9; ++section) {
    EXPECT_EQ(view.table()->numberOfRows(section), 0) << section;
    EXPECT_FALSE(view.headerTitle(section)) << section;
  }
  // Raw values run from 0 to 8, and a number on either side of that range gives no section.
  EXPECT_FALSE(ObjectShowView::sectionFromRawValue(9));
  EXPECT_FALSE(ObjectShowView::sectionFromRawValue(-1));
  EXPECT_EQ(ObjectShowView::sectionFromRawValue(4), Section::childrenObject);
}

TEST_F(ObjectShowViewTest, RowsFollowTheSectionsLists) {
  // Not every list gives one row for each id. Children stand two to a row, rounded up: five need
  // three rows, four need two. Several avatars share a row. A single spoken text gives a player
  // and no soundtrack rows, while three give the player and three rows.
  const struct {
    const char* name;
    std::function<void(ObjectShowView::Content&)> fill;
    Section section;
    int expected;
  } cases[] = {
      {"alt text alone gives the avatar row", [](auto& c) { c.hasSpeakAltText = true; }, Section::avatar, 1},
      {"several avatars share one row", [](auto& c) { c.avatarIds = ids(3); }, Section::avatar, 1},
      {"a text document", [](auto& c) { c.currentTextDoc = "A"; }, Section::text, 1},
      {"one spoken text: a player", [](auto& c) { c.mainSpeakIds = ids(1); }, Section::player, 1},
      {"one spoken text: no soundtrack", [](auto& c) { c.mainSpeakIds = ids(1); }, Section::soundtrack, 0},
      {"three spoken texts: a player", [](auto& c) { c.mainSpeakIds = ids(3); }, Section::player, 1},
      {"three spoken texts: three soundtrack rows", [](auto& c) { c.mainSpeakIds = ids(3); }, Section::soundtrack, 3},
      {"five children in three rows", [](auto& c) { c.childrenObjectIds = ids(5); }, Section::childrenObject, 3},
      {"four children in two rows", [](auto& c) { c.childrenObjectIds = ids(4); }, Section::childrenObject, 2},
      {"linked objects", [](auto& c) { c.linkedObjectIds = ids(2); }, Section::linkedObject, 2},
      {"parent objects", [](auto& c) { c.parentObjectIds = ids(1); }, Section::parentObject, 1},
      {"external links", [](auto& c) { c.externalLinkIds = ids(4); }, Section::externalLink, 4},
      {"related objects", [](auto& c) { c.relatedObjectIds = ids(2); }, Section::relatedObject, 2},
  };
  for (const auto& c : cases) {
    ObjectShowView::Content content;
    c.fill(content);
    // The same view serves all the cases, so each call has to replace what the last one set: after
    // five children, four have to bring three rows down to two.
    view.setContent(content);
    EXPECT_EQ(rows(c.section), c.expected) << c.name;
  }
}

TEST_F(ObjectShowViewTest, ThreeSectionsAreTitledWhileTheyHoldSomething) {
  ObjectShowView::Content content;
  content.childrenObjectIds = ids(1);
  content.externalLinkIds = ids(1);
  content.relatedObjectIds = ids(1);
  // The linked object and the avatar are there to be missing from the result: their sections hold
  // rows but have no title.
  content.linkedObjectIds = ids(1);
  content.avatarIds = ids(1);
  view.setContent(content);
  std::map<int, QString> titles;
  for (int section = 0; section < 9; ++section)
    if (const auto title = view.headerTitle(section)) titles[section] = *title;
  EXPECT_EQ(titles, (std::map<int, QString>{{int(Section::childrenObject), "Contents"},
                                            {int(Section::externalLink), "Learn more about this"},
                                            {int(Section::relatedObject), "Maybe also interesting"}}));
}

TEST_F(ObjectShowViewTest, EntryRowsShowTheEntrysDescriptionElseTheObjectsInTheEntrysLanguage) {
  // SPEAK1 has no description and falls back to the object's, in German: "Turm". The other entries
  // have a description of their own, which wins. The object is handed to the view directly,
  // whereas RELATED is registered with add, as the view gets only its id.
  const auto object = PreviewObjects::make(
      "OBJ", {{"Description", "Tower"}, {"Description_de", "Turm"}},
      {{"SPEAK1", {{"MediaType", "speak"}, {"Language", "de"}}},
       {"SPEAK2", {{"MediaType", "speak"}, {"Description", "The bells"}}},
       {"LINK", {{"MediaType", "webLink"}, {"Description", "Homepage"}}},
       {"PARENT", {{"MediaType", "relatedObj"}, {"Description", "The town"}}}});
  PreviewObjects::add("RELATED", {{"Description", "Bridge"}, {"Description_de", "Brücke"}});
  view.setObjectData(object);
  ObjectShowView::Content content;
  // GONE has no media entry, and UNKNOWN below has no object.
  content.mainSpeakIds = {"SPEAK1", "SPEAK2", "GONE"};
  content.externalLinkIds = {"LINK"};
  content.parentObjectIds = {"PARENT"};
  content.relatedObjectIds = {"RELATED", "UNKNOWN"};
  content.currentLangId = "de";
  content.currentTextDoc = "<b>Not markup</b>";
  view.setContent(content);
  view.resize(360, 2000);

  // An id that leads nowhere still keeps its row, so row numbers go on matching positions in the
  // lists. The row is blank, with neither text nor image.
  const struct {
    Section section;
    int row;
    QString text;
    bool hasImage;
  } cases[] = {
      {Section::soundtrack, 0, "Turm", true},       {Section::soundtrack, 1, "The bells", true},
      {Section::soundtrack, 2, "", false},          {Section::externalLink, 0, "Homepage", true},
      {Section::parentObject, 0, "The town", true}, {Section::relatedObject, 0, "Brücke", true},
      {Section::relatedObject, 1, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.section) << "/" << c.row);
    auto* cell = shownCell(c.section, c.row);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->textLabel()->text(), c.text);
    EXPECT_EQ(cell->textLabel()->isVisible(), !c.text.isEmpty());
    EXPECT_EQ(cell->imageLabel()->isVisible(), c.hasImage);
  }
  auto* text = shownCell(Section::text, 0);
  ASSERT_TRUE(text);
  // The tags come back unchanged only if the text was set as plain text. Read as HTML, they would
  // have vanished from toPlainText.
  EXPECT_EQ(text->textView()->toPlainText(), "<b>Not markup</b>");
  Screenshots::saveAtPhoneSizes(view, "ObjectShowView", "entries");
}

TEST_F(ObjectShowViewTest, WithoutAnObjectEveryRowIsEmpty) {
  ObjectShowView::Content content;
  content.externalLinkIds = {"LINK"};
  content.avatarIds = {"AVATAR"};
  // setObjectData is not called in this test. The rows are still counted from the lists, but there
  // is nothing to fill them with.
  view.setContent(content);
  auto* cell = shownCell(Section::externalLink, 0);
  ASSERT_TRUE(cell);
  EXPECT_FALSE(cell->textLabel()->isVisible());
  // The avatar row falls back to an ordinary cell here, and mainAvatarsCell stays null.
  EXPECT_TRUE(qobject_cast<ObjectShowCell*>(view.table()->cellForRow({int(Section::avatar), 0})))
      << "no avatar cell without an object";
  EXPECT_FALSE(view.mainAvatarsCell());
}

}  // namespace object_show_view_test
