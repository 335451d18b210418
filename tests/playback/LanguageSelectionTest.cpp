/*
 * Checks which languages the choice offers for an object and what picking one changes. The first
 * test feeds the list building directly, without any manager or screen. The others present an
 * object with spoken entries, read the rows of the alert and tap one, then look at the current
 * language, the alternative languages and the enabled languages in the shared settings. A row
 * reads "Switch to", "Turn on" or "Add", depending on whether the language is enabled, known but
 * disabled, or not yet among the user's languages.
 */
#include "playback/AlertsOnScreen.h"
#include "playback/LanguageSelectionLists.h"
#include "playback/PreviewFixture.h"

#include "platform/ui/LanguageSelectionAlertRowView.h"

namespace language_selection_test {

namespace {

using Languages = std::set<std::optional<QString>>;

TEST(LanguageSelectionListsTest, TheObjectsLanguagesAreOfferedOnceKnownOnesFirst) {
  struct Case {
    const char* name;
    Languages objectLanguages;
    QStringList alternatives;
    QStringList enabled;
    QStringList disabled;
    QStringList remaining;
  };
  // The settings know de and en, and only de is enabled. An object in en and it therefore gives en
  // as disabled and it as remaining, while de is left out because the object lacks it. An object
  // without languages sets no limit, so both known ones are offered. An alternative such as fr
  // counts as known, but nl, which the object lacks, gets no row. "independent" is in the settings
  // and appears in none of the lists.
  const std::vector<Case> cases{
      {"an object in en and it", {"en", "it"}, {}, {}, {"en"}, {"it"}},
      {"an object without languages", {}, {}, {"de"}, {"en"}, {}},
      {"alternatives", {"fr", "it"}, {"nl", "fr"}, {}, {"fr"}, {"it"}},
      {"entries that ignore the language add no row", {"en", std::nullopt}, {}, {}, {"en"}, {}},
      {"remaining ones in order", {"zh", "ar", "it"}, {}, {}, {}, {"ar", "it", "zh"}}};
  const QStringList settingsLanguages{"independent", "de", "en"};
  const auto onlyGerman = [](const QString& id) { return id == "de"; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto lists = LanguageSelectionLists::make(c.objectLanguages, settingsLanguages, c.alternatives, onlyGerman);
    EXPECT_EQ(lists.enabledIds, c.enabled);
    EXPECT_EQ(lists.disabledIds, c.disabled);
    EXPECT_EQ(lists.remainingIds, c.remaining);
  }
}

// Starts with en as the current language although it is disabled, and with de enabled. One object
// can so produce all three kinds of row.
class LanguageSelectionTest : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    const auto settings = SettingsManager::shared();
    settings->setLanguages({{"independent", "independent"}, {"de", "de"}, {"en", "en"}});
    settings->setCurrentLanguageId("en");
    settings->playingFilter()->setLanguageEnabled("de", true);
    settings->playingFilter()->setLanguageEnabled("en", false);
  }
  // Puts an object with entries in these languages on screen.
  void present(const QStringList& languages) {
    std::map<QString, QJsonObject> media;
    for (const auto& language : languages)
      media["M-" + language] = QJsonObject{{"MediaType", "speak"}, {"Language", language}};
    addServerObject("SPOKEN", {}, {}, media);
    manager()->focus(selection("SPOKEN", std::nullopt, true));
    // A failed ASSERT leaves only this helper, and the calling test runs on.
    ASSERT_EQ(screen->presentedIds(), QStringList{"SPOKEN"});
  }
  // Also checks that each row has a flag picture. It uses EXPECT because ASSERT needs a function
  // that returns nothing.
  static QStringList rowTexts(CustomAlertView* alert) {
    QStringList texts;
    for (auto* row : alert->findChildren<LanguageSelectionAlertRowView*>()) {
      texts.append(row->descriptionLabel()->text());
      EXPECT_FALSE(row->flagImageView()->pixmap().isNull()) << texts.last().toStdString();
    }
    return texts;
  }
  // The tap belongs to the cell around the row, so the parent is returned. The result is null if
  // no row has this text or the parent is of another type.
  static ActionableView* rowCell(CustomAlertView* alert, const QString& text) {
    for (auto* row : alert->findChildren<LanguageSelectionAlertRowView*>()) {
      if (row->descriptionLabel()->text() == text) return qobject_cast<ActionableView*>(row->parentWidget());
    }
    return nullptr;
  }
};

