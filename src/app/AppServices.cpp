/*
 * Passes each step on to the shared instance of the manager that does the work, and keeps no state
 * of its own. AppDelegate sets the order: the loads run one after another at launch, the saves run
 * as steps of the automatic save, and the stops come before the last save.
 */
#include "app/AppServices.h"

#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
#include "sensing/CameraManager.h"
#include "sensing/PhysicalObjectsManager.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"

void AppServices::loadSettings() { SettingsManager::shared()->load(); }

void AppServices::loadLocalWorld() { WorldLocalData::shared()->load(); }

void AppServices::loadServerWorld() { WorldServerData::shared()->load(); }

// Needs both worlds loaded first, as it pairs the objects of one with those of the other.
void AppServices::linkWorlds() { WorldLocalData::shared()->linkObjectsToServerWorld(); }

void AppServices::loadServerLinkData() { ServerCommunicationManager::shared()->loadPersistentData(); }

void AppServices::saveGroupCache() { WorldServerData::shared()->saveGroupCache(FileStore::Writing::inBackground); }

void AppServices::saveObjects() { WorldLocalData::shared()->saveInBackground(); }

void AppServices::saveSettings() { SettingsManager::shared()->save(FileStore::Writing::inBackground); }

// A frame still being searched uses the other managers, which go with the application.
void AppServices::stopCamera() {
  const auto camera = SharedInstance<CameraManager>::existing();
  if (!camera) return;
  // Stopping comes before draining, as a running camera could bring new frames behind the drain.
  camera->stop();
  camera->drainFrames();
}

void AppServices::stopAudio() {
  if (const auto audio = SharedInstance<AudioDataManager>::existing()) audio->stop();
}

void AppServices::sendAppStopped() { ServerCommunicationManager::shared()->sendAppStopped(); }

void AppServices::saveServerLinkData() {
  ServerCommunicationManager::shared()->savePersistentData(FileStore::Writing::inBackground);
}

// AppDelegate's background refresh reaches this through MainQueue::sync, so its operation ends
// only after this call returns.
void AppServices::refreshActivators() { PhysicalObjectsManager::shared()->refreshActivators(); }
