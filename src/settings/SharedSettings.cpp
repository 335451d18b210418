#include "settings/SharedSettings.h"

#include "settings/SettingsManager.h"

std::shared_ptr<UserServerData> SharedSettings::userData() const { return SettingsManager::shared()->userData(); }

bool SharedSettings::isVisuallyImpairedMode() const { return SettingsManager::shared()->isVisuallyImpairedMode(); }

QSet<QString> SharedSettings::allPreferredLanguageIds() const {
  return SettingsManager::shared()->allPreferredLanguageIds();
}

QString SharedSettings::currentLanguageId() const { return SettingsManager::shared()->currentLanguageId(); }

bool SharedSettings::isDeveloperModeInForce() const { return SettingsManager::shared()->isDeveloperModeInForce(); }

bool SharedSettings::isEditingEnabled() const { return SettingsManager::shared()->isEditingEnabled(); }

std::map<QString, bool>& SharedSettings::pendingFavObjectIds() {
  return SettingsManager::shared()->pendingFavObjectIds();
}