TEST_F(LanguageSelectionTest, AnObjectWithoutTheCurrentLanguageOpensTheChoiceAndARemainingOneIsAdded) {
  // The object speaks fr and it. French is an alternative but disabled, so it can be turned on;
  // Italian is new and can be added; Dutch is known but not spoken by the object and gets no row.
  SettingsManager::shared()->setAlternativeLanguageIds({"nl", "fr"});
  SettingsManager::shared()->playingFilter()->setLanguageEnabled("fr", false);
  AlertsOnScreen screenAlerts;
  present({"fr", "it"});
  auto* alert = screenAlerts.customAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->titleLabel()->text(), "Not available in your languages");
  EXPECT_EQ(rowTexts(alert), (QStringList{"Turn on French", "Add Italian"}));
  EXPECT_EQ(AlertsOnScreen::cellTitles(alert).last(), "Cancel");
  screenAlerts.saveAlert("LangSelection-noCommonLanguages");

  AlertsOnScreen::tap(rowCell(alert, "Add Italian"));
  const auto settings = SettingsManager::shared();
  // The added language goes in between the two alternatives and not at the end.
  EXPECT_EQ(settings->alternativeLanguageIds(), (QStringList{"nl", "it", "fr"}));
  EXPECT_TRUE(settings->playingFilter()->isLanguageEnabled("it"));
  EXPECT_EQ(settings->currentLanguageId(), "it");
}

TEST_F(LanguageSelectionTest, TheHeaderButtonOffersTheObjectsLanguagesAndAnEnabledOneOnlyBecomesCurrent) {
  AlertsOnScreen screenAlerts;
  present({"en", "de", "it"});
  // Asked for twice in a row. By the time of the count the one choice has left the queue for the
  // screen, so zero waiting means that the second call added nothing.
  manager()->showLanguageSelection(false);
  manager()->showLanguageSelection(false);
  auto* alert = screenAlerts.customAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(AlertQueue::custom().count(), 0u) << "a second opening shows no second choice";
  EXPECT_EQ(alert->titleLabel()->text(), "Choose a language");
  EXPECT_EQ(rowTexts(alert), (QStringList{"Switch to German", "Turn on English", "Add Italian"}));
  screenAlerts.saveAlert("LangSelection");

  const auto filter = SettingsManager::shared()->playingFilter();
  // Taken before the tap to show that switching to an enabled language writes nothing to the
  // filter.
  const auto overrides = filter->languageEnableMap();
  AlertsOnScreen::tap(rowCell(alert, "Switch to German"));
  EXPECT_EQ(SettingsManager::shared()->currentLanguageId(), "de");
  EXPECT_EQ(filter->languageEnableMap(), overrides);
}

TEST_F(LanguageSelectionTest, ADisabledLanguageIsTurnedOnWhenChosen) {
  AlertsOnScreen screenAlerts;
  manager()->showLanguageSelection(false);
  auto* alert = screenAlerts.customAlert();
  ASSERT_NE(alert, nullptr);
  // "it" was offered above only because the object had it; here the settings alone supply the
  // rows.
  EXPECT_EQ(rowTexts(alert), (QStringList{"Switch to German", "Turn on English"})) << "without an object every language";
  AlertsOnScreen::tap(rowCell(alert, "Turn on English"));
  EXPECT_TRUE(SettingsManager::shared()->playingFilter()->isLanguageEnabled("en"));
  EXPECT_EQ(SettingsManager::shared()->currentLanguageId(), "en");
}

}  // namespace

}  // namespace language_selection_test
