/*
 * Drives the shared alert queues with fakes that note their name instead of opening a window. A
 * test queues builders, lets the posted work run with drainMainQueue and compares the names in
 * Screen::shown. Reporting that an alert disappeared is what lets the next one up. The fakes hold
 * a reference to the test's Screen, so present may only run while that lives.
 */
#include "core/AlertQueue.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace alert_queue_test {

namespace {

// Records which alerts reached the screen; `canShow` stands for whether a window is there.
struct Screen {
  QStringList shown;
  bool canShow = true;
};

class FakeAlert : public AlertQueue::Alert {
 public:
  FakeAlert(Screen& screen, QString name) : _screen(screen), _name(std::move(name)) {}
  // False leaves the alert unshown, and the queue is then expected to keep it and try again.
  bool present() override {
    if (!_screen.canShow) return false;
    _screen.shown.append(_name);
    return true;
  }

 private:
  Screen& _screen;
  QString _name;
};

// The counter, if given, tells how often the queue really built an alert, which the shown names
// alone would not reveal.
AlertQueue::Builder builder(Screen& screen, const QString& name, int* builds = nullptr) {
  return [&screen, name, builds] {
    if (builds) ++*builds;
    return std::make_shared<FakeAlert>(screen, name);
  };
}

}  // namespace

TEST(AlertQueueTest, ShowsOneAtATimeInTheOrderQueued) {
  Screen screen;
  enqueueSequencedAlert("A", builder(screen, "a"));
  enqueueSequencedAlert("B", builder(screen, "b"));
  enqueueSequencedAlert("C", builder(screen, "c"));
  drainMainQueue();
  EXPECT_EQ(screen.shown, QStringList({"a"}));

  sequencedAlertDidDisappear();
  drainMainQueue();
  EXPECT_EQ(screen.shown, QStringList({"a", "b"}));

  sequencedAlertDidDisappear();
  drainMainQueue();
  EXPECT_EQ(screen.shown, QStringList({"a", "b", "c"}));
  // The last alert stays current, since its disappearance was not reported.
  EXPECT_EQ(AlertQueue::sequenced().currentId(), QString("C"));
}

TEST(AlertQueueTest, AnIdWaitingOrShowingIsNotQueuedAgain) {
  Screen screen;
  int builds = 0;
  enqueueSequencedAlert("Same", builder(screen, "first", &builds));
  drainMainQueue();  // showing
  enqueueSequencedAlert("Same", builder(screen, "second", &builds));
  enqueueSequencedAlert("Other", builder(screen, "other", &builds));
  enqueueSequencedAlert("Other", builder(screen, "other again", &builds));  // waiting
  drainMainQueue();
  // Two builds for four calls: the refused duplicates are not built, while "other" is built
  // although it still waits.
  EXPECT_EQ(builds, 2);
  // The alert on the screen is not counted, only the waiting one.
  EXPECT_EQ(AlertQueue::sequenced().count(), 1u);

  sequencedAlertDidDisappear();
  drainMainQueue();
  EXPECT_EQ(screen.shown, QStringList({"first", "other"}));
  sequencedAlertDidDisappear();
  drainMainQueue();

  // Once gone, the id can be queued again.
  enqueueSequencedAlert("Same", builder(screen, "third", &builds));
  drainMainQueue();
  EXPECT_EQ(screen.shown.last(), "third");
}

TEST(AlertQueueTest, AnAlertThatCannotBeShownWaitsWithoutBlockingTheQueue) {
  Screen screen;
  screen.canShow = false;
  enqueueSequencedAlert("Early", builder(screen, "early"));
  enqueueSequencedAlert("Later", builder(screen, "later"));
  drainMainQueue();
  EXPECT_TRUE(screen.shown.isEmpty());
  EXPECT_FALSE(AlertQueue::sequenced().currentId().has_value());
  EXPECT_EQ(AlertQueue::sequenced().count(), 2u);

  screen.canShow = true;
  // Nothing is queued or reported in between, so the queue has to try again by itself; hence the
  // wait instead of a single drain.
  ASSERT_TRUE(waitUntil([&] { return !screen.shown.isEmpty(); }));
  EXPECT_EQ(screen.shown, QStringList({"early"}));
}

TEST(AlertQueueTest, EachQueueHoldsBackOnlyItsOwnAlerts) {
  Screen screen;
  enqueueCustomAlert("Sheet", builder(screen, "custom"));
  enqueueCustomAlert("Sheet 2", builder(screen, "custom 2"));
  enqueueSequencedAlert("Plain", builder(screen, "sequenced"));
  drainMainQueue();
  EXPECT_EQ(screen.shown, QStringList({"custom", "sequenced"}));

  customAlertDidDisappear();
  drainMainQueue();
  EXPECT_EQ(screen.shown.last(), "custom 2");
  // An id is no longer pending once its alert has gone, but still is while the alert is showing,
  // as "Plain" is.
  EXPECT_FALSE(AlertQueue::custom().isPending("Sheet"));
  EXPECT_TRUE(AlertQueue::sequenced().isPending("Plain"));
}

TEST(AlertQueueTest, QueuingFromAnotherThreadIsHandedToTheMainThread) {
  Screen screen;
  std::thread worker([&] { enqueueSequencedAlert("Worker", builder(screen, "from worker")); });
  worker.join();
  // The worker has ended, yet its alert enters the queue only when the main queue runs.
  EXPECT_EQ(AlertQueue::sequenced().count(), 0u);
  drainMainQueue();
  EXPECT_EQ(screen.shown, QStringList({"from worker"}));
}

}  // namespace alert_queue_test
