/*
 * Binds a soundtrack list to a museum with five spoken texts and checks the title and mode of each
 * row, which rows pass a tap on, and what makes the list refresh. Rows keep the order of the ids
 * given to the section, so the tests address them by index. Changes are announced through the
 * model, the settings or the downloads manager, and the main queue is drained before the rows are
 * read again.
 */
#include "core/AppUtilities.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/components/SmartCell.h"
#include "ui/preview/ObjectSoundtrackCell.h"
#include "ui/preview/ObjectSoundtrackDataSource.h"
#include "ui/preview/PreviewObjects.h"

#include <gtest/gtest.h>

#include <memory>

namespace object_soundtrack_cell_test {

namespace {

using Mode = SoundTrackViewModel::Mode;

// A museum's spoken texts in the states a row can show: ready, the main one, on its way, not to be had.
class ObjectSoundtrackCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsManager::shared()->setCurrentLanguageId("en");
    // T-COMING gets no file here, which is what keeps the COMING row loading until a test writes
    // it.
    for (const char* id : {"T-EN", "T-DE", "T-MAIN"}) PreviewObjects::writeText(id, "Words.");
    object = PreviewObjects::add(
        "MUSEUM", {{"ObjectClass", "museum"}},
        {{"EN", {{"MediaType", "speak"}, {"Language", "en"}, {"Description", "Welcome"}}, "T-EN"},
         {"DE", {{"MediaType", "speak"}, {"Language", "de"}, {"Description", "Willkommen"}}, "T-DE"},
         {"MAIN", {{"MediaType", "speak"}, {"Description", "Main"}, {"Description_de", "Haupttext"}}, "T-MAIN"},
         {"COMING", {{"MediaType", "speak"}, {"Description", "Coming"}}, "T-COMING"},
         {"EMPTY", {{"MediaType", "speak"}}}});
    // The callback notes the id of each tapped text and returns false. It captures the fixture, so
    // it must not be called after the fixture is gone.
    section = PreviewDataModel::CellData::create(PreviewDataModel::SectionType::soundtrack, object, model, true,
                                                 [this](const QString& id) {
                                                   picked.append(id);
                                                   return false;
                                                 });
    // UNKNOWN has no entry in the object and yields no row: six ids make five rows.
    section->setIds({"EN", "DE", "MAIN", "COMING", "EMPTY", "UNKNOWN"});
    model->setSelectedMainSpeakId("MAIN");
    cell->bind(section);
  }
  // Runs before the members are destroyed, so the cell goes while its section and model are still
  // there.
  void TearDown() override { delete cell; }

  TemporaryHome home;
  std::shared_ptr<ObjectLocalData> object;
  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  std::shared_ptr<PreviewDataModel::CellData> section;
  ObjectSoundtrackCell* cell = SmartCell::make<ObjectSoundtrackCell>();
  QStringList picked;
};

}  // namespace

TEST_F(ObjectSoundtrackCellTest, EachTextShowsItsTitleAndState) {
  const auto rows = cell->rows();
  // Stops the test on a wrong count, since the loop below would otherwise read past the five
  // expected rows.
  ASSERT_EQ(rows.size(), 5u) << "an id without entry is left out";
  struct Expected {
    QString name;
    Mode mode;
  };
  // A language puts its flag before the title, and MAIN and COMING have none. MAIN counts as
  // playing because it is the selected main text; no audio is started here. EMPTY has neither
  // description nor text file, so it borrows the name of the object's class and shows an error.
  const Expected expected[] = {
      {languageFlagEmoji("en") + " Welcome", Mode::ready},
      {languageFlagEmoji("de") + " Willkommen", Mode::ready},
      {"Main", Mode::playing},
      {"Coming", Mode::loading},
      {ObjectData::localizedText(ObjectData::ObjectClass::museum), Mode::error},
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].name, expected[i].name) << i;
    EXPECT_EQ(rows[i].mode, expected[i].mode) << i;
  }
}

TEST_F(ObjectSoundtrackCellTest, OnlyTextsThatCanBePlayedAreOffered) {
  auto& table = cell->tableView();
  auto* source = dynamic_cast<ObjectSoundtrackDataSource*>(cell->datasource().get());
  ASSERT_NE(source, nullptr);
  // All five rows are tapped, but COMING (loading) and EMPTY (error) never reach the callback.
  // MAIN does, although its mode is playing.
  for (int row = 0; row < 5; ++row) source->didSelectRow(table, {0, row});
  EXPECT_EQ(picked, QStringList({"EN", "DE", "MAIN"}));
}

TEST_F(ObjectSoundtrackCellTest, TheListFollowsTheMainTextAndArrivingFiles) {
  model->setSelectedMainSpeakId("EN");
  model->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(cell->rows()[0].mode, Mode::playing);
  // Only one row is the main text: as EN takes over, MAIN falls back to ready.
  EXPECT_EQ(cell->rows()[2].mode, Mode::ready);

  // A text file ends the loading of its row as an audio file does.
  PreviewObjects::writeText("T-COMING", "Here now.");
  // The report names the object, the entry and the text file, in that order.
  DownloadsManager::shared()->delegates().invoke(
      [](DownloadsManagerDelegate& delegate) { delegate.textFileDownloaded("MUSEUM", "COMING", "T-COMING"); });
  drainMainQueue();
  EXPECT_EQ(cell->rows()[3].mode, Mode::ready);
}

TEST_F(ObjectSoundtrackCellTest, ALanguageChangeAloneWaitsForTheModel) {
  SettingsManager::shared()->setCurrentLanguageId("de");
  SettingsManager::shared()->markChanged(false, false);
  drainMainQueue();
  // The settings have reported the change and the queue is empty, yet the old title stays until
  // the model reports too.
  EXPECT_EQ(cell->rows()[2].name, "Main");
  model->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(cell->rows()[2].name, "Haupttext");
  // This entry is tagged en and has no Description_de, so flag and title both stay.
  EXPECT_EQ(cell->rows()[0].name, languageFlagEmoji("en") + " Welcome") << "a text's own language decides";
}

}  // namespace object_soundtrack_cell_test
