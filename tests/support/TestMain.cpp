#include "core/AlertQueue.h"
#include "core/AppUtilities.h"
#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GuideStyle.h"
#include "playback/LowerLayerDelegates.h"
#include "sensing/PhysicalObjectsManager.h"
#include "sensing/recognition/ModelImageDetector.h"
#include "support/OnScreenKeyboard.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <QtPlugin>

#include <gtest/gtest.h>

Q_IMPORT_PLUGIN(OnScreenKeyboardPlugin)

namespace {

// Each test starts from what a fresh process would have: no windows, no single instances, empty alert
// queues. Then a whole test program can run in one process, not only one test per process.
class ProcessStateReset : public ::testing::EmptyTestEventListener {
  // Also after a test that pointed the servers elsewhere and ended before putting them back.
  void OnTestStart(const ::testing::TestInfo& /*test*/) override { pointServersAtClosedPort(); }

  void OnTestEnd(const ::testing::TestInfo& /*test*/) override {
    for (QWidget* widget : QApplication::topLevelWidgets()) widget->close();
    drainMainQueue();
    if (const auto manager = SharedInstance<PhysicalObjectsManager>::existing()) manager->waitForModelsInPreparation();
    SharedInstances::resetAll();
    removePictureModels();
    AlertQueue::sequenced().clear();
    AlertQueue::custom().clear();
    drainMainQueue();
    Log::setSink({});
  }

  // The recogniser's trained pictures are the process's: one left behind is found in place of a later test's own.
  static void removePictureModels() {
    while (!ModelImageDetector::pictureModels().empty())
      ModelImageDetector::removeModel(QString::fromUtf8(ModelImageDetector::pictureModels().begin()->first));
  }
};

}  // namespace

int main(int argc, char** argv) {
  // Widgets are tested offscreen, and nothing a test writes may land in the user's real home.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("GUIDE_HOME", home.path().toUtf8());
  // Tests never reach the internet: the public map tiles and geocoder are switched off.
  qputenv("GUIDE_MAP_TILE_URL", "");
  qputenv("GUIDE_GEOCODER_URL", "");
  // Nor a content server that runs on the machine, a demo on the default port or another checkout's stand-in.
  pointServersAtClosedPort();
  // Text fields meet the input method of a phone, whose keyboard stays down until a test gives it a height.
  qputenv("QT_IM_MODULE", onScreenKeyboardKey());
  QApplication application(argc, argv);
  identifyApplication();
  AssetCatalog::useIconTheme();
  // Screens are tested, and pictured, in the look the application gives them.
  GuideStyle::install();
  // Every program is wired as the application is; the delegates outlive the resets between tests.
  LowerLayerDelegates::registerAll();
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateReset);
  return RUN_ALL_TESTS();
}
