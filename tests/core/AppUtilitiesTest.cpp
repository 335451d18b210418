/*
 * Checks the flag symbols for language codes and the version text put together from a version and
 * a build number. Tables pair each input with the expected text, and a failing row prints its
 * input while the others still run. The version text is tested with parts passed in and with parts
 * read from the application object; the latter changes state of the whole process, so a fixture
 * puts it back.
 */
#include "core/AppUtilities.h"

#include <QCoreApplication>
#include <QVariant>

#include <gtest/gtest.h>

#include <vector>

namespace app_utilities_test {

namespace {

struct FlagCase {
  QString code;
  QString expected;
};

TEST(AppUtilities, LanguageFlags) {
  // Two ASCII letters become two regional indicator symbols, counted from U+1F1E6 for A: "d" is
  // three further, U+1F1E9, and "e" four, U+1F1EA. Upper and lower case give the same flag.
  const std::vector<FlagCase> cases{
      {"de", QStringLiteral("\U0001F1E9\U0001F1EA")},
      {"DE", QStringLiteral("\U0001F1E9\U0001F1EA")},
      {"en", QStringLiteral("\U0001F1EC\U0001F1E7")},  // through the table: GB
      {"sr", QStringLiteral("\U0001F1E8\U0001F1F8")},  // CS
      {"independent", QStringLiteral("\U0001F3B5")},
      {"ca", QStringLiteral("\U0001F6A9")},
      {"eo", QStringLiteral("\u2B50\u200D\U0001F49A")},
      {"la", QStringLiteral("\u271D\uFE0F")},
      {"", ""},
      // Anything but ASCII letters comes back unchanged instead of as invalid or wrong symbols.
      {"d1", "d1"},
      {"pt-BR", "pt-BR"},
      {QStringLiteral("\u00DF"), QStringLiteral("\u00DF")},  // upper-cases to "SS"
      {QStringLiteral("\u0131t"), QStringLiteral("\u0131t")},  // dotless i upper-cases to "I"
  };
  for (const auto& c : cases) EXPECT_EQ(languageFlagEmoji(c.code), c.expected) << c.code.toStdString();
}

TEST(AppUtilities, IndependentLanguageHasTheMusicalNote) {
  EXPECT_EQ(independentLanguageId(), "independent");
  EXPECT_EQ(languageFlagEmoji(independentLanguageId()), QStringLiteral("\U0001F3B5"));
}

// An absent optional stands for a missing part; one is enough to give "unknown" instead of half a
// version.
struct VersionCase {
  std::optional<QString> shortVersion;
  std::optional<QString> build;
  QString expected;
};

TEST(AppUtilities, VersionStringNeedsBothParts) {
  const std::vector<VersionCase> cases{
      {"2.1", "7", "2.1.7"},
      {"2.1", std::nullopt, "unknown"},
      {std::nullopt, "7", "unknown"},
      {std::nullopt, std::nullopt, "unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(appVersionString(c.shortVersion, c.build), c.expected) << c.shortVersion.value_or("-").toStdString();
  }
}

struct ApplicationVersionCase {
  QString version;
  QVariant buildNumber;
  QString expected;
};

// GoogleTest makes a new fixture object for each test, so the members below read the old values
// before the body changes them. TearDown also runs after a failed assertion. The application
// object must exist by then.
class ApplicationVersion : public ::testing::Test {
 protected:
  void TearDown() override {
    QCoreApplication::setApplicationVersion(_version);
    qApp->setProperty("buildNumber", _buildNumber);
  }

 private:
  QString _version = QCoreApplication::applicationVersion();
  QVariant _buildNumber = qApp->property("buildNumber");
};

TEST_F(ApplicationVersion, ReadsTheApplicationsVersionAndBuildNumber) {
  const std::vector<ApplicationVersionCase> cases{
      {"2.1", QString("7"), "2.1.7"},
      {"2.1", QVariant(), "unknown"},
      {"2.1", 7, "unknown"},  // not a text
      {"", QString("7"), "unknown"},
  };
  for (const auto& c : cases) {
    QCoreApplication::setApplicationVersion(c.version);
    // An invalid QVariant removes the dynamic property, so the second row runs without the build
    // number the first one set.
    qApp->setProperty("buildNumber", c.buildNumber);
    EXPECT_EQ(appVersionString(), c.expected) << c.version.toStdString() << " " << c.buildNumber.typeName();
  }
}

}  // namespace

}  // namespace app_utilities_test
