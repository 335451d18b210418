#include "app/AppDelegate.h"

#include "core/BackgroundTaskManager.h"
#include "core/FileSystemManager.h"
#include "platform/app/BackgroundTaskScheduler.h"
#include "platform/app/DeviceIdentity.h"
#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/ui/Appearance.h"

AppDelegate::AppDelegate(std::shared_ptr<AppServices> services) : _services(std::move(services)) {}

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
  // A desktop may quit without ever entering the background, so what that would have saved is saved here.
  commitFieldBeingEdited();
  saveData();
  _services->stopCamera();
  _services->stopAudio();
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
  // Creating the directories first lets every loading step find its directory.
  FileSystemManager::shared();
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

// The usage counts and likes go with the rest, so that a killed process loses no more than the last stretch.
// The server copies go first: a local copy drops what its server copy holds, so a kill between the two
// writes must find the published values in the server copy's file.
void AppDelegate::saveData() {
  _services->saveServerWorld();
  _services->saveLocalObjects();
  _services->saveSettings();
  _services->saveServerLinkData();
}
