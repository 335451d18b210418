/*
 * Checks how a text cell joins the text files and titles of an object's entries into one styled
 * text, and when it builds that text again. The bind helper wraps an object and a list of ids into
 * a section, adds it to the model and hands it to the cell; the tests then compare the plain text
 * shown. Later changes come as reports from the settings, the model or the downloads manager, and
 * take effect once the main queue has been drained.
 */
#include "ui/preview/ObjectTextCell.h"

#include "platform/ui/FittedTextView.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/components/SmartCell.h"
#include "ui/preview/PreviewObjects.h"

#include <QTextEdit>

#include <gtest/gtest.h>

namespace object_text_cell_test {

namespace {

using Attributes = AttributedText::Attributes;
using TextRun = AttributedText::Run;

// Holds one cell with its model and three text files on disk. The cell is declared last, so it is
// destroyed first, before the model and the temporary home.
class ObjectTextCellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsManager::shared()->setCurrentLanguageId("en");
    PreviewObjects::writeText("T-EN", "English text");
    PreviewObjects::writeText("T-DE", "Deutscher Text");
    PreviewObjects::writeText("T-ANY", "Any text");
  }
  std::shared_ptr<PreviewDataModel::CellData> bind(const std::shared_ptr<ObjectLocalData>& object, const QStringList& ids) {
    auto section = PreviewDataModel::CellData::create(PreviewDataModel::SectionType::text, object, model, true, nullptr);
    section->setIds(ids);
    // Each call appends another section, so a test that binds twice leaves both in the model while
    // the cell shows the second.
    model->appendSection(section);
    cell->bind(section);
    return section;
  }
  QString shown() const { return cell->textView()->toPlainText(); }

  TemporaryHome home;
  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  std::unique_ptr<ObjectTextCell> cell{SmartCell::make<ObjectTextCell>()};
};

}  // namespace

TEST_F(ObjectTextCellTest, TextsOfOtherLanguagesAreLeftOut) {
  const auto object = PreviewObjects::make(
      "OBJ", {},
      {{"EN", {{"MediaType", "textDoc"}, {"Language", "en"}}, "T-EN"},
       {"DE", {{"MediaType", "textDoc"}, {"Language", "de"}}, "T-DE"},
       {"DE-IGNORED", {{"MediaType", "textDoc"}, {"Language", "de"}, {"IgnoreLang", "true"}}, "T-ANY"},
       {"INDEPENDENT", {{"MediaType", "textDoc"}, {"Language", "independent"}}, "T-ANY"},
       {"NO-LANGUAGE", {{"MediaType", "textDoc"}}, "T-ANY"},
       {"SPEAK", {{"MediaType", "speak"}}, "T-ANY"},
       {"NO-TYPE", {}, "T-ANY"}});
  // DE drops out for its language, SPEAK and NO-TYPE because they are not of type textDoc, and
  // MISSING because it has no entry. That leaves EN and three entries sharing T-ANY: one with
  // IgnoreLang, one marked independent and one without a language.
  bind(object, {"DE", "EN", "DE-IGNORED", "INDEPENDENT", "NO-LANGUAGE", "SPEAK", "NO-TYPE", "MISSING"});
  EXPECT_EQ(shown(), "English text\n\nAny text\n\nAny text\n\nAny text\n\n");

  SettingsManager::shared()->setCurrentLanguageId("de");
  SettingsManager::shared()->markChanged(false, false);
  drainMainQueue();
  // DE heads the list of ids, so its text comes first as soon as German is current.
  EXPECT_TRUE(shown().startsWith("Deutscher Text")) << "the settings re-filter the texts";
}

