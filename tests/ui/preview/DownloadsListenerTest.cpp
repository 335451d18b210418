/*
 * Checks how a DownloadsListener, registered by name with the shared downloads manager, passes
 * download reports to a view's handlers. Both tests make their reports first and run the main
 * queue by hand afterwards, so what has arrived before the drain can be told from what arrives
 * through it.
 */
#include "ui/preview/DownloadsListener.h"

#include "platform/app/MainQueue.h"
#include "server/DownloadsManager.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace downloads_listener_test {

namespace {

struct Heard {
  QString what;
  bool onMainThread;
};

}  // namespace

TEST(DownloadsListenerTest, AReportFromAnotherThreadReachesTheViewOnTheMainThread) {
  auto view = std::make_unique<QWidget>();
  std::vector<Heard> heard;
  const auto listener = DownloadsListener::create(view.get(), "TestView");
  listener->setObjectHandler([&](const QString& objectId) { heard.push_back({objectId, MainQueue::isMainThread()}); });
  listener->setAvatarFileHandler([&](const QString& objectId, const QString& mediaId) {
    heard.push_back({objectId + "/" + mediaId, MainQueue::isMainThread()});
  });
  listener->setTextFileHandler([&](const QString& objectId, const QString& mediaId) {
    heard.push_back({objectId + ":" + mediaId, MainQueue::isMainThread()});
  });
  ASSERT_EQ(DownloadsManager::shared()->delegates().delegate("TestView"), listener);

  // The join below comes before the first look at heard, so the test does not read the vector
  // while the worker still runs.
  std::thread download([] {
    DownloadsManager::shared()->delegates().invoke([](DownloadsManagerDelegate& delegate) {
      delegate.objectDownloaded("OBJ");
      delegate.avatarFileDownloaded("OBJ", "PIC", "F");
      delegate.textFileDownloaded("OBJ", "TEXT", "T");
      // No handler is set for soundtracks, so four reports leave three entries.
      delegate.soundtrackFileDownloaded("OBJ", "SPEAK", "S");
    });
  });
  download.join();
  EXPECT_TRUE(heard.empty()) << "nothing is compared off the main thread";
  drainMainQueue();
  ASSERT_EQ(heard.size(), 3U);
  EXPECT_EQ(heard[0].what, "OBJ");
  EXPECT_EQ(heard[1].what, "OBJ/PIC");
  EXPECT_EQ(heard[2].what, "OBJ:TEXT");
  for (const Heard& report : heard) EXPECT_TRUE(report.onMainThread);
}

TEST(DownloadsListenerTest, AViewThatIsGoneHearsNothingAndIsForgotten) {
  auto view = std::make_unique<QWidget>();
  int heard = 0;
  auto listener = DownloadsListener::create(view.get(), "TestView");
  listener->setObjectHandler([&](const QString&) { ++heard; });
  listener->objectDownloaded("OBJ");
  // The report is made while the view lives and the view goes before the queue runs, so a count of
  // 0 requires the view's end to be noticed at delivery.
  view.reset();
  drainMainQueue();
  EXPECT_EQ(heard, 0);
  listener.reset();
  EXPECT_FALSE(DownloadsManager::shared()->delegates().delegates().contains("TestView"));
}

}  // namespace downloads_listener_test
