/*
 * Expands one list of keys into an enum and an array of its cases; the source file expands the
 * same list into the names. All of them therefore share one order and one length, and a key added
 * to the list appears in each without further edits.
 */
#pragma once

#include "core/Localizable.h"

#include <QString>

#include <array>
#include <optional>

// The keys of the home screen's table; each case's text is its name.
#define GUIDE_HOME_VIEW_STRINGS(X) \
  X(previewSoundtracksHeader) X(previewContentsHeader) X(previewExtLinksHeader) X(previewRelatedObjectsHeader) \
  X(selectedLanguageFormat) X(objectLockedTitle) X(objectLockedNoHintMessage) X(objectLockedWithHintMessage) \
  X(manualUnlockMessage) X(objectsLocatedNearby) X(selectLanguageTitle) X(noCommonLanguagesTitle) \
  X(selectEnabledLangFormat) X(selectDisabledLangFormat) X(selectAlternativeLangFormat) X(groupDisabled) \
  X(groupEnabled) X(groupPresetFormat) X(selectOpeningModeAlertTitle) X(selectOpeningModeAlertMessage) \
  X(selectOpeningInternal) X(selectOpeningExternal) X(exclusiveModeDescription) X(subscribeGroupAlertTitle) \
  X(subscribeGroupEnableMessageFormat) X(subscribeGroupSelectMessageFormat) X(subscribeGroupHomepage) \
  X(subscribeGroupLicense) X(subscribeGroupLicenseOblig) X(showGroupLicense) X(confirmLicenseText) \
  X(silentPlayNeededTitle) X(silentPlayNeededMessage) X(requestMicAccessAlertMessage) \
  X(requestLocationAccessAlertMessage) X(requestCameraAccessAlertMessage) X(feedbackAlertLabel) \
  X(enterExclusiveModeAlertTitle) X(enterExclusiveModeAlertMessageFormat) X(enterExclusiveSpot) \
  X(unknownCodeAlertLabel) X(createObjectForCode) X(leaveSpotActionFormat) X(leaveUnknownSpotAction) \
  X(authorNoteFormat) X(artistNoteFormat) X(lectorNoteFormat) X(styleNoteFormat) X(likeReasonHeader) \
  X(likeRecognition) X(likeDescription) X(likeSpeek) X(dislikeReasonHeader) X(dislikeRecognition) \
  X(dislikeDescription) X(dislikeSpeek) X(favouriteAdded) X(favouriteRemoved) X(clickToStartCamera) \
  X(infoNoObjectsActive) X(infoObjectsActiveFormat) X(infoLocalObjectsActiveFormat) X(downloadingText) \
  X(silenModeWarningText) X(settingsAccText) X(startCameraAccText) X(stopCameraAccText) X(specialActionAccFormat) \
  X(listActionAccFormat) X(playSpeakNoLangAccFormat) X(playSpeakWithLangAccFormat) X(playMoreAccText) \
  X(subSpeekCountAccFormat) X(subSpeekIndexAccFormat) X(sandboxIndicatorAccText) X(createObjectAccText) \
  X(stopPlayingAccText) X(likeButtonAccText) X(dislikeButtonAccText) X(favouriteOnAccText) X(favouriteOffAccText)

namespace Constants::HomeView {

// The list applies whatever macro it is given to each key. This one leaves the bare name and a
// comma, and is undefined right after use because the next expansion gives the same macro name
// another body.
#define GUIDE_CASE(key) key,
// No case has an explicit value, so they count up from 0 in list order: previewSoundtracksHeader
// is 0, previewContentsHeader is 1. The lookup of names relies on this, so giving a case a value
// of its own would break it.
enum class Strings { GUIDE_HOME_VIEW_STRINGS(GUIDE_CASE) };
#undef GUIDE_CASE

#define GUIDE_CASE(key) Strings::key,
// The element type and the length are deduced from the list, and the length also sizes the array
// of names.
inline constexpr std::array allStrings{GUIDE_HOME_VIEW_STRINGS(GUIDE_CASE)};
#undef GUIDE_CASE

QString rawValue(Strings key);
// Absent for a text that is no key of the table.
std::optional<Strings> stringsFromRawValue(const QString& text);
// The parameter only selects the overload by its type; its value is not used, since these keys
// share one table.
inline QString localizationTable(Strings) { return QStringLiteral("HomeView"); }

}  // namespace Constants::HomeView
