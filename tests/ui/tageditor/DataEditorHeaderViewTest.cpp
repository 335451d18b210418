/*
 * Drives the header of the tag editor without a window, checking when its reset button shows and
 * what a press does to the items. A press goes from the header through the write handler into a
 * tag table, which changes the items. The tests then drain the main queue before they check tags
 * and button again.
 */
#include "ui/tageditor/DataEditorHeaderView.h"

#include "model/ObjectLocalData.h"
#include "ui/tageditor/TagEditorFixture.h"

#include <QPushButton>

namespace data_editor_header_view_test {

namespace {

const QString place = QStringLiteral("lat:48.100000,lon:11.500000,rad:5.000000");

class DataEditorHeaderViewTest : public TagEditorFixture {
 protected:
  // A header over the items' place, resetting through a tag table as the table view wires it.
  void show(Items items, std::optional<QString> key = QStringLiteral("ObjectCoords")) {
    source = table(items);
    header.setSection(key, items);
    // The handler reads the source member when it runs, so after a second show() it writes through
    // the newer table. It also dereferences the key, so without one it must not be called.
    header.setWriteHandler([this, key](const std::optional<QString>& value) {
      return source->writeTag(*key, value, TaggableDataTableDataSource::WriteMode::userBatch);
    });
    header.observeEditedData();
  }
  bool buttonShown() const { return !header.clearButton()->isHidden(); }

  std::shared_ptr<TaggableDataTableDataSource> source;
  DataEditorHeaderView header;
};

}  // namespace

TEST_F(DataEditorHeaderViewTest, TheResetButtonShowsWhileAnItemHasThePlaceAndClearsItEverywhere) {
  const Items items{own("H1"), own("H2", {{"ObjectCoords", place}}), own("H3")};
  show({items[0], items[2]});
  EXPECT_FALSE(buttonShown());
  show(items);
  ASSERT_TRUE(buttonShown());
  header.clearButtonIsPressed();
  drainMainQueue();
  for (const auto& item : items) EXPECT_EQ(item->tags().count("ObjectCoords"), 0u);
  EXPECT_FALSE(buttonShown());
}

TEST_F(DataEditorHeaderViewTest, AResetHidesThePlaceTheServerCopyHolds) {
  // The copy starts without a place of its own, so the button shows because of the server's value.
  // Erasing a tag could not hide that value.
  const auto server = PreviewObjects::addServer("SRV", {{"ObjectCoords", place}, {"CreatorId", "ME"}});
  const auto copy = ObjectLocalData::createLocalCopy(server);
  WorldLocalData::shared()->addObject(copy);
  show({copy});
  ASSERT_TRUE(buttonShown());
  header.clearButtonIsPressed();
  drainMainQueue();
  EXPECT_EQ(copy->tags().at("ObjectCoords"), std::nullopt) << "an own entry without value hides the master's";
  EXPECT_EQ(copy->tagValue("ObjectCoords"), std::nullopt);
  EXPECT_FALSE(buttonShown());
}

TEST_F(DataEditorHeaderViewTest, WithoutAKeyThereIsNoReset) {
  const auto located = own("K1", {{"ObjectCoords", place}});
  show({located}, std::nullopt);
  EXPECT_FALSE(buttonShown());
  header.clearButtonIsPressed();
  EXPECT_EQ(located->tagValue("ObjectCoords"), place);
}

}  // namespace data_editor_header_view_test
