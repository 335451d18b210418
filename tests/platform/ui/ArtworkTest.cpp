/*
 * Checks the flags, icons, colours and text styles that the screens draw with. Most lookups end in
 * the shared AssetCatalog, so tests that depend on a certain flag folder or colour table put it
 * there before they read. Colours also depend on the application's palette, which DarkPalette
 * swaps for the length of a scope. Flags are told apart by the colour of their middle pixel, and
 * missing assets are expected to give a null image or a fallback colour.
 */
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/FlagLanguageCode.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/GlobalIcon.h"
#include "platform/ui/GuideStyle.h"
#include "platform/ui/TextStyle.h"
#include "platform/ui/TypeScale.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QImageReader>
#include <QPalette>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace artwork_test {

namespace {

// Draws the icon at 16 by 12 and reads the pixel at (8, 6), its middle, which is enough to tell
// the plain red flag from the plain blue one.
QRgb centreOf(const QIcon& icon) { return icon.pixmap(QSize(16, 12)).toImage().pixel(8, 6); }

// Flags from a folder of the test's own: a red flag for "de" and a blue generic flag.
class FlagFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only these two files are copied, so every other language lacks a flag of its own in this
    // folder.
    for (const char* name : {"de.svg", "_united_nations.svg"}) {
      QFile::copy(fixturePath(QStringLiteral("flags/")) + name, folder.filePath(name));
    }
    AssetCatalog::shared()->setFlagsDirectory(folder.path());
  }
  QTemporaryDir folder;
};

// A palette of light text on a dark window while it lives.
class DarkPalette {
 public:
  // The old palette is saved before the new one is set, and the destructor puts it back even when
  // an ASSERT leaves the test early. The object has to be a named local, or the dark palette would
  // be gone at the end of the statement.
  DarkPalette() : _previous(QApplication::palette()) {
    QPalette dark = _previous;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    QApplication::setPalette(dark);
  }
  ~DarkPalette() { QApplication::setPalette(_previous); }

 private:
  QPalette _previous;
};

}  // namespace

TEST(ArtworkTest, TheSvgImagePluginIsInstalled) {
  EXPECT_TRUE(QImageReader::supportedImageFormats().contains("svg"));
}

TEST_F(FlagFixture, ALanguageShowsItsFlagOrTheGenericOneWhenItsOwnIsMissing) {
  EXPECT_EQ(centreOf(languageFlagImage("de")), qRgb(255, 0, 0));
  EXPECT_EQ(centreOf(languageFlagImage("fr")), qRgb(0, 0, 255)) << "no fr.svg in the folder";
  EXPECT_EQ(centreOf(languageFlagImage("independent")), qRgb(0, 0, 255));
  EXPECT_EQ(centreOf(languageFlagImage("globe")), qRgb(0, 0, 255));
  // A code outside the known set gives no image at all, not the generic flag. The match is exact:
  // capitals, an empty string and a region suffix all miss, although "de" itself has a flag.
  for (const char* code : {"xx", "DE", "", "de-AT"}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(languageFlagImage(code).isNull());
  }
}

TEST_F(FlagFixture, WithoutEvenTheGenericFlagThereIsNoImage) {
  // With the generic flag gone, "fr" has neither its own file nor anything to fall back on, so the
  // icon is null.
  QFile::remove(folder.filePath("_united_nations.svg"));
  AssetCatalog::shared()->setFlagsDirectory(folder.path());
  EXPECT_TRUE(languageFlagImage("fr").isNull());
}

TEST(ArtworkTest, EveryFlagCodeHasAFlagInThePackagedSet) {
  // The count catches a code that was added or dropped; the loop alone would also pass over an
  // empty list.
  EXPECT_EQ(FlagLanguageCode::rawValues().size(), 98);
  for (const QString& code : FlagLanguageCode::rawValues()) {
    SCOPED_TRACE(code.toStdString());
    EXPECT_FALSE(languageFlagImage(code).isNull());
    EXPECT_EQ(FlagLanguageCode::fromRawValue(code)->rawValue(), code);
  }
}

