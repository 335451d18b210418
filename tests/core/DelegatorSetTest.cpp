/*
 * Checks a set that keeps delegates under string ids without owning them, and calls a body for
 * those still alive. The fixture's shared pointers are the only owners, so resetting one releases
 * its delegate while the set may still hold the entry. Tests look at the set through delegate()
 * and delegates(), and at a pass through the counts that callAll() leaves.
 */
#include "core/DelegatorSet.h"

#include <gtest/gtest.h>

#include <memory>

namespace delegator_set_test {

namespace {

struct Recorder {
  int calls = 0;
};

class DelegatorSetTest : public testing::Test {
 protected:
  // Returns the calls of this pass alone, while each recorder adds up its calls over all passes.
  int callAll() {
    int calls = 0;
    set.invoke([&](Recorder& delegate) {
      ++delegate.calls;
      ++calls;
    });
    return calls;
  }

  DelegatorSet<Recorder> set;
  std::shared_ptr<Recorder> first = std::make_shared<Recorder>();
  std::shared_ptr<Recorder> second = std::make_shared<Recorder>();
  std::shared_ptr<Recorder> third = std::make_shared<Recorder>();
};

TEST_F(DelegatorSetTest, RegistrationUnderAnIdReplacesTheEarlierOne) {
  set.setDelegate("a", first);
  set.setDelegate("b", second);
  set.setDelegate("a", third);
  EXPECT_EQ(callAll(), 2);
  EXPECT_EQ(first->calls, 0);
  EXPECT_EQ(second->calls, 1);
  EXPECT_EQ(third->calls, 1);
  EXPECT_EQ(set.delegate("a"), third);
}

// The entry outlives its delegate: delegates() still has 2 entries after the reset, and only the
// pass drops "a".
TEST_F(DelegatorSetTest, ReleasedDelegateIsAbsentAndPrunedByInvoke) {
  set.setDelegate("a", first);
  set.setDelegate("b", second);
  std::weak_ptr<Recorder> released = first;
  first.reset();
  EXPECT_TRUE(released.expired());
  EXPECT_EQ(set.delegate("a"), nullptr);
  EXPECT_EQ(set.delegates().size(), 2u);
  EXPECT_EQ(callAll(), 1);
  EXPECT_FALSE(set.delegates().contains("a"));
  EXPECT_TRUE(set.delegates().contains("b"));
}

TEST_F(DelegatorSetTest, WritingNullRemovesOnlyAnExistingRegistration) {
  set.setDelegate("a", first);
  set.setDelegate("unknown", nullptr);
  EXPECT_EQ(set.delegates().size(), 1u);
  set.setDelegate("a", nullptr);
  EXPECT_TRUE(set.delegates().empty());
  EXPECT_EQ(set.delegate("a"), nullptr);
}

// The first pass reaches first and second although "b" is removed and "c" added meanwhile. The
// next one reaches first and third, so second stays at 1.
TEST_F(DelegatorSetTest, ChangesMadeByTheBodyApplyFromTheNextPass) {
  set.setDelegate("a", first);
  set.setDelegate("b", second);
  set.invoke([&](Recorder& delegate) {
    ++delegate.calls;
    set.setDelegate("c", third);
    set.setDelegate("b", nullptr);
  });
  EXPECT_EQ(first->calls, 1);
  EXPECT_EQ(second->calls, 1);
  EXPECT_EQ(third->calls, 0);
  EXPECT_EQ(callAll(), 2);
  EXPECT_EQ(second->calls, 1);
  EXPECT_EQ(third->calls, 1);
}

// "b" is expired when the pass begins but holds third by the time it ends, so pruning must judge
// the entry as it is then, not by an id noted earlier.
TEST_F(DelegatorSetTest, PruningKeepsALiveDelegateRegisteredDuringThePass) {
  set.setDelegate("a", first);
  set.setDelegate("b", second);
  second.reset();
  set.invoke([&](Recorder&) { set.setDelegate("b", third); });
  EXPECT_EQ(set.delegate("b"), third);
}

TEST_F(DelegatorSetTest, RemoveAll) {
  set.setDelegate("a", first);
  set.setDelegate("b", second);
  set.removeAll();
  EXPECT_TRUE(set.delegates().empty());
  EXPECT_EQ(callAll(), 0);
}

}  // namespace

}  // namespace delegator_set_test
