#pragma once

#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "platform/app/AppLifecycle.h"
#include "platform/ui/Window.h"

#include <memory>

class NavigationController;
class PreviewViewController;

// What main starts, once the Qt application exists: the launch, then the window on the guide's home, and the
// life cycle that drives the delegate from then on. Tests start the application through this too, so that they
// run what a user runs.
class AppStartup {
 public:
  explicit AppStartup(std::shared_ptr<AppServices> services);
  AppStartup(const AppStartup&) = delete;
  AppStartup& operator=(const AppStartup&) = delete;

  // Starts watching the life cycle, launches, then shows the window.
  void start();
  // Shows the window in front of the others, also when it was minimised.
  void bringToFront();

  Window& window() { return _window; }
  AppDelegate& delegate() { return _delegate; }
  AppLifecycle& lifecycle() { return _lifecycle; }
  const std::shared_ptr<PreviewViewController>& home() const { return _home; }

 private:
  void showHome();

  Window _window;
  AppDelegate _delegate;
  AppLifecycle _lifecycle;
  std::shared_ptr<PreviewViewController> _home;
  std::shared_ptr<NavigationController> _navigation;
};
