/*
 * Queues custom alerts by id and checks two views of the result: what AlertQueue::custom() calls
 * current or pending, and which title the presentation manager has on screen. Both are reached
 * through shared accessors, so a test has to dismiss what it showed before it can expect an empty
 * screen. The main queue is drained between a step and its checks.
 */
#include "core/CustomAlert.h"

#include "core/AlertQueue.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/CustomAlertView.h"
#include "platform/ui/Window.h"
#include "support/TestSupport.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace custom_alert_test {

namespace {

// The title is captured by value because the builder may run long after titled() has returned; the
// view is made only when it runs.
AlertQueue::Builder titled(const QString& title) {
  return [title] { return CustomAlert::create(new CustomAlertView(AlertStyle::alert, title, std::nullopt)); };
}

QString shownTitle() {
  const auto alert = CustomAlertPresentationManager::shared()->currentAlert();
  return alert ? alert->titleLabel()->text() : QString();
}

class CustomAlertTest : public ::testing::Test {
 protected:
  const Animations::Disabled noAnimations;
};

}  // namespace

TEST_F(CustomAlertTest, AnAlertQueuedBeforeThereIsAWindowIsShownOnceOneIs) {
  enqueueCustomAlert("LicenseConfirm", titled("Terms"));
  drainMainQueue();
  EXPECT_EQ(AlertQueue::custom().currentId(), std::nullopt) << "the queue is not left waiting";
  EXPECT_TRUE(AlertQueue::custom().isPending("LicenseConfirm"));

  Window window;
  window.show();
  ASSERT_TRUE(waitUntil([] { return shownTitle() == "Terms"; }));
  EXPECT_EQ(AlertQueue::custom().currentId(), QString("LicenseConfirm"));
}

TEST_F(CustomAlertTest, QueuedAlertsFollowOneAnotherAndAPendingIdIsNotQueuedTwice) {
  Window window;
  window.show();
  enqueueCustomAlert("First", titled("One"));
  enqueueCustomAlert("Second", titled("Two"));
  // Dropped, since "First" is still pending. With One on screen the count is 1, which is Two
  // alone.
  enqueueCustomAlert("First", titled("Again"));
  drainMainQueue();
  EXPECT_EQ(shownTitle(), "One");
  EXPECT_EQ(AlertQueue::custom().count(), 1u);

  CustomAlertPresentationManager::shared()->dismiss();
  drainMainQueue();
  EXPECT_EQ(shownTitle(), "Two");
  CustomAlertPresentationManager::shared()->dismiss();
  drainMainQueue();
  EXPECT_EQ(shownTitle(), "");
  EXPECT_FALSE(AlertQueue::custom().isPending("First"));
  EXPECT_FALSE(AlertQueue::custom().isPending("Second"));
}

TEST_F(CustomAlertTest, AnAlertThatNeverReachedTheScreenGoesWithItsEntry) {
  auto* view = new CustomAlertView(AlertStyle::sheet, QString("Never shown"), std::nullopt);
  // A QPointer turns null when its object is deleted, so the check never touches the freed view.
  const QPointer<CustomAlertView> watched(view);
  CustomAlert::create(view).reset();
  EXPECT_TRUE(watched.isNull());
}

}  // namespace custom_alert_test
