#include "settings/SettingsManager.h"

#include "core/AppUtilities.h"
#include "platform/app/SharedInstance.h"

std::shared_ptr<SettingsManager> SettingsManager::shared() {
  return SharedInstance<SettingsManager>::get([] { return SettingsManager::create(); });
}

// Until the device's languages are read, the visitor reads only language-independent content, shown in English.
SettingsManager::SettingsManager() : _userData(UserServerData::create()), _currentLanguageId(QStringLiteral("en")) {
  setLanguages({{independentLanguageId(), QString()}});
}

void SettingsManager::setLanguages(std::vector<LanguageInfo> languages) {
  _languages = std::move(languages);
  _allPreferredLanguageIds = {independentLanguageId()};
  for (const auto& language : _languages) _allPreferredLanguageIds.insert(language.id);
}
