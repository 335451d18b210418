/*
 * Gathers small independent helpers for version texts, language flags and new ids.
 * identifyApplication stores the version and build number on the application, and appVersionString
 * without arguments reads them back; while the build number is unset it answers "unknown".
 * languageFlagEmoji tries the special symbols first, then the country table, then the code itself.
 */
#include "core/AppUtilities.h"

#include <QCoreApplication>
#include <QHash>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <string>

namespace {

std::optional<QString> textProperty(const QVariant& value) {
  // A property that was never set is an invalid QVariant and counts as missing, and so does a
  // number: the build has to be stored as a string.
  if (value.typeId() != QMetaType::QString) return std::nullopt;
  return value.toString();
}

const QHash<QString, QString>& specialFlags() {
  static const QHash<QString, QString> flags{
      {independentLanguageId(), QStringLiteral("\U0001F3B5")},
      {QStringLiteral("ca"), QStringLiteral("\U0001F6A9")},
      {QStringLiteral("eo"), QStringLiteral("\u2B50\u200D\U0001F49A")},
      {QStringLiteral("la"), QStringLiteral("\u271D\uFE0F")},
  };
  return flags;
}

// Holds languages whose country differs from their own code in upper case; "fr" needs no entry,
// since it gives FR.
const QHash<QString, QString>& languageCountries() {
  static const QHash<QString, QString> countries{
      {"en", "GB"}, {"uk", "UA"}, {"he", "IL"}, {"zh", "CN"}, {"cs", "CZ"}, {"sl", "SI"}, {"be", "BY"}, {"sq", "AL"},
      {"ar", "AE"}, {"hy", "AM"}, {"da", "DK"}, {"et", "EE"}, {"ka", "GE"}, {"el", "GR"}, {"hi", "IN"}, {"ga", "IE"},
      {"kk", "KZ"}, {"mo", "MD"}, {"sr", "CS"}, {"sh", "CS"}, {"vi", "VN"}, {"ja", "JP"},
  };
  return countries;
}

// Checked before upper-casing: some non-ASCII letters upper-case to ASCII ones ("ß" to "SS").
bool isAsciiLetters(const QString& text) {
  return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  });
}

}  // namespace

QString appVersionString(const std::optional<QString>& shortVersion, const std::optional<QString>& build) {
  if (!shortVersion || !build) return QStringLiteral("unknown");
  return *shortVersion + u'.' + *build;
}

QString appVersionString() {
  const auto* application = QCoreApplication::instance();
  if (!application) return appVersionString(std::nullopt, std::nullopt);
  const QString version = QCoreApplication::applicationVersion();
  return appVersionString(version.isEmpty() ? std::nullopt : std::optional(version),
                          textProperty(application->property("buildNumber")));
}

void identifyApplication() {
  QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
  // The property needs an application object, so this has to run after that was made; before that
  // only the version is set.
  if (auto* application = QCoreApplication::instance()) application->setProperty("buildNumber", QStringLiteral("1"));
}

QString languageFlagEmoji(const QString& code) {
  // The special symbols come first: the independent id consists of ASCII letters too and would
  // otherwise turn into a row of eleven regional indicators.
  if (const auto special = specialFlags().constFind(code); special != specialFlags().cend()) return *special;
  // A code with a hyphen or a digit comes back unchanged. An empty code passes this check and
  // gives an empty flag.
  if (!isAsciiLetters(code)) return code;
  const QString country = languageCountries().value(code, code.toUpper());
  // Regional indicator symbols start at U+1F1E6 for 'A'; two of them show as the country's flag.
  constexpr char32_t regionalIndicatorOffset = 0x1F1E6 - u'A';
  std::u32string flag;
  // For "en" the country is GB: G (0x47) becomes U+1F1EC and B (0x42) becomes U+1F1E7. These lie
  // beyond 16 bits, hence the UTF-32 string.
  for (const QChar letter : country) flag += static_cast<char32_t>(letter.unicode() + regionalIndicatorOffset);
  return QString::fromUcs4(flag.data(), static_cast<qsizetype>(flag.size()));
}

QString independentLanguageId() { return QStringLiteral("independent"); }

QString newIdentifier() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }
