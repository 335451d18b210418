#include "app/AppServices.h"

#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "settings/SettingsManager.h"

void AppServices::loadSettings() { SettingsManager::shared()->load(); }

void AppServices::loadLocalWorld() { WorldLocalData::shared()->load(); }

void AppServices::loadServerWorld() { WorldServerData::shared()->load(); }

void AppServices::linkWorlds() { WorldLocalData::shared()->linkObjectsToServerWorld(); }

void AppServices::saveLocalObjects() { WorldLocalData::shared()->save(); }

void AppServices::saveServerWorld() { WorldServerData::shared()->save(); }

void AppServices::saveSettings() { SettingsManager::shared()->save(); }
