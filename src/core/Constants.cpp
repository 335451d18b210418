/*
 * Translates between the home screen's keys and their names, using a key's value as its index into
 * an array of names.
 */
#include "core/Constants.h"

namespace Constants::HomeView {
namespace {
#define GUIDE_CASE(key) #key,
constexpr std::array<const char*, allStrings.size()> homeViewStringKeys{GUIDE_HOME_VIEW_STRINGS(GUIDE_CASE)};
#undef GUIDE_CASE
}  // namespace

QString rawValue(Strings key) { return QString::fromLatin1(homeViewStringKeys.at(static_cast<size_t>(key))); }

// Compares the text with each name in turn, case-sensitively.
std::optional<Strings> stringsFromRawValue(const QString& text) {
  for (const Strings key : allStrings) {
    if (rawValue(key) == text) return key;
  }
  return std::nullopt;
}

}  // namespace Constants::HomeView
