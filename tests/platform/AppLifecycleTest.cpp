/*
 * Checks when the application's life cycle reports launch, entry into the background, return to
 * the foreground and termination. The fixture counts each signal, and the tests show windows or
 * send process signals, let the event loop run and compare the counts.
 */
#include "platform/app/AppLifecycle.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace app_lifecycle_test {

namespace {

class AppLifecycleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Connected before start(), so that no signal it leads to can be missed.
    QObject::connect(&lifecycle, &AppLifecycle::launchFinished, [this] { ++launches; });
    QObject::connect(&lifecycle, &AppLifecycle::didEnterBackground, [this] { ++backgroundEntries; });
    QObject::connect(&lifecycle, &AppLifecycle::willEnterForeground, [this] { ++foregroundReturns; });
    QObject::connect(&lifecycle, &AppLifecycle::willTerminate, [this] { ++terminations; });
    lifecycle.start();
  }

  AppLifecycle lifecycle;
  int launches = 0;
  int backgroundEntries = 0;
  int foregroundReturns = 0;
  int terminations = 0;
};

}  // namespace

TEST_F(AppLifecycleTest, LaunchFinishesOnceTheEventLoopRuns) {
  // start() has already run in SetUp(), but the launch is reported only from within the event
  // loop.
  EXPECT_EQ(launches, 0);
  drainMainQueue();
  EXPECT_EQ(launches, 1);
}

// Screens find the life cycle that runs, and hear it go into the background and come back.
TEST_F(AppLifecycleTest, BackgroundIsEnteredOnceWhenNoWindowIsLeftOnScreen) {
  EXPECT_EQ(AppLifecycle::running(), &lifecycle);
  QWidget first;
  QWidget second;
  first.show();
  second.show();
  drainMainQueue();
  EXPECT_EQ(foregroundReturns, 0) << "the first window showing is the launch";

  struct Step {
    const char* name;
    std::function<void()> action;
    // Both expected numbers are running totals since the start of the test, not changes made by
    // the step.
    int expectedEntries;
    int expectedReturns;
  };
  const std::vector<Step> steps{
      {"one of two hidden", [&] { first.hide(); }, 0, 0},
      {"the other minimised", [&] { second.showMinimized(); }, 1, 0},
      {"the minimised one hidden as well", [&] { second.hide(); }, 1, 0},
      {"one shown again", [&] { first.show(); }, 1, 1},
      {"that one minimised", [&] { first.showMinimized(); }, 2, 1},
      {"one window closing as another opens",
       [&] {
         first.showNormal();
         // Delivers the return first, which brings the totals to 2 and 2. The next two calls share
         // one turn of the loop, and the moment between them with no window on screen must not
         // count as a third entry.
         drainMainQueue();
         first.hide();
         second.showNormal();
       },
       2, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.action();
    drainMainQueue();
    EXPECT_EQ(backgroundEntries, step.expectedEntries);
    EXPECT_EQ(foregroundReturns, step.expectedReturns);
    // More entries than returns means that the last change led into the background.
    EXPECT_EQ(lifecycle.isInBackground(), step.expectedEntries > step.expectedReturns);
  }
}

TEST_F(AppLifecycleTest, TerminationSignalQuitsSoThatTerminationRuns) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const int before = terminations;
    // Queued, so that the signal arrives while exec() is running and has a loop to end.
    QTimer::singleShot(0, [signal] { ::kill(::getpid(), signal); });
    // Only a safety net for a broken hand-over: the signal must end the loop long before.
    QTimer safetyNet;
    safetyNet.setSingleShot(true);
    QObject::connect(&safetyNet, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    safetyNet.start(20000);

    // The safety net ends the loop with 1, so 0 shows that the signal did it.
    EXPECT_EQ(QApplication::exec(), 0);
    // The counter carries over from SIGTERM to SIGINT, hence the comparison with the value from
    // before.
    EXPECT_EQ(terminations, before + 1);
  }
}

}  // namespace app_lifecycle_test
