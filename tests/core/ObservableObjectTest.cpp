/*
 * Checks how an ObservableObject gathers changes into batches, counts its announcements and tells
 * its observers through the main queue. The fixture gives each test a new object watched by one
 * observer under the id "Screen". Deliveries are posted, so a test makes its changes, calls
 * drainMainQueue to let them run and only then reads the journal. The change counter goes by
 * announcements, not by deliveries: it also moves when nobody is watching or when a delivery is
 * dropped.
 */
#include "core/ObservableObject.h"

#include "core/RecordingObserver.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

namespace observable_object_test {

namespace {

using Journal = RecordingObserver::Journal;

class TestObject : public ObservableObject {
 public:
  // The private constructor makes this the only way to get an instance, so a shared_ptr owns it
  // from the start. make_shared could not reach that constructor, hence the plain new.
  static std::shared_ptr<TestObject> create() { return std::shared_ptr<TestObject>(new TestObject()); }

 private:
  TestObject() = default;
};

class ObservableObjectTest : public ::testing::Test {
 protected:
  std::shared_ptr<RecordingObserver> watch(const QString& id) {
    auto watcher = std::make_shared<RecordingObserver>();
    object->addObserver(id, watcher);
    return watcher;
  }

  // Must stay above observer, whose initialiser calls watch and so already uses the object.
  std::shared_ptr<TestObject> object = TestObject::create();
  std::shared_ptr<RecordingObserver> observer = watch("Screen");
};

TEST_F(ObservableObjectTest, EveryChangeOutsideABatchIsDeliveredOnItsOwn) {
  // The first argument of markChanged says whether a child changed; it is what the observer
  // receives as fromChild.
  for (int i = 0; i < 10; ++i) object->markChanged(false, true);
  drainMainQueue();

  EXPECT_EQ(observer->calls().size(), 10u);
  EXPECT_EQ(object->changeCounter(), 10);
}

TEST_F(ObservableObjectTest, ChangesInNestedBatchesAreDeliveredOnceWhenTheOutermostEnds) {
  object->performChanges(false, false, [&] {
    object->performChanges(false, false, [&] {
      for (int i = 0; i < 10; ++i) object->markChanged(false, true);
    });
    drainMainQueue();
    EXPECT_TRUE(observer->calls().empty());
    // The empty journal alone would not prove that the inner batch kept quiet, since a delivery
    // that runs inside an open batch is dropped anyway. The counter at 0 shows that nothing was
    // announced.
    EXPECT_EQ(object->changeCounter(), 0);
  });
  drainMainQueue();

  EXPECT_EQ(observer->calls(), (Journal{{"Screen", false}}));
  EXPECT_EQ(object->changeCounter(), 1);
}

TEST_F(ObservableObjectTest, ABatchTellsWhetherOnlyChildrenChanged) {
  struct Case {
    const char* name;
    std::vector<bool> changesFromChild;
    bool markAsChanged;
    // Holds at most one call, so its size is also the expected counter. One own change outweighs
    // the children's: true, false, true gives a single call with false, and markAsChanged counts
    // as an own change too.
    Journal expected;
  };
  const std::vector<Case> cases{
      {"nothing changed", {}, false, {}},
      {"children only", {true, true}, false, {{"Screen", true}}},
      {"own change among children's", {true, false, true}, false, {{"Screen", false}}},
      {"marked as changed after a child's change", {true}, true, {{"Screen", false}}},
      {"marked as changed with an empty body", {}, true, {{"Screen", false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, as the counter would otherwise carry over from the one before.
    const auto fresh = TestObject::create();
    const auto watcher = std::make_shared<RecordingObserver>();
    fresh->addObserver("Screen", watcher);

    fresh->performChanges(false, c.markAsChanged, [&] {
      for (const bool fromChild : c.changesFromChild) fresh->markChanged(fromChild, true);
    });
    drainMainQueue();

    EXPECT_EQ(watcher->calls(), c.expected);
    EXPECT_EQ(fresh->changeCounter(), static_cast<qint64>(c.expected.size()));
  }
}

TEST_F(ObservableObjectTest, EachBatchAnnouncesOnlyWhatItRecorded) {
  object->performChanges(false, false, [&] { object->markChanged(false, true); });
  // Reported as true although the batch before it was false, so what one batch recorded does not
  // leak into the next.
  object->performChanges(false, false, [&] { object->markChanged(true, true); });
  // Being a user action is not a change: this batch announces nothing and the counter stays at 2.
  object->performChanges(true, false, [] {});
  drainMainQueue();

  EXPECT_EQ(observer->calls(), (Journal{{"Screen", false}, {"Screen", true}}));
  EXPECT_EQ(object->changeCounter(), 2);
  EXPECT_FALSE(object->pendingChangesFromChild().has_value());
}

TEST_F(ObservableObjectTest, AUserActionCountsUntilItsOutermostBatchHasAnnounced) {
  object->performChanges(true, false, [&] {
    // The inner batch passes false, yet the outer one's user action still holds.
    object->performChanges(false, false, [&] { object->markChanged(false, false); });
    EXPECT_TRUE(object->isUserAction());
  });
  // Nothing has been drained yet: the flag ends with the outermost batch, not with the posted
  // delivery.
  EXPECT_FALSE(object->isUserAction());

  object->performChanges(false, true, [&] { EXPECT_FALSE(object->isUserAction()); });
  drainMainQueue();
  EXPECT_EQ(observer->calls().size(), 2u);
}

TEST_F(ObservableObjectTest, AnObjectWithoutObserversCountsChangesButPostsNothing) {
  object->removeObserver("Screen");
  object->markChanged(false, true);
  object->performChanges(false, true, [] {});
  // A posted delivery would reach an observer added before it runs.
  object->addObserver("Screen", observer);
  drainMainQueue();

  EXPECT_TRUE(observer->calls().empty());
  EXPECT_EQ(object->changeCounter(), 2);
}

TEST_F(ObservableObjectTest, ADeliveryThatRunsWhileABatchIsOpenDeliversNothing) {
  object->markChanged(false, true);
  object->performChanges(false, false, [&] {
    drainMainQueue();
    EXPECT_TRUE(observer->calls().empty());
    // The change posted before the batch was an own one. Had its dropped delivery been merged into
    // this batch, the observer would get false instead of true.
    object->markChanged(true, true);
  });
  drainMainQueue();

  EXPECT_EQ(observer->calls(), (Journal{{"Screen", true}}));
  EXPECT_EQ(object->changeCounter(), 2);
}

TEST_F(ObservableObjectTest, AnObserverThatChangesTheObjectIsNotToldAgainAndTheOthersAreStillTold) {
  const auto second = watch("Second");
  const auto late = std::make_shared<RecordingObserver>();
  // Runs in the middle of a delivery, while Second is still to be told or has just been told.
  observer->onChange = [&](const std::shared_ptr<Observable>&) {
    object->markChanged(false, true);
    object->addObserver("Third", late);
  };

  object->markChanged(true, true);
  drainMainQueue();

  EXPECT_EQ(observer->calls(), (Journal{{"Screen", true}}));
  EXPECT_EQ(second->calls(), (Journal{{"Second", true}}));
  EXPECT_TRUE(late->calls().empty());
  EXPECT_EQ(object->changeCounter(), 1);
  EXPECT_EQ(object->blockCounter(), 0);
  // An empty optional would not equal false, so this shows that the observer's own change was
  // recorded and is still waiting.
  EXPECT_EQ(object->pendingChangesFromChild(), false);

  // What the observer changed is announced when the next batch ends.
  observer->onChange = nullptr;
  // The body is empty, so the false that Second and Third now receive can only come from the
  // waiting change.
  object->performChanges(false, false, [] {});
  drainMainQueue();
  EXPECT_EQ(second->calls(), (Journal{{"Second", true}, {"Second", false}}));
  EXPECT_EQ(late->calls(), (Journal{{"Third", false}}));
}

TEST_F(ObservableObjectTest, AReleasedObserverIsSkippedAndKeepsItsEntry) {
  auto released = watch("Released");
  released.reset();

  object->markChanged(false, true);
  drainMainQueue();

  EXPECT_EQ(observer->calls(), (Journal{{"Screen", false}}));
  // Delivery does not tidy up the list; the id stays in it.
  EXPECT_EQ(object->observers().count("Released"), 1u);
}

TEST_F(ObservableObjectTest, AnIdTakenAgainReplacesItsObserver) {
  const auto replacement = watch("Screen");
  // Removing an id that was never added leaves the other observers alone.
  object->removeObserver("Unknown");

  object->markChanged(false, true);
  drainMainQueue();
  EXPECT_TRUE(observer->calls().empty());
  EXPECT_EQ(replacement->calls(), (Journal{{"Screen", false}}));

  object->removeObserver("Screen");
  object->markChanged(false, true);
  drainMainQueue();
  EXPECT_EQ(replacement->calls().size(), 1u);
}

TEST_F(ObservableObjectTest, AChangeOnAnotherThreadIsDeliveredOnTheMainThreadWithTheObjectKeptAlive) {
  const std::weak_ptr<TestObject> weak = object;
  // The move leaves the thread as the object's only owner. After the join only the posted delivery
  // can keep it alive, so the weak pointer must last until the queue is drained and expire after
  // that.
  std::thread worker([changed = std::move(object)] { changed->markChanged(false, true); });
  worker.join();
  ASSERT_FALSE(weak.expired());

  drainMainQueue();

  EXPECT_EQ(observer->calls(), (Journal{{"Screen", false}}));
  EXPECT_EQ(observer->lastThread, QCoreApplication::instance()->thread());
  EXPECT_TRUE(weak.expired());
}

}  // namespace

}  // namespace observable_object_test
