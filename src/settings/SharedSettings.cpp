/*
 * Answers the model's questions about the settings by forwarding them to the shared settings
 * manager; the class keeps no state of its own. Values pass through unchanged except where a
 * narrower one is cut out of what the manager holds.
 */
#include "settings/SharedSettings.h"

#include "settings/SettingsManager.h"

std::shared_ptr<UserServerData> SharedSettings::userData() const { return SettingsManager::shared()->userData(); }

bool SharedSettings::isVisuallyImpairedMode() const { return SettingsManager::shared()->isVisuallyImpairedMode(); }

QSet<QString> SharedSettings::allPreferredLanguageIds() const {
  return SettingsManager::shared()->allPreferredLanguageIds();
}

QString SharedSettings::currentLanguageId() const { return SettingsManager::shared()->currentLanguageId(); }

// Takes only the id out of each language record, in the manager's order; without languages the
// list is empty.
QStringList SharedSettings::languageIds() const {
  QStringList ids;
  for (const auto& language : SettingsManager::shared()->languages()) ids.append(language.id);
  return ids;
}

QStringList SharedSettings::alphabetCompatibleLanguageCodes() const {
  return SettingsManager::shared()->alphabetCompatibleLanguageCodes();
}

std::optional<QString> SharedSettings::recordingPresetLanguage() const {
  return SettingsManager::shared()->recordingPresets()->tagValue(TaggableData::languageKey);
}

bool SharedSettings::isDeveloperModeInForce() const { return SettingsManager::shared()->isDeveloperModeInForce(); }

bool SharedSettings::isEditingEnabled() const { return SettingsManager::shared()->isEditingEnabled(); }

// A reference, not a copy: what the caller writes here lands in the manager's own map.
std::map<QString, bool>& SharedSettings::pendingFavObjectIds() {
  return SettingsManager::shared()->pendingFavObjectIds();
}

void SharedSettings::noteChange() { SettingsManager::shared()->noteChange(); }