TEST(ArtworkTest, EveryIconOfTheScreensComesFromTheTheme) {
  const std::vector<std::pair<const char*, QIcon (*)()>> icons{
      {"locationSignalGood", &GlobalIcon::locationSignalGood}, {"locationSignalWeek", &GlobalIcon::locationSignalWeek},
      {"locationSignalNone", &GlobalIcon::locationSignalNone}, {"compassSignalGood", &GlobalIcon::compassSignalGood},
      {"compassSignalWeek", &GlobalIcon::compassSignalWeek},   {"compassSignalNone", &GlobalIcon::compassSignalNone},
      {"sandboxWarning", &GlobalIcon::sandboxWarning},         {"alertIcon", &GlobalIcon::alertIcon},
      {"errorIcon", &GlobalIcon::errorIcon},                   {"filterIcon", &GlobalIcon::filterIcon},
      {"playIcon", &GlobalIcon::playIcon},                     {"playPauseIcon", &GlobalIcon::playPauseIcon},
      {"playPrevIcon", &GlobalIcon::playPrevIcon},             {"playNextIcon", &GlobalIcon::playNextIcon},
      {"showTextOnIcon", &GlobalIcon::showTextOnIcon},         {"showTextOffIcon", &GlobalIcon::showTextOffIcon},
      {"lectorIcon", &GlobalIcon::lectorIcon},                 {"favouriteOn", &GlobalIcon::favouriteOn},
      {"favouriteOff", &GlobalIcon::favouriteOff},             {"playThumb", &GlobalIcon::playThumb},
      {"objectLocked", &GlobalIcon::objectLocked},             {"objectUnlockable", &GlobalIcon::objectUnlockable},
      {"objectUnlocked", &GlobalIcon::objectUnlocked},
  };
  for (const auto& [name, icon] : icons) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(icon().isNull());
    // A QIcon can be non-null and still have nothing to draw, so a pixmap is requested as well.
    EXPECT_FALSE(icon().pixmap(22).isNull());
  }
  EXPECT_TRUE(AssetCatalog::shared()->image("no_such_asset").isNull());
}

TEST(ArtworkTest, AMissingNamedColourGivesItsFallback) {
  AssetCatalog::shared()->setNamedColors({});
  EXPECT_EQ(GlobalColor::nearBkColor(), QColor(255, 245, 235));
  EXPECT_EQ(GlobalColor::lightOrange(), QColor(255, 192, 128));
  // QColor compares 16-bit channels, so the expected grey is built from the same fractions as the
  // fallback. 0.3 of 65535 is about 19660, while the 8-bit value 77 is stored as 77 * 257 = 19789
  // and would not be equal.
  EXPECT_EQ(GlobalColor::decentTextColor(), QColor::fromRgbF(0.3f, 0.3f, 0.3f));
  EXPECT_EQ(GlobalColor::nearBkColor().alphaF(), 1.0f);
}

TEST(ArtworkTest, NamedColoursAndTheDimShadeFollowTheAppearance) {
  // Each name maps to a light colour and then a dark one. An invalid QColor as the second means
  // there is no dark value, and the light one serves both appearances.
  AssetCatalog::shared()->setNamedColors({{"nearBkColor", {QColor(1, 2, 3), QColor(4, 5, 6)}},
                                          {"lightOrange", {QColor(7, 8, 9), QColor()}}});
  EXPECT_EQ(GlobalColor::nearBkColor(), QColor(1, 2, 3));
  QColor lightDim = GlobalColor::dimColor();
  // Alpha is stored in 16 bits, where one half has no exact value, hence the tolerance. The colour
  // beneath is compared separately through rgb(), which leaves the alpha out.
  EXPECT_NEAR(lightDim.alphaF(), 0.5, 1e-3);
  EXPECT_EQ(lightDim.rgb(), qRgb(0, 0, 0));

  // From here to the end of the test the palette is dark. The same getters are called again and
  // must answer for the new palette rather than repeat an earlier result.
  const DarkPalette dark;
  EXPECT_EQ(GlobalColor::nearBkColor(), QColor(4, 5, 6));
  EXPECT_EQ(GlobalColor::lightOrange(), QColor(7, 8, 9)) << "no dark value: the light one";
  const QColor darkDim = GlobalColor::dimColor();
  EXPECT_NEAR(darkDim.alphaF(), 0.75, 1e-3);
  EXPECT_EQ(darkDim.rgb(), QColor::fromRgbF(0.3f, 0.3f, 0.3f).rgb());
}

