/*
 * Gives a tag editor key's name by taking the key's value as index into names built from the same
 * list.
 */
#include "core/DataEditorTextKey.h"

namespace {
#define GUIDE_CASE(key) #key,
constexpr std::array<const char*, allDataEditorTextKeys.size()> dataEditorTextKeys{GUIDE_DATA_EDITOR_TEXT_KEYS(GUIDE_CASE)};
#undef GUIDE_CASE
}  // namespace

QString rawValue(DataEditorTextKey key) { return QString::fromLatin1(dataEditorTextKeys.at(static_cast<size_t>(key))); }
