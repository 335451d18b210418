/*
 * Checks a cell that shows an object's web links as tiles, on its own and inside a preview table.
 * A test builds entries with webLink(), turns them into a section and binds it; the tiles are then
 * read from the cell's data source, where links with a shared key or type have been merged and
 * those in other languages left out. A tap on a tile travels back through the section's callback
 * into the list of picked ids.
 */
#include "ui/preview/ObjectExternalLinkCell.h"

#include "platform/ui/CollectionView.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"
#include "ui/components/SmartCell.h"
#include "ui/preview/ExternalLinkCollectionViewCell.h"
#include "ui/preview/ExternalLinkObjectDataSource.h"
#include "ui/preview/PickingSections.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewTable.h"

#include <gtest/gtest.h>

namespace object_external_link_cell_test {

namespace {

using Entry = PreviewObjects::Entry;

// The model, the list of picked ids and the making of sections come from PickingSections; the
// fixture adds the cell and the helpers to fill and read it.
class ObjectExternalLinkCellTest : public ::testing::Test, protected PickingSections {
 protected:
  void SetUp() override { SettingsManager::shared()->setCurrentLanguageId("en"); }

  std::shared_ptr<PreviewDataModel::CellData> section(const std::vector<Entry>& entries) {
    QStringList ids;
    for (const Entry& entry : entries) ids.append(entry.mediaId);
    return pickingSection(PreviewDataModel::SectionType::externalLink, PreviewObjects::make("OBJ", {}, entries), ids);
  }
  QStringList shownIds() const {
    QStringList ids;
    // Reads the first section without asking whether there is one, so the cell must have been
    // bound before.
    for (const auto& tile : cell->datasource()->items()->front()) ids.append(tile.mediaId);
    return ids;
  }

  std::unique_ptr<ObjectExternalLinkCell> cell{SmartCell::make<ObjectExternalLinkCell>()};
};

Entry webLink(const QString& id, TaggableData::Tags tags) {
  tags.emplace("MediaType", "webLink");
  tags.emplace("LinkUrl", "https://example.org/" + id);
  return {id, tags};
}

}  // namespace

TEST_F(ObjectExternalLinkCellTest, OneTilePerLinkKeyInTheCurrentLanguage) {
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    QStringList shown;
  };
  // The key decides before the type: in the third case A and B share the type video, but B has the
  // key x and so keeps its own tile. Links with neither, as A and C in the fourth case, both stay.
  const std::vector<Case> cases{
      {"the same key: the first",
       {webLink("A", {{"LinkKey", "shop"}}), webLink("B", {{"LinkKey", "shop"}}), webLink("C", {{"LinkKey", "tickets"}})},
       {"A", "C"}},
      {"the same type without keys: the first",
       {webLink("A", {{"LinkType", "wikipedia"}}), webLink("B", {{"LinkType", "wikipedia"}}), webLink("C", {{"LinkType", "video"}})},
       {"A", "C"}},
      {"a key wins over the type", {webLink("A", {{"LinkType", "video"}}), webLink("B", {{"LinkType", "video"}, {"LinkKey", "x"}})},
       {"A", "B"}},
      {"no type and no key: all", {webLink("A", {}), webLink("B", {{"LinkType", "nonsense"}}), webLink("C", {})}, {"A", "B", "C"}},
      {"languages",
       {webLink("DE", {{"Language", "de"}}), webLink("EN", {{"Language", "en"}}), webLink("ANY", {{"Language", "independent"}}),
        webLink("IGNORED", {{"Language", "de"}, {"IgnoreLang", "true"}})},
       {"EN", "ANY", "IGNORED"}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    // One cell serves all cases, so each bind must also clear the tiles of the case before.
    cell->bind(section(test.entries));
    EXPECT_EQ(shownIds(), test.shown);
  }
}

TEST_F(ObjectExternalLinkCellTest, TheSameTilesAreNotShownAgainAndATapOpensTheLink) {
  cell->resize(360, 300);
  cell->show();
  const auto data = section({webLink("A", {{"Description", "Homepage"}}), webLink("B", {{"Description", "Tickets"}})});
  cell->bind(data);
  // Counted after the bind, which may load the tiles itself; only a reload caused by the change
  // notice would raise the number.
  const int reloads = cell->reloadCount();
  data->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(cell->reloadCount(), reloads);
  EXPECT_EQ(cell->datasource()->items()->front().at(1).description, "Tickets");
  cell->collectionView().selectItem({0, 1});
  EXPECT_EQ(picked, QStringList{"B"});
}

TEST_F(ObjectExternalLinkCellTest, ALongLinkWrapsWithinTheTile) {
  const QSize shortTile = ExternalLinkCollectionViewCell::sizeFor("Homepage", 1000);
  const QSize longTile = ExternalLinkCollectionViewCell::sizeFor(QString("Opening times and prices ").repeated(6), 1000);
  // A tile is 360 wide at most and takes the offered width when that is less: 1000 gives 360, 344
  // gives 344. Text that does not fit the width adds height instead.
  EXPECT_EQ(shortTile.width(), 360);
  EXPECT_EQ(longTile.width(), 360);
  EXPECT_GT(longTile.height(), shortTile.height());
  EXPECT_EQ(ExternalLinkCollectionViewCell::sizeFor("Homepage", 344).width(), 344) << "never wider than the window";
}

TEST_F(ObjectExternalLinkCellTest, Pictures) {
  PreviewTable preview(model);
  section({webLink("A", {{"Description", "Homepage of the museum"}}), webLink("B", {{"Description", "Tickets"}}),
           webLink("C", {{"Description", QString("Opening times, prices and how to get here by train or bus")}})});
  preview.table.reloadData();
  // One tile under the other, each as wide as the window lets it be; the long title wraps within its taller tile.
  Screenshots::saveAtPhoneSizes(preview.window, "PreviewLinks", "three-links", [&] {
    const QString longTitle = "Opening times, prices and how to get here by train or bus";
    EXPECT_EQ(ShownText::inSight(preview.window), QStringList({"Homepage of the museum", "Tickets", longTitle}));
    EXPECT_EQ(ShownText::cuts(preview.window), QStringList());
    EXPECT_EQ(ShownText::elided(preview.window), QStringList());
    auto* links = dynamic_cast<ObjectExternalLinkCell*>(preview.table.cellForRow({0, 0}));
    ASSERT_NE(links, nullptr);
    std::vector<QWidget*> tiles;
    for (int item = 0; item < 3; ++item) {
      tiles.push_back(links->collectionView().cellForItem({0, item}));
      ASSERT_NE(tiles.back(), nullptr);
      // The tile's own origin is mapped to the window, because its position is relative to its
      // parent inside the collection view; the rectangle must lie wholly within the window.
      EXPECT_TRUE(preview.window.rect().contains(QRect(tiles.back()->mapTo(&preview.window, QPoint()), tiles.back()->size())));
    }
    EXPECT_EQ(ShownText::overlaps(tiles), QStringList());
    EXPECT_LT(tiles[0]->y(), tiles[1]->y());
    EXPECT_LT(tiles[1]->y(), tiles[2]->y());
    EXPECT_GT(tiles[2]->height(), tiles[1]->height());
  });
}

}  // namespace object_external_link_cell_test
