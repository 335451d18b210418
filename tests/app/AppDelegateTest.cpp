/*
 * Checks which services AppDelegate calls on launch, in the background, on termination and on a
 * refresh, and in which order. The recording services write a journal, and the log sink adds
 * printed lines to the same journal, so calls and messages can be compared as one sequence. Tests
 * that look at a later step launch first and then clear the journal, which leaves only the entries
 * of that step. The refresh requests are read from the shared scheduler instead.
 */
#include "app/AppDelegate.h"
#include "core/BackgroundTaskManager.h"
#include "core/FileSystemManager.h"
#include "platform/app/BackgroundTaskScheduler.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/Log.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/Appearance.h"

#include "app/RecordingAppServices.h"
#include "support/TestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace app_delegate_test {

namespace {

// Written out here rather than taken from the manager, so a changed identifier in the app makes
// these tests fail.
const QString refreshIdentifier = QStringLiteral("org.objectguide.guide.refresh");

class AppDelegateTest : public ::testing::Test {
 protected:
  // Runs after the delegate has been built but before any launch, so each launch starts with fresh
  // shared instances.
  void SetUp() override {
    SharedInstance<FileSystemManager>::reset();
    SharedInstance<DefaultsStore>::reset();
    SharedInstance<BackgroundTaskScheduler>::reset();
    SharedInstance<BackgroundTaskManager>::reset();
    SharedInstance<Appearance>::reset();
    // The sink holds its own reference to the services, so they live at least as long as it does.
    Log::setSink([services = services](const QString& line) { services->record(line); });
  }
  // Without this, lines printed by later tests would still go into this test's journal.
  void TearDown() override { Log::setSink({}); }

  static std::vector<BackgroundTaskRequest> pendingRequests() {
    return BackgroundTaskScheduler::shared()->pendingRequests();
  }

  TemporaryHome home;
  // Must stay above the delegate: members are initialized in the order of declaration, and the
  // delegate is built from the services.
  std::shared_ptr<RecordingAppServices> services = std::make_shared<RecordingAppServices>();
  AppDelegate delegate{services};
};

}  // namespace

TEST_F(AppDelegateTest, LaunchLoadsEverythingInOrderAndPrintsTheDeviceId) {
  EXPECT_TRUE(delegate.applicationDidFinishLaunching());

  // The id is not known beforehand, so it is read from the store and then expected in the printed
  // line.
  const auto deviceId = DefaultsStore::shared()->stringValue("DeviceId");
  ASSERT_TRUE(deviceId.has_value());
  EXPECT_EQ(services->journal(), (QStringList{"loadSettings", "loadLocalWorld", "loadServerWorld", "linkWorlds",
                                              "loadServerLinkData", "Device ID: " + *deviceId}));
  // A result that counts as false means the request was taken. That needs the launch to have
  // registered the identifier; the test that never launches shows the opposite case.
  EXPECT_FALSE(
      BackgroundTaskScheduler::shared()->submit({refreshIdentifier, QDateTime::currentDateTimeUtc().addDays(1)}));
}

TEST_F(AppDelegateTest, LaunchGivesTheWindowItsLook) {
  Window window;
  // The window is handed over before the launch, since the launch is what colours it.
  delegate.setWindow(&window);

  delegate.applicationDidFinishLaunching();

  EXPECT_EQ(window.palette().color(QPalette::Window), QColor(Qt::white));
  EXPECT_EQ(window.navigationBar()->palette().color(QPalette::Window), QColor(56, 36, 14));
  EXPECT_EQ(window.navigationBar()->palette().color(QPalette::ButtonText), QColor(212, 220, 220));
  EXPECT_EQ(window.titleLabel()->palette().color(QPalette::WindowText), QColor(87, 170, 169));
  EXPECT_EQ(Appearance::shared()->alertLabelNumberOfLines(), 0);
}

TEST_F(AppDelegateTest, EachEntryIntoTheBackgroundSavesThenRenewsTheOneRefreshRequest) {
  delegate.applicationDidFinishLaunching();
  services->clear();
  const QDateTime before = QDateTime::currentDateTimeUtc();

  delegate.applicationDidEnterBackground();
  delegate.applicationDidEnterBackground();

  const QStringList saves{"saveGroupCache", "saveObjects", "saveSettings", "saveServerLinkData"};
  // Two full rounds and nothing else: a failure to schedule would have added a printed line.
  EXPECT_EQ(services->journal(), saves + saves);
  const auto pending = pendingRequests();
  // Two entries leave one request, so the second replaced the first instead of joining it.
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending.front().identifier, refreshIdentifier);
  EXPECT_GE(pending.front().earliestBeginDate, before.addSecs(300));
}

TEST_F(AppDelegateTest, RefreshThatCannotBeScheduledIsOnlyPrinted) {
  // There was no launch, so nothing has registered the refresh and the request must fail.
  delegate.applicationDidEnterBackground();

  const QStringList journal = services->journal();
  // Four saves and one message: the failure comes after the saves and stops none of them.
  ASSERT_EQ(journal.size(), 5);
  EXPECT_EQ(journal.mid(0, 4),
            (QStringList{"saveGroupCache", "saveObjects", "saveSettings", "saveServerLinkData"}));
  EXPECT_TRUE(journal.last().startsWith("Could not schedule app refresh: ")) << journal.last().toStdString();
  // The line must be longer than its fixed beginning, that is, it must also give a reason.
  EXPECT_GT(journal.last().size(), QString("Could not schedule app refresh: ").size());
}

// A recording still running ends before the save, so that the save holds the take.
TEST_F(AppDelegateTest, TerminationStopsCameraAndAudioThenSavesAndSaysGoodbye) {
  delegate.applicationDidFinishLaunching();
  services->clear();

  delegate.applicationWillTerminate();

  EXPECT_EQ(services->journal(),
            (QStringList{"stopCamera", "stopAudio", "saveGroupCache", "saveObjects", "saveSettings",
                         "saveServerLinkData", "sendAppStopped", "App terminated"}));
  // Quitting saves as entering the background does, but must not ask for a refresh.
  EXPECT_TRUE(pendingRequests().empty());
}

TEST_F(AppDelegateTest, BackgroundRefreshRefreshesActivatorsOnTheMainThreadAndAsksForTheNextOne) {
  delegate.applicationDidFinishLaunching();
  delegate.applicationDidEnterBackground();
  services->clear();

  ASSERT_TRUE(BackgroundTaskScheduler::shared()->launchNow(refreshIdentifier));

  // The refresh is handed to the main thread and may come after launchNow has returned, so the
  // test waits for the first journal entry.
  ASSERT_TRUE(waitUntil([&] { return !services->journal().isEmpty(); }));
  EXPECT_EQ(services->journal(), QStringList{"refreshActivators on the main thread"});
  const auto pending = pendingRequests();
  // Exactly one request may be pending once the refresh has run, so the chain goes on without
  // piling up.
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending.front().identifier, refreshIdentifier);
}

}  // namespace app_delegate_test
