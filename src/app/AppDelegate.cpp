#include "app/AppDelegate.h"

#include "core/AutoSave.h"
#include "core/BackgroundTaskManager.h"
#include "core/FileSystemManager.h"
#include "model/ObjectData.h"
#include "model/WorldServerData.h"
#include "platform/app/BackgroundTaskScheduler.h"
#include "platform/app/DeviceIdentity.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/ui/Appearance.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"

AppDelegate::AppDelegate(std::shared_ptr<AppServices> services) : _services(std::move(services)) { addSaveSteps(); }

bool AppDelegate::applicationDidFinishLaunching() {
  configureAppearance();
  loadData();
  registerBackgroundRefresh();
  Log::print(QStringLiteral("Device ID: ") + DeviceIdentity::identifierForVendor());
  return true;
}

void AppDelegate::applicationDidEnterBackground() {
  commitFieldBeingEdited();
  saveData();
  BackgroundTaskManager::shared()->scheduleRefresh();
}

void AppDelegate::applicationWillTerminate() {
  commitFieldBeingEdited();
  // A take being recorded ends before the save, and so does what its end hands the main queue: the object file then
  // names the take's file.
  _services->stopCamera();
  _services->stopAudio();
  MainQueue::runPending();
  // A desktop may quit without ever entering the background, so what that would have saved is saved here.
  saveData();
  _services->sendAppStopped();
  Log::print(QStringLiteral("App terminated"));
}

void AppDelegate::configureAppearance() {
  const auto appearance = Appearance::shared();
  appearance->setAlertLabelNumberOfLines(0);
  if (_window) _window->setBackgroundColor(Qt::white);
  appearance->setNavigationBarTintColor(QColor(212, 220, 220));
  appearance->setNavigationBarColor(QColor(56, 36, 14));
  appearance->setNavigationBarTitleColor(QColor(87, 170, 169));
  if (_window) _window->applyAppearance();
}

void AppDelegate::loadData() {
  // Creating the directories first lets every loading step find its directory; what an earlier end left half-written
  // goes before anything reads them.
  FileSystemManager::shared()->removeHalfWrittenFiles();
  _services->loadSettings();
  _services->loadLocalWorld();
  _services->loadServerWorld();
  _services->linkWorlds();
  _services->loadServerLinkData();
}

void AppDelegate::registerBackgroundRefresh() {
  BackgroundTaskManager::shared();
  // The delegate lives as long as the application.
  BackgroundTaskScheduler::shared()->registerTask(
      BackgroundTaskManager::refreshTaskIdentifier(),
      [this](const std::shared_ptr<BackgroundTask>& task) { handleBackgroundRefresh(task); });
}

void AppDelegate::handleBackgroundRefresh(const std::shared_ptr<BackgroundTask>& task) {
  const auto refresh = BlockOperation::create(
      [services = _services] { MainQueue::sync([&services] { services->refreshActivators(); }); });
  BackgroundTaskManager::shared()->runTask(task, {refresh});
}

// A field hands its text on only when it is left, and a window may go or the guide end while one is being typed in.
void AppDelegate::commitFieldBeingEdited() {
  if (_window) _window->endEditing();
}

// The steps run in this order. The server copies go before the local copies: a local copy drops what its server copy
// holds, so a kill between the two writes must find the published values in the server copy's file.
void AppDelegate::addSaveSteps() {
  const auto autoSave = AutoSave::shared();
  const auto services = _services;
  autoSave->addStep(WorldServerData::groupCacheAutoSaveKey, [services] { services->saveGroupCache(); });
  autoSave->addStep(ObjectData::autoSaveKey, [services] { services->saveObjects(); });
  autoSave->addStep(SettingsManager::autoSaveKey, [services] { services->saveSettings(); });
  autoSave->addStep(ServerCommunicationManager::autoSaveKey, [services] { services->saveServerLinkData(); });
}

// Everything, changed or not, and on disk when it returns.
void AppDelegate::saveData() { AutoSave::shared()->saveAll(); }
