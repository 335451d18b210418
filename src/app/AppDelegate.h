#pragma once

#include "app/AppServices.h"
#include "platform/app/BackgroundTask.h"
#include "platform/ui/Window.h"

#include <QPointer>

#include <memory>

// Runs the application's launch, its entry into the background and its termination, and gives the automatic save
// the steps that write each store.
class AppDelegate {
 public:
  explicit AppDelegate(std::shared_ptr<AppServices> services);

  Window* window() const { return _window; }
  void setWindow(Window* window) { _window = window; }

  bool applicationDidFinishLaunching();
  void applicationDidEnterBackground();
  void applicationWillTerminate();

  void configureAppearance();
  void loadData();
  void registerBackgroundRefresh();
  // Called on a worker thread of the scheduler.
  void handleBackgroundRefresh(const std::shared_ptr<BackgroundTask>& task);

 private:
  // What the saves must find written: the text of the field being typed in, handed on as leaving it would.
  void commitFieldBeingEdited();
  void addSaveSteps();
  void saveData();

  QPointer<Window> _window;
  std::shared_ptr<AppServices> _services;
};
