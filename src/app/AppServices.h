#pragma once

// The steps of launch, background and termination that belong to the managers.
class AppServices {
 public:
  virtual ~AppServices() = default;

  virtual void loadSettings();
  virtual void loadLocalWorld();
  // Reading the group cache's name creates the server link, which connects at once.
  virtual void loadServerWorld();
  // Makes the server world the local world's master and each local object's server copy its master.
  virtual void linkWorlds();
  virtual void loadServerLinkData();

  // The saves, in the order they run, each handing its files to the background writer: the group cache, the objects
  // (each server copy before the local copy that reads through it), the settings and the server link's data.
  virtual void saveGroupCache();
  virtual void saveObjects();
  virtual void saveSettings();

  // Only a camera manager that exists is stopped: making one here would open the camera just to close it.
  virtual void stopCamera();
  // Speech, playback and recording end before the application's queues do: their workers wait on streams that
  // only a stop cancels. Only an audio manager that exists is stopped.
  virtual void stopAudio();
  virtual void sendAppStopped();
  virtual void saveServerLinkData();

  // Runs on the main thread, where the models live; a caller elsewhere hands it over.
  virtual void refreshActivators();
};
