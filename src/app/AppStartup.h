#pragma once

#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "platform/app/AppLifecycle.h"
#include "platform/ui/Window.h"

#include <memory>

class NavigationController;
class PreviewViewController;

// What main starts, once the Qt application exists: the window on the guide's home, the delegate and the
// life cycle that drives it. Tests start the application through this too, so that they run what a user runs.
class AppStartup {
 public:
  explicit AppStartup(std::shared_ptr<AppServices> services);
  AppStartup(const AppStartup&) = delete;
  AppStartup& operator=(const AppStartup&) = delete;

  // Shows the window; the launch itself follows once the event loop runs.
  void start();

  Window& window() { return _window; }
  AppDelegate& delegate() { return _delegate; }
  AppLifecycle& lifecycle() { return _lifecycle; }
  const std::shared_ptr<PreviewViewController>& home() const { return _home; }

 private:
  Window _window;
  AppDelegate _delegate;
  AppLifecycle _lifecycle;
  std::shared_ptr<PreviewViewController> _home;
  std::shared_ptr<NavigationController> _navigation;
};
