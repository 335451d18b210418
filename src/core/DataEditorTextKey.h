/*
 * Builds the tag editor's keys, and the array of them, from one list, so that order and length
 * agree with the names in the source file.
 */
#pragma once

#include "core/Localizable.h"

#include <QString>

#include <array>

// The tag editor's hints and titles in the table "DataEditor"; each case's text is its name.
#define GUIDE_DATA_EDITOR_TEXT_KEYS(X) \
  X(typeHereDescription) X(typeHereComment) X(typeHereIdentificator) X(typeHereUrl) X(typeHerePaintingSize) \
  X(typeHereBeaconNum) X(beaconRangeTitle) X(beaconSignalTitle) X(beaconToleranceTitle) X(typeHereForeignCodeNum) \
  X(editTitle) X(editAvatarImageTitle) X(addAvatarImageTitle) X(addMediaEntryTitle) X(changeImage) \
  X(suggestedObjects) X(anotherObjects)

#define GUIDE_CASE(key) key,
// Values count from 0 in list order and serve as indexes, so typeHereComment, the second key, is
// 1.
enum class DataEditorTextKey { GUIDE_DATA_EDITOR_TEXT_KEYS(GUIDE_CASE) };
#undef GUIDE_CASE

#define GUIDE_CASE(key) DataEditorTextKey::key,
inline constexpr std::array allDataEditorTextKeys{GUIDE_DATA_EDITOR_TEXT_KEYS(GUIDE_CASE)};
#undef GUIDE_CASE

QString rawValue(DataEditorTextKey key);
// Overloaded on the key type, so the type alone decides the table.
inline QString localizationTable(DataEditorTextKey) { return QStringLiteral("DataEditor"); }
inline QString localizedDataEditorText(DataEditorTextKey key) { return localizedText(key); }
