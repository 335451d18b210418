/*
 * Expands one macro list into both the enumeration and the array of its values, so a word added to
 * the list reaches both in the same order. That shared order lets a key's number serve as an
 * index.
 */
#pragma once

#include "core/Localizable.h"

#include <QString>

#include <array>

// The general words of the table "Localizable"; each case's text is its name.
#define GUIDE_GENERAL_TEXT_KEYS(X) \
  X(back) X(select) X(deselect) X(done) X(ok) X(yes) X(no) X(cancel) X(toRemove) X(warning) X(dismiss) X(search) \
  X(attention) X(play) X(add) X(order) X(centimeters) X(meters) X(kilometers) X(seconds) X(minutes) X(hours) \
  X(from) X(to) X(any) X(undefined) X(multiple) X(unknown) X(cannotPlayError) X(eulaUrl) X(homepage) \
  X(pickerCellAccFormat)

#define GUIDE_CASE(key) key,
enum class GeneralTextKey { GUIDE_GENERAL_TEXT_KEYS(GUIDE_CASE) };
#undef GUIDE_CASE

#define GUIDE_CASE(key) GeneralTextKey::key,
inline constexpr std::array allGeneralTextKeys{GUIDE_GENERAL_TEXT_KEYS(GUIDE_CASE)};
#undef GUIDE_CASE

QString rawValue(GeneralTextKey key);
inline QString localizationTable(GeneralTextKey) { return QStringLiteral("Localizable"); }
// The key's type selects the two functions above, which supply the text's key and its table.
inline QString localizedGeneralText(GeneralTextKey key) { return localizedText(key); }
