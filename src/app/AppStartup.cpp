#include "app/AppStartup.h"

#include "platform/ui/NavigationController.h"
#include "ui/camera/CameraViewController.h"
#include "ui/ownobjects/WorldDataViewController.h"
#include "ui/preview/PreviewViewController.h"

AppStartup::AppStartup(std::shared_ptr<AppServices> services)
    : _delegate(std::move(services)), _home(PreviewViewController::create()) {
  _delegate.setWindow(&_window);
  CameraViewController::setObjectsScreenFactory([] { return WorldDataViewController::create(); });
  QObject::connect(&_lifecycle, &AppLifecycle::didEnterBackground,
                   [this] { _delegate.applicationDidEnterBackground(); });
  QObject::connect(&_lifecycle, &AppLifecycle::willTerminate, [this] { _delegate.applicationWillTerminate(); });
}

void AppStartup::start() {
  // Watching first, so that the window's first showing counts and a quit during the launch is heard.
  _lifecycle.start();
  // As on the phone, the launch has loaded the settings, both worlds and the server link before the first screen
  // loads: the home and the managers it makes read them as they are made (the object shown last, the root object,
  // the visitor's playing filter).
  _delegate.applicationDidFinishLaunching();
  showHome();
}

void AppStartup::bringToFront() {
  _window.setWindowState(_window.windowState() & ~Qt::WindowMinimized);
  _window.show();
  _window.raise();
  _window.activateWindow();
}

void AppStartup::showHome() {
  // The guide opens on its home, the preview of the object in focus.
  _navigation = NavigationController::create(_home);
  _navigation->setNavigationBarHidden(true);
  _window.setRootViewController(_navigation);
  _window.show();
}
