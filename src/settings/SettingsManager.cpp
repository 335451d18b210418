#include "settings/SettingsManager.h"

#include "core/AppUtilities.h"
#include "platform/app/SharedInstance.h"

std::shared_ptr<SettingsManager> SettingsManager::shared() {
  return SharedInstance<SettingsManager>::get([] { return SettingsManager::create(); });
}

SettingsManager::SettingsManager()
    : _userData(UserServerData::create()), _allPreferredLanguageIds{independentLanguageId()} {}