TEST_F(ObjectTextCellTest, TitlesAndTextsTakeTheirLooks) {
  struct Case {
    const char* name;
    PreviewObjects::Entry entry;
    // No value means that the entry gives no text at all; an empty list means that there is a text
    // without any runs yet.
    std::optional<std::vector<TextRun>> runs;
  };
  // The title takes the description look and the text below it the text look. Without a title the
  // text itself takes the description look, unless ParentSoundtrack ties it to a spoken text. An
  // entry whose file has not arrived still gives a value, with no runs.
  const std::vector<Case> cases{
      {"a title and a text", {"E", {{"MediaType", "textDoc"}, {"Description", "Title"}}, "T-EN"},
       std::vector<TextRun>{{"Title\n\n", Attributes::description}, {"English text\n\n", Attributes::text}}},
      {"a title without a text file", {"E", {{"MediaType", "textDoc"}, {"Description", "Title"}}},
       std::vector<TextRun>{{"Title\n\n", Attributes::description}}},
      {"a text without a title looks like one", {"E", {{"MediaType", "textDoc"}}, "T-EN"},
       std::vector<TextRun>{{"English text\n\n", Attributes::description}}},
      {"unless it belongs to a spoken text", {"E", {{"MediaType", "textDoc"}, {"ParentSoundtrack", "S"}}, "T-EN"},
       std::vector<TextRun>{{"English text\n\n", Attributes::text}}},
      {"a text file not there yet", {"E", {{"MediaType", "textDoc"}}, "T-LATER"}, std::vector<TextRun>{}},
      {"neither title nor text", {"E", {{"MediaType", "textDoc"}}}, std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const auto object = PreviewObjects::make("OBJ", {}, {test.entry});
    const auto text = ObjectTextCell::attributedText(*object->mediaContainer()->mediaEntry("E"));
    // Must hold before the runs are compared, because the expected runs are dereferenced whenever
    // the cell returned a text.
    ASSERT_EQ(text.has_value(), test.runs.has_value());
    if (text) {
      EXPECT_EQ(text->runs(), *test.runs);
    }
  }
}

TEST_F(ObjectTextCellTest, ATextFileArrivingForAListedEntryOfTheObjectBringsItsText) {
  const auto object = PreviewObjects::make("OBJ", {}, {{"LATE", {{"MediaType", "textDoc"}}, "T-LATE"}});
  bind(object, {"LATE"});
  EXPECT_EQ(shown(), "");
  // The file is in place before any report, so an empty cell after the first two reports shows
  // that the ids were turned down, not that the file was missing.
  PreviewObjects::writeText("T-LATE", "Arrived");
  const auto report = [](const QString& objectId, const QString& mediaId) {
    DownloadsManager::shared()->delegates().invoke(
        [&](DownloadsManagerDelegate& delegate) { delegate.textFileDownloaded(objectId, mediaId, "T-LATE"); });
    drainMainQueue();
  };
  // Each of these two reports has one id right and the other wrong: the object and the entry must
  // both match.
  report("OTHER", "LATE");
  report("OBJ", "UNLISTED");
  EXPECT_EQ(shown(), "") << "not this cell's text";
  report("OBJ", "LATE");
  EXPECT_EQ(shown(), "Arrived\n\n");
}

TEST_F(ObjectTextCellTest, AModelChangeRebuildsOnlyForANewLanguage) {
  const auto object = PreviewObjects::make("OBJ", {}, {{"EN", {{"MediaType", "textDoc"}, {"Language", "en"}}, "T-EN"}});
  bind(object, {"EN"});
  // Changing the file behind the cell's back makes a rebuild visible: the old words can only stay
  // if the file was not read again.
  PreviewObjects::writeText("T-EN", "Changed on disk");
  model->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(shown(), "English text\n\n") << "same language: no rebuild";
  SettingsManager::shared()->setCurrentLanguageId("de");
  // Only the model reports here, not the settings, and the new language is still picked up.
  model->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(cell->displayedLangId(), "de");
  // The sole entry is English, so the rebuild for German leaves nothing to show.
  EXPECT_EQ(shown(), "");
}

TEST_F(ObjectTextCellTest, AReusedCellShowsNothingUntilItIsBoundAgain) {
  const auto object = PreviewObjects::make("OBJ", {}, {{"EN", {{"MediaType", "textDoc"}}, "T-EN"}});
  bind(object, {"EN"});
  cell->prepareForReuse();
  EXPECT_EQ(shown(), "");
  // Reuse drops the section as well as the text, so the cell no longer refers to the old object.
  EXPECT_EQ(cell->cellData(), nullptr);
}

TEST_F(ObjectTextCellTest, TheRowGrowsWithItsText) {
  const auto object = PreviewObjects::make("OBJ", {}, {{"E", {{"MediaType", "textDoc"}, {"Description", "Title"}}}});
  bind(object, {"E"});
  // Height of the title alone at width 360, the base for the comparison below.
  const int oneTitle = cell->heightForWidth(360);
  // 24 characters repeated 40 times give 960, far more than one line at either width.
  PreviewObjects::writeText("T-LONG", QString("A long text that wraps. ").repeated(40));
  const auto longer = PreviewObjects::make("OBJ", {}, {{"E", {{"MediaType", "textDoc"}, {"Description", "Title"}}, "T-LONG"}});
  bind(longer, {"E"});
  // The title is the same in both objects, so the extra height of over 100 comes from the text.
  EXPECT_GT(cell->heightForWidth(360), oneTitle + 100);
  EXPECT_GT(cell->heightForWidth(360), cell->heightForWidth(430)) << "narrower is taller";
}

}  // namespace object_text_cell_test
