#include "app/AppStartup.h"

#include "platform/ui/NavigationController.h"
#include "ui/preview/PreviewViewController.h"

AppStartup::AppStartup(std::shared_ptr<AppServices> services)
    : _delegate(std::move(services)), _home(PreviewViewController::create()) {
  _delegate.setWindow(&_window);
  // The guide opens on its home, the preview of the object in focus.
  _navigation = NavigationController::create(_home);
  _navigation->setNavigationBarHidden(true);
  _window.setRootViewController(_navigation);

  QObject::connect(&_lifecycle, &AppLifecycle::launchFinished,
                   [this] { _delegate.applicationDidFinishLaunching(); });
  QObject::connect(&_lifecycle, &AppLifecycle::didEnterBackground,
                   [this] { _delegate.applicationDidEnterBackground(); });
  QObject::connect(&_lifecycle, &AppLifecycle::willTerminate, [this] { _delegate.applicationWillTerminate(); });
}

void AppStartup::start() {
  _window.show();
  _lifecycle.start();
}