TEST(ArtworkTest, TheShippedColourTableHoldsEveryNamedColour) {
  // The catalogue is asked directly, because the GlobalColor getters return a fallback for a
  // missing entry and would hide the gap. The names are lookup keys and must match the table
  // letter for letter, odd spellings included.
  for (const char* name : {"hightlightetTextColor", "decentTextColor", "nearBkColor", "favouriteBkColor", "darkYellow",
                           "lightPurple", "lightOrange", "gotoObjectColor", "exclusiveBkColor"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(AssetCatalog::shared()->namedColor(name, false).has_value());
    EXPECT_TRUE(AssetCatalog::shared()->namedColor(name, true).has_value());
  }
}

// Highlighted text is what can be tapped in the custom alerts: it reads in the same accent as every other
// tappable text, in either appearance.
TEST(ArtworkTest, HighlightedTextReadsInTheAccentOfEitherAppearance) {
  EXPECT_EQ(TextStyle::highlighted(14).textOptions().textColor, GuideStyle::accentColor(false));
  // The appearance changes between two otherwise equal calls, so the text colour has to be worked
  // out when the options are made.
  const DarkPalette dark;
  EXPECT_EQ(TextStyle::highlighted(14).textOptions().textColor, GuideStyle::accentColor(true));
}

TEST(ArtworkTest, TextStylesTurnIntoTheirOptions) {
  // With an empty table the named colours take their fallbacks, which is why the decent style can
  // be expected in the 0.3 grey below.
  AssetCatalog::shared()->setNamedColors({});
  struct Case {
    TextStyle style;
    bool bold;
    QColor color;
    bool active;
  };
  const std::vector<Case> cases{
      {TextStyle::regular(14), false, GlobalColor::textColor(), true},
      {TextStyle::bold(16), true, GlobalColor::textColor(), true},
      {TextStyle::highlighted(14), true, QColor(30, 30, 180), true},
      {TextStyle::decent(12), false, QColor::fromRgbF(0.3f, 0.3f, 0.3f), false},
      {TextStyle::warning(14), true, GlobalColor::redColor(), true},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(static_cast<int>(test.style.kind()));
    const TextOptions options = test.style.textOptions();
    ASSERT_TRUE(options.font.has_value());
    // The font's pixel size is the style's size passed through TypeScale, not the style's number
    // itself.
    EXPECT_EQ(options.font->pixelSize(), TypeScale::pixelSize(test.style.size()));
    EXPECT_EQ(options.font->bold(), test.bold);
    EXPECT_EQ(options.textColor, test.color);
    EXPECT_EQ(options.isActive, test.active);
    EXPECT_EQ(options.textAlignment, Qt::Alignment(Qt::AlignCenter));
    EXPECT_EQ(options.textNumberOfLines, 0);
    EXPECT_FALSE(options.tintColor.has_value());
    EXPECT_FALSE(options.backgroundColor.has_value());
  }
  // A custom style passes its options through as they are: the font was never set and stays unset,
  // where the other styles fill one in.
  TextOptions own;
  own.textColor = QColor(Qt::green);
  own.isActive = false;
  const TextOptions custom = TextStyle::custom(own).textOptions();
  EXPECT_EQ(custom.textColor, QColor(Qt::green));
  EXPECT_FALSE(custom.isActive);
  EXPECT_FALSE(custom.font.has_value());
}

}  // namespace artwork_test
