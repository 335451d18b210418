#include "app/AppDelegate.h"
#include "app/AppServices.h"
#include "platform/app/AppLifecycle.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "ui/preview/PreviewViewController.h"

#include <QApplication>

int main(int argc, char** argv) {
  // Without a display (a server, a container) the application still runs, offscreen.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QCoreApplication::setApplicationName(QStringLiteral("guide"));
  QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
  // The in-app browser's engine shares the application's graphics contexts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  application.setProperty("buildNumber", QStringLiteral("1"));
  AssetCatalog::useIconTheme();

  Window window;
  AppDelegate delegate(std::make_shared<AppServices>());
  delegate.setWindow(&window);
  // The guide opens on its home, the preview of the object in focus.
  const auto home = NavigationController::create(PreviewViewController::create());
  home->setNavigationBarHidden(true);
  window.setRootViewController(home);

  AppLifecycle lifecycle;
  QObject::connect(&lifecycle, &AppLifecycle::launchFinished,
                   [&delegate] { delegate.applicationDidFinishLaunching(); });
  QObject::connect(&lifecycle, &AppLifecycle::didEnterBackground,
                   [&delegate] { delegate.applicationDidEnterBackground(); });
  QObject::connect(&lifecycle, &AppLifecycle::willTerminate, [&delegate] { delegate.applicationWillTerminate(); });

  window.show();
  lifecycle.start();
  application.exec();
  // A queued call may hold the last reference to a screen. Left queued, it would be destroyed inside the
  // application's own clean-up, which holds the event-queue lock that a dying widget takes again: a hang.
  QCoreApplication::removePostedEvents(nullptr);
  return 0;
}
