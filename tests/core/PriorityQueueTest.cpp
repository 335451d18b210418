/*
 * Pins down the rules of PriorityQueue, which keeps one entry per key and pops the lowest priority
 * first. For a key already queued, push and update take effect only when the new priority is
 * strictly lower; push then replaces the value as well, while update keeps it. Entries at 100000
 * or above, and those that are not a number, are parked: they are counted, but pop passes them
 * over until they are lowered. The push, update and pop rules are run from tables of cases, with a
 * new queue for each case.
 */
#include "core/PriorityQueue.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace priority_queue_test {

namespace {

using Queue = PriorityQueue<QString, QStringList>;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

TEST(PriorityQueueTest, PushOnEmptyQueue) {
  Queue queue;
  EXPECT_TRUE(queue.isEmpty());
  EXPECT_TRUE(queue.push("a", {"one"}, 4));
  EXPECT_EQ(queue.count(), 1u);
  EXPECT_FALSE(queue.isEmpty());
  EXPECT_TRUE(queue.contains("a"));
  EXPECT_FALSE(queue.contains("b"));
  EXPECT_EQ(queue.keys(), std::unordered_set<QString>{"a"});
}

// One attempt to change an entry queued as "old" at priority 5, used by both the push and the
// update table. The field changed is the answer expected from the call.
struct Change {
  const char* name;
  double priority;
  bool changed;
  double expectedPriority;
  QStringList expectedValue;
};

TEST(PriorityQueueTest, PushAcceptsOnlyStrictlyLowerPriorityForQueuedKey) {
  const std::vector<Change> cases = {
      {"equal", 5, false, 5, {"old"}},
      {"higher", 6, false, 5, {"old"}},
      {"lower", 4, true, 4, {"new"}},
      {"not a number", nan, false, 5, {"old"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Queue queue;
    queue.push("a", {"old"}, 5);
    // A refused push must leave the value alone too: 5, 6 and NaN keep "old", and only 4 brings in
    // "new". NaN is refused because no comparison finds it lower than 5.
    EXPECT_EQ(queue.push("a", {"new"}, c.priority), c.changed);
    EXPECT_EQ(queue.count(), 1u);
    const auto& queued = queue.idToPriorityMap().at("a");
    EXPECT_EQ(queued.priority, c.expectedPriority);
    EXPECT_EQ(queued.value, c.expectedValue);
  }
}

TEST(PriorityQueueTest, UpdateLowersOnlyAndKeepsTheValue) {
  const std::vector<Change> cases = {
      {"equal", 5, false, 5, {"old"}},
      {"higher", 6, false, 5, {"old"}},
      {"lower", -1, true, -1, {"old"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Queue queue;
    queue.push("a", {"old"}, 5);
    EXPECT_EQ(queue.update("a", c.priority), c.changed);
    const auto& queued = queue.idToPriorityMap().at("a");
    EXPECT_EQ(queued.priority, c.expectedPriority);
    EXPECT_EQ(queued.value, c.expectedValue);
  }
  Queue queue;
  // Updating an unknown key is refused and does not create an entry.
  EXPECT_FALSE(queue.update("missing", 1));
  EXPECT_TRUE(queue.isEmpty());
}

TEST(PriorityQueueTest, PopsLowestPriorityBelowTheParkingBound) {
  struct Case {
    const char* name;
    std::vector<double> priorities;
    std::vector<double> popOrder;
  };
  const std::vector<Case> cases = {
      {"unordered", {3, 1, 2}, {1, 2, 3}},
      {"negative", {0, -5}, {-5, 0}},
      {"parked", {100000, 100001, 5}, {5}},
      {"just below the bound", {99999.5, 100000}, {99999.5}},
      {"not a number", {nan, 2, nan}, {2}},
      {"infinite", {infinity, -infinity}, {-infinity}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Queue queue;
    // The index serves as key, so equal priorities, such as the two NaN ones, remain separate
    // entries.
    for (std::size_t i = 0; i < c.priorities.size(); ++i) queue.push(QString::number(i), {}, c.priorities[i]);
    for (double expected : c.popOrder) {
      const auto popped = queue.pop();
      ASSERT_TRUE(popped);
      EXPECT_EQ(std::get<1>(*popped), expected);
    }
    // pop comes back empty both when nothing is queued and when only parked entries are left.
    EXPECT_FALSE(queue.pop());
    // What was not popped is still there: 100000, 100001 and 5 give up the 5 and leave 3 - 1 = 2
    // entries.
    EXPECT_EQ(queue.count(), c.priorities.size() - c.popOrder.size());
  }
}

// A download queue holds many files of equal value: they go in the order they were queued, one lowered to their
// value after them.
TEST(PriorityQueueTest, EqualPrioritiesPopInTheOrderTheyGotThem) {
  Queue queue;
  for (const char* key : {"c", "a", "e", "b"}) queue.push(key, {}, 1);
  queue.push("d", {}, 5);
  // Places among equals go by when a key got its priority, not by when it was first pushed: d
  // reaches 1 after c, a and b and pops behind them. The second push of e, at 0.5, moves it to the
  // front without leaving its old entry behind.
  queue.update("d", 1);
  queue.push("e", {}, 0.5);
  QStringList popped;
  while (const auto next = queue.pop()) popped.append(std::get<0>(*next));
  EXPECT_EQ(popped, QStringList({"e", "c", "a", "b", "d"}));
}

TEST(PriorityQueueTest, ParkedEntryPopsOnceLowered) {
  Queue queue;
  queue.push("parked", {"p"}, 100000);
  queue.push("far", {"f"}, 200000);
  EXPECT_FALSE(queue.pop());
  EXPECT_EQ(queue.count(), 2u);
  // From 200000 down to 7 crosses the bound, so "far" can now be popped with the value from its
  // push, while "parked" stays where it is.
  EXPECT_TRUE(queue.update("far", 7));
  const auto popped = queue.pop();
  ASSERT_TRUE(popped);
  const auto& [key, priority, value] = *popped;
  EXPECT_EQ(key, "far");
  EXPECT_EQ(priority, 7);
  EXPECT_EQ(value, QStringList{"f"});
  EXPECT_EQ(queue.keys(), std::unordered_set<QString>{"parked"});
}

TEST(PriorityQueueTest, RemoveAndRemoveAll) {
  Queue queue;
  queue.push("a", {}, 1);
  queue.push("b", {}, 2);
  queue.remove("missing");
  EXPECT_EQ(queue.count(), 2u);
  queue.remove("a");
  EXPECT_FALSE(queue.contains("a"));
  EXPECT_EQ(queue.count(), 1u);
  queue.push("c", {}, 3);
  queue.removeAll();
  EXPECT_EQ(queue.count(), 0u);
  EXPECT_TRUE(queue.isEmpty());
  // The key was once queued at 1, yet 9 is accepted: a removed entry leaves no priority behind to
  // be compared with.
  EXPECT_TRUE(queue.push("a", {}, 9));
}

TEST(PriorityQueueTest, ForEachEntryVisitsEveryEntryWithoutChangingTheQueue) {
  Queue queue;
  queue.push("a", {"x"}, 1);
  queue.push("parked", {"y", "z"}, 100000);
  std::map<QString, std::pair<double, QStringList>> seen;
  queue.forEachEntry([&](const QString& key, double priority, const QStringList& value) {
    // Collecting into a map makes the comparison independent of the order of the visits, which
    // this test leaves open.
    seen[key] = {priority, value};
  });
  const std::map<QString, std::pair<double, QStringList>> expected = {{"a", {1, {"x"}}},
                                                                      {"parked", {100000, {"y", "z"}}}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(queue.count(), 2u);
}

struct EntryKey {
  int type;
  QString id;
  bool operator==(const EntryKey&) const = default;
};

// Equal keys hash alike because the hash uses only the two compared fields. The type is mixed in
// so that one id under two types gives two different hashes.
struct EntryKeyHash {
  std::size_t operator()(const EntryKey& key) const { return qHash(key.id) ^ std::size_t(key.type); }
};

TEST(PriorityQueueTest, CompositeKeysWithTheirOwnHash) {
  PriorityQueue<EntryKey, QStringList, EntryKeyHash> queue;
  queue.push({1, "same"}, {"object"}, 2);
  queue.push({2, "same"}, {"file"}, 1);
  EXPECT_EQ(queue.count(), 2u);
  // Both entries have the id "same". The file at priority 1 goes first and the object at 2 must
  // remain, so type and id together make up the key.
  EXPECT_EQ(std::get<0>(*queue.pop()), (EntryKey{2, "same"}));
  EXPECT_TRUE(queue.contains({1, "same"}));
}

}  // namespace

}  // namespace priority_queue_test
