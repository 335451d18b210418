/*
 * Tests the lookup of interface texts, which are kept in one JSON table per area, and the key
 * lists that go with them. The first part works on the tables built into the program: how a
 * missing text is shown, whether the listed keys all have texts, and whether format texts have
 * their placeholders. The second part writes small tables into a temporary folder, to see what
 * damaged files and simultaneous first lookups do. Because the shared instance can be replaced
 * there, its fixture resets it after each test.
 */
#include "core/Constants.h"
#include "core/DataEditorTextKey.h"
#include "core/GeneralTextKey.h"
#include "core/Localization.h"
#include "platform/app/SharedInstance.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

namespace localization_test {

namespace {

using Constants::HomeView::Strings;

struct LookupCase {
  const char* table;
  QString key;
  QString expected;
};

TEST(Localization, KeysWithoutTextShowBetweenAsterisks) {
  // Keys are case-sensitive and belong to one table, so "OK" and a key of another table count as
  // missing. A missing table gives the same result as a missing key, and an empty key leaves just
  // the four asterisks.
  const std::vector<LookupCase> cases{
      {"Localizable", "ok", "OK"},
      {"HomeView", "noSuchKey", "**noSuchKey**"},
      {"TaggableData", "", "****"},  // the empty date prefix and suffix
      {"HomeView", "ok", "**ok**"},  // a key of another table
      {"Localizable", "OK", "**OK**"},
      {"NoSuchTable", "ok", "**ok**"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(localizedString(c.key, c.table), c.expected) << c.table << " " << c.key.toStdString();
  }
}

TEST(Localization, KeyEnumerationsUseTheirOwnTables) {
  // Each of the three functions takes a key type of its own and finds the table without being told
  // its name.
  EXPECT_EQ(localizedText(Strings::settingsAccText), "Settings");
  EXPECT_EQ(localizedGeneralText(GeneralTextKey::cancel), "Cancel");
  EXPECT_EQ(localizedDataEditorText(DataEditorTextKey::editTitle), "Edit");
}

TEST(Localization, HomeViewKeysAreTheirNamesInDeclarationOrder) {
  // Stops the test on a wrong count. A new key has to be counted here and in the table sizes
  // below.
  ASSERT_EQ(Constants::HomeView::allStrings.size(), 81u);
  EXPECT_EQ(rawValue(Constants::HomeView::allStrings.front()), "previewSoundtracksHeader");
  EXPECT_EQ(rawValue(Strings::silenModeWarningText), "silenModeWarningText");
  EXPECT_EQ(rawValue(Constants::HomeView::allStrings.back()), "favouriteOffAccText");
  // Every key must survive the way to its name and back, so two keys with the same name would
  // fail.
  for (const Strings key : Constants::HomeView::allStrings) {
    EXPECT_EQ(Constants::HomeView::stringsFromRawValue(rawValue(key)), key) << rawValue(key).toStdString();
  }
  // Names must match to the letter. The key is silenModeWarningText, so the spelling with a t is
  // unknown, and playMainSpeek has a text in the HomeView table without being one of these keys.
  for (const QString text : {"", "PreviewSoundtracksHeader", "silentModeWarningText", "playMainSpeek"}) {
    EXPECT_EQ(Constants::HomeView::stringsFromRawValue(text), std::nullopt) << text.toStdString();
  }
}

TEST(Localization, GeneralAndDataEditorKeysAreTheirNamesInDeclarationOrder) {
  // As with the home view, the first and last names fix the ends of the list, and the one in
  // between is a sample.
  ASSERT_EQ(allGeneralTextKeys.size(), 32u);
  EXPECT_EQ(rawValue(allGeneralTextKeys.front()), "back");
  EXPECT_EQ(rawValue(GeneralTextKey::toRemove), "toRemove");
  EXPECT_EQ(rawValue(allGeneralTextKeys.back()), "pickerCellAccFormat");
  ASSERT_EQ(allDataEditorTextKeys.size(), 17u);
  EXPECT_EQ(rawValue(allDataEditorTextKeys.front()), "typeHereDescription");
  EXPECT_EQ(rawValue(DataEditorTextKey::typeHereIdentificator), "typeHereIdentificator");
  EXPECT_EQ(rawValue(allDataEditorTextKeys.back()), "anotherObjects");
}

struct TableSize {
  const char* table;
  int keys;
};

TEST(Localization, EveryTableLoadsWithItsKeys) {
  // The sums give the exact number of keys in each file: Localizable has 43 and HomeView 131. The
  // leading 32, 81 and 17 of Localizable, HomeView and DataEditor equal the lengths of the key
  // lists checked above. Adding or removing a text means changing the sum.
  const std::vector<TableSize> tables{
      {"Localizable", 32 + 2 + 1 + 2 + 3 + 1 + 2},
      {"HomeView", 81 + 16 + 4 + 6 + 3 + 7 + 1 + 2 + 2 + 2 + 2 + 3 + 2},
      {"TaggableData", 77 + 28 + 9 + 6 + 6 + 4 + 1 + 1 + 2},
      {"ObjectDataView", 1 + 3 + 3 + 1 + 2 + 17 + 1 + 6 + 16 + 8 + 16 + 1 + 2 + 1 + 4 + 7 + 1 + 2},
      {"Settings", 2 + 4 + 14 + 56 + 1 + 6 + 1}, {"Filter", 15 + 5 + 1 + 2 + 14 + 1}, {"DataEditor", 17 + 1 + 5}, {"Map", 3 + 1 + 1 + 3},
      {"SyncFlagState", 2 + 5 + 6 + 1},
  };
  for (const auto& t : tables) {
    // The path starts with a colon, so the tables are read from the resources built into the
    // program and not from disk.
    QFile file(QStringLiteral(":/strings/%1.json").arg(t.table));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << t.table;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    ASSERT_TRUE(document.isObject()) << t.table;
    EXPECT_EQ(document.object().size(), t.keys) << t.table;
    // An empty key with a text would change the "****" that an empty key has to give.
    EXPECT_FALSE(document.object().contains("")) << t.table;
  }
}

struct KeySet {
  const char* table;
  QStringList keys;
};

// Works for each of the key enumerations: the array's element type selects the matching
// rawValue().
template <class E, std::size_t N>
QStringList rawValues(const std::array<E, N>& cases) {
  QStringList texts;
  for (const E value : cases) texts.append(rawValue(value));
  return texts;
}

TEST(Localization, EveryListedKeyHasAText) {
  // Keys that are not in an enumeration are written out, so a table may appear several times, once
  // for each group of keys.
  const std::vector<KeySet> sets{
      {"HomeView", rawValues(Constants::HomeView::allStrings)},
      {"Localizable", rawValues(allGeneralTextKeys)},
      {"DataEditor", rawValues(allDataEditorTextKeys)},
      {"HomeView",
       {"playMainSpeek", "linkGeneral", "linkWikipedia", "linkVideo", "linkHomepage", "linkSocialProfile", "linkImage",
        "goToHistory", "goToParent", "goToChild", "goToAuthor", "goToStyle", "goToGeneral", "goToLector", "goToSpot",
        "leaveSpot"}},
      {"TaggableData", {"web", "ios", "android", "appleCar", "androidAuto"}},
      {"TaggableData",
       {"undefined", "museum", "artGallery", "book", "exhibition", "building", "concept", "team", "person", "project",
        "painting", "photo", "illustration", "sculpture", "relief", "architecture", "diorama", "object3D",
        "distantView", "detail", "locationPlan", "logicalGroup", "place"}},
      {"TaggableData", {"background", "exclusive", "permanent"}},
      {"TaggableData",
       {"homepage", "wikipedia", "lexicon", "socialMedia", "video", "image", "contact", "openingTime", "navigate"}},
      {"TaggableData", {"author", "style", "prefPrevious", "prefNext"}},
      {"TaggableData", {"invisible", "showMin", "showAll"}},
      {"TaggableData", {"internally", "externally", "requestUser"}},
      {"TaggableData", {"about", "century", "BC", "AC"}},
      {"TaggableData",
       {"consistCreationTimeNotSetFormat", "consistCreatorNotSetFormat", "consistNoMediaTypeFormat",
        "consistAvatarFileNotSetFormat", "consistUrlNotSetFormat", "consistBadUrlProtocolFormat",
        "consistRelatedNotSetFormat", "consistLanguageNotResetFormat", "consistLanguageNotSetFormat",
        "consistOrphanFoundFormat", "consistAcquisitionNotSetFormat", "consistAcquisitionNotResetFormat",
        "analyserRepairAll"}},
      {"ObjectDataView",
       {"analyserRepairAll", "publishAlertTitle", "publishAlertMessage", "publishAlertTextFieldPlaceholder", "editTitle"}},
      {"ObjectDataView",
       {"addNewTitle", "cloneTitle", "setMainAvatarTitle", "mediaNotAdded", "emptyMediaListTitle", "emptyMediaListMessage"}},
      {"TaggableData",
       {"deleteSelectedEntriesAlertMessage", "orderSelectedEntriesAlertMessage", "orderByCreationTime", "orderAsSelected"}},
      {"ObjectDataView",
       {"mergeFilesMissingFormat", "mergeEditingOffText", "mergeTooFewText", "mergeRightMissingFormat",
        "mergeMustStayFormat", "mergeActivatorTakenFormat", "mergeEntryTakenFormat", "mergeFilesNotCopiedFormat",
        "mediaNotMovedText"}},
      {"HomeView", {"gotoPlayingFilter", "gotoSettings", "gotoObjectsHistory"}},
      {"SyncFlagState", {"serverMessage", "serverResponse", "moreServerMessages"}},
      {"SyncFlagState", {"isCommiting", "hasProblems", "hasLocalChanges", "hasPendingChanges", "noLocalChanges"}},
      {"Settings", {"confirmLicenseAlertTitle", "confirmLicenseMessage"}},
      {"Filter",
       {"forChildren", "forTeens", "forAdults", "forSeniors", "fun", "inappropriate", "professional", "amateurish",
        "scientifical", "religious", "rightWing", "leftist", "forVImpaired", "nonVImpaired", "paidContent"}},
      {"Filter", {"obligatory", "prefer", "irrelevant", "avoid", "exclude"}},
  };
  for (const auto& set : sets) {
    for (const QString& key : set.keys) {
      // Asks for the text itself instead of calling localizedString(), whose fallback "**key**" is
      // not empty and would hide a missing text.
      const auto text = Localization::shared()->text(set.table, key);
      EXPECT_TRUE(text && !text->isEmpty()) << set.table << " " << key.toStdString();
    }
  }
}

// Keys ending in "Format" take their values in the order the key names them.
TEST(Localization, FormatTextsHaveTheirPlaceholders) {
  // The number is how many placeholders the text has to contain, counted from %1 without a gap.
  const std::vector<std::tuple<QString, QString, int>> formats{
      {"HomeView", "selectedLanguageFormat", 1},
      {"HomeView", "enterExclusiveModeAlertMessageFormat", 1},
      {"HomeView", "infoLocalObjectsActiveFormat", 2},
      {"HomeView", "listActionAccFormat", 2},
      {"HomeView", "playSpeakWithLangAccFormat", 2},
      {"HomeView", "subSpeekIndexAccFormat", 2},
      {"Localizable", "pickerCellAccFormat", 1},
      {"TaggableData", "consistOrphanFoundFormat", 1},
      {"TaggableData", "consistLanguageNotSetFormat", 2},
  };
  for (const auto& [table, key, count] : formats) {
    const QString text = localizedString(key, table);
    // In "%%1" the first percent sign stays and %1 is replaced by the number, so n = 2 searches
    // for "%2".
    for (int n = 1; n <= count; ++n) EXPECT_TRUE(text.contains(QStringLiteral("%%1").arg(n))) << key.toStdString();
    // One placeholder more than stated is an error too: for a count of 2 the text must not contain
    // "%3".
    EXPECT_FALSE(text.contains(QStringLiteral("%%1").arg(count + 1))) << key.toStdString();
  }
  for (const Strings key : Constants::HomeView::allStrings) {
    const QString name = rawValue(key);
    // Holds in both directions: a key ending in "Format" needs a %1, and a text with %1 needs such
    // a key.
    EXPECT_EQ(localizedText(key).contains("%1"), name.endsWith("Format")) << name.toStdString();
  }
}

// One table file and what a lookup in it must give, together with the number of log lines that two
// lookups may write in total.
struct DamagedCase {
  const char* name;
  QByteArray content;  // absent file when null
  QString key;
  std::optional<QString> expected;
  int logLines;
};

class LocalizationFiles : public ::testing::Test {
 protected:
  // One of the tests puts an instance for the temporary folder in the shared place, and later
  // tests need the built-in tables again.
  void TearDown() override { SharedInstance<Localization>::reset(); }

  void write(const QString& table, const QByteArray& content) {
    // The file is closed when this function returns, so its content is on disk before a lookup
    // reads it.
    QFile file(_dir.filePath(table + ".json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  QTemporaryDir _dir;
};

TEST_F(LocalizationFiles, UnreadableTablesAreReportedOnceAndAnswerNothing) {
  // Broken lacks its closing brace, and List is valid JSON but not an object; both are reported.
  // In Numbers the table is fine and just the value is no text, so the lookup gives nothing and
  // logs nothing.
  const std::vector<DamagedCase> cases{
      {"Missing", QByteArray(), "a", std::nullopt, 1},
      {"Broken", "{\"a\": \"A\"", "a", std::nullopt, 1},
      {"List", "[\"a\"]", "a", std::nullopt, 1},
      {"Numbers", "{\"a\": 1, \"b\": \"B\"}", "a", std::nullopt, 0},
      {"Good", "{\"a\": \"A\"}", "a", QString("A"), 0},
  };
  for (const auto& c : cases) {
    // A null content leaves the file out, which makes the Missing case.
    if (!c.content.isNull()) write(c.name, c.content);
  }
  Localization localization(_dir.path());
  for (const auto& c : cases) {
    LogCapture log;
    EXPECT_EQ(localization.text(c.name, c.key), c.expected) << c.name;
    // The second lookup gives the same answer without a second log line, so a table that failed to
    // load is not reported again.
    EXPECT_EQ(localization.text(c.name, c.key), c.expected) << c.name;
    EXPECT_EQ(log.lines().size(), c.logLines) << c.name;
  }
}

TEST_F(LocalizationFiles, ADamagedTableGivesTheFallbackForEveryKey) {
  write("Broken", "not json");
  // localizedString() goes through the shared instance, so that has to be replaced for it to see
  // the damaged file.
  SharedInstance<Localization>::replace(std::make_shared<Localization>(_dir.path()));
  EXPECT_EQ(localizedString("a", "Broken"), "**a**");
  EXPECT_EQ(localizedString("", "Broken"), "****");
}

TEST_F(LocalizationFiles, ConcurrentFirstLookupsAllFindTheText) {
  write("Shared", "{\"a\": \"A\"}");
  // Nothing is looked up before the threads start, so the first lookups, for which the table has
  // to be loaded, can fall together.
  Localization localization(_dir.path());
  std::vector<std::thread> threads;
  std::atomic<int> found = 0;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      for (int n = 0; n < 100; ++n) {
        // Threads count their hits in an atomic and leave the check to the main thread, so 8
        // threads with 100 lookups each must give 800.
        if (localization.text("Shared", "a") == QString("A")) ++found;
      }
    });
  }
  // All threads must have ended before the count is read and before localization, which they use
  // by reference, is destroyed.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(found, 800);
}

}  // namespace

}  // namespace localization_test
