#include "app/AppServices.h"
#include "app/AppStartup.h"
#include "app/DemoTourWalk.h"
#include "core/AppUtilities.h"
#include "platform/app/AppHome.h"
#include "platform/app/HomeLock.h"
#include "platform/app/Log.h"
#include "platform/app/OperationQueue.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GuideStyle.h"
#include "playback/LowerLayerDelegates.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Started from a launcher, nobody reads the log: a refusal is said on screen where there is one.
void tellRefusal(const QString& refusal) {
  Log::print(refusal);
  if (QGuiApplication::platformName() != QLatin1String("offscreen"))
    QMessageBox::warning(nullptr, QCoreApplication::applicationName(), refusal);
}

}  // namespace

int main(int argc, char** argv) {
  // Without a display (a server, a container) the application still runs, offscreen.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  QCoreApplication::setApplicationName(QStringLiteral("guide"));
  // The in-app browser's engine shares the application's graphics contexts.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  identifyApplication();
  // Two guides on one home would write over each other's files: a second start hands over to the first and ends.
  HomeLock homeLock(appHomePath());
  switch (homeLock.acquire()) {
    case HomeLock::Outcome::holding:
      break;
    case HomeLock::Outcome::handedOver:
      Log::print(
          QStringLiteral("The guide already runs on the home %1: it was brought to the front, and this start ends")
              .arg(homeLock.homePath()));
      return 0;
    case HomeLock::Outcome::refused:
      tellRefusal(homeLock.refusal());
      return 1;
  }
  // Connected before the guide's own end, which writes its last files: a later start waits for them.
  QObject::connect(&application, &QCoreApplication::aboutToQuit, &homeLock, &HomeLock::stopListening);
  AssetCatalog::useIconTheme();
  GuideStyle::install();
  LowerLayerDelegates::registerAll();

  {
    AppStartup startup(std::make_shared<AppServices>());
    // The lock outlives the guide's window.
    QObject::connect(&homeLock, &HomeLock::anotherStart, &startup.window(), [&startup] { startup.bringToFront(); });
    startup.start();
    // Without a display nobody presses anything: the run command asks for a visitor who walks the tour.
    std::unique_ptr<DemoTourWalk> walk;
    if (qEnvironmentVariable(DemoTourWalk::enablingVariable) == QLatin1String("1"))
      walk = std::make_unique<DemoTourWalk>(startup.home());
    application.exec();
    // Work still posted to the main queue may hold the last reference to a screen. Left to the application's
    // own teardown, that screen's widgets would be deleted while the queue is locked, and the process would
    // hang instead of ending. Dropped here, while the screens still have their owners, it ends like
    // everything else. Everything was saved on the way out.
    QCoreApplication::removePostedEvents(nullptr);
  }
  // Background operations (storing a download, speaking) would run on into Qt's teardown and crash there, in an
  // image reader without its plugins or a stream without its device. What waits is cancelled, what runs may end;
  // what it hands the main thread on the way is served, then dropped. Work that keeps the end waiting that long is
  // a fault of its own, and the log says so.
  if (!OperationQueue::endAll(std::chrono::seconds(10), [] { QCoreApplication::processEvents(); }))
    Log::print(QStringLiteral("Background work still running after 10 s at the end; the guide ends without it"));
  QCoreApplication::removePostedEvents(nullptr);
  return 0;
}
