/*
 * Turns a general key into its name through an array generated from the same list as the
 * enumeration.
 */
#include "core/GeneralTextKey.h"

namespace {
#define GUIDE_CASE(key) #key,
constexpr std::array<const char*, allGeneralTextKeys.size()> generalTextKeys{GUIDE_GENERAL_TEXT_KEYS(GUIDE_CASE)};
#undef GUIDE_CASE
}  // namespace

QString rawValue(GeneralTextKey key) { return QString::fromLatin1(generalTextKeys.at(static_cast<size_t>(key))); }
