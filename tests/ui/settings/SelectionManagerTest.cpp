/*
 * Checks a set of selected ids together with the notices its changes send. A table applies one
 * operation at a time to a fresh manager, and a second test covers the mode flag and a batch of
 * changes. Notices travel through the main queue, so the queue is drained before they are counted.
 */
#include "ui/settings/SelectionManager.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace selection_manager_test {

namespace {

// Counts the calls whatever their arguments, so a notice sent twice shows as 2.
class CountingObserver : public Observer {
 public:
  void objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) override { ++count; }
  int count = 0;
};

// A QSet has no order of its own, so the expected lists are written in ascending order and
// compared with this.
QStringList sorted(const QSet<QString>& ids) {
  QStringList list = ids.values();
  list.sort();
  return list;
}

}  // namespace

TEST(SelectionManagerTest, EachOperationChangesTheSetAndTellsTheObservers) {
  const struct {
    const char* name;
    QStringList before;
    std::function<void(SelectionManager&)> operation;
    QStringList after;
  } cases[] = {
      {"select adds", {"A"}, [](auto& m) { m.select("B", true, false); }, {"A", "B"}},
      {"select after clearing", {"A"}, [](auto& m) { m.select("B", true, true); }, {"B"}},
      {"deselect removes", {"A", "B"}, [](auto& m) { m.select("A", false, false); }, {"B"}},
      {"deselect after clearing leaves nothing", {"A"}, [](auto& m) { m.select("B", false, true); }, {}},
      {"deselect of an id not there", {"A"}, [](auto& m) { m.select("B", false, false); }, {"A"}},
      {"select all after clearing", {"A"}, [](auto& m) { m.selectAll({"B", "C"}, true); }, {"B", "C"}},
      {"select all keeps", {"A"}, [](auto& m) { m.selectAll({"B"}, false); }, {"A", "B"}},
      {"select all of nothing", {"A"}, [](auto& m) { m.selectAll({}, false); }, {"A"}},
      {"toggle on", {"A"}, [](auto& m) { m.toggle("B"); }, {"A", "B"}},
      {"toggle off", {"A", "B"}, [](auto& m) { m.toggle("B"); }, {"A"}},
      {"toggle all with one selected removes all", {"A", "B"}, [](auto& m) { m.toggleAll({"B", "C"}); }, {"A"}},
      {"toggle all with none selected adds all", {"A"}, [](auto& m) { m.toggleAll({"B", "C"}); }, {"A", "B", "C"}},
      {"toggle all of nothing", {"A"}, [](auto& m) { m.toggleAll({}); }, {"A"}},
      {"clear", {"A", "B"}, [](auto& m) { m.clear(); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto manager = SelectionManager::create();
    manager->selectAll(c.before, true);
    auto observer = std::make_shared<CountingObserver>();
    manager->addObserver("test", observer);
    drainMainQueue();
    c.operation(*manager);
    drainMainQueue();
    EXPECT_EQ(sorted(manager->selectedIds()), c.after);
    // The count is never set back, so the setup's own selectAll, made before the observer was
    // added, must not reach it. Operations that leave the set as it was, such as deselecting an
    // absent id, still count as one notice.
    EXPECT_EQ(observer->count, 1);
  }
}

TEST(SelectionManagerTest, TheModeAloneTellsNobodyAndABatchTellsOnce) {
  auto manager = SelectionManager::create();
  auto observer = std::make_shared<CountingObserver>();
  manager->addObserver("test", observer);
  manager->setMultiSelectionMode(true);
  drainMainQueue();
  EXPECT_EQ(observer->count, 0);
  EXPECT_TRUE(manager->multiSelectionMode());

  // Select gives {A} and toggle gives {A, B}. As A is already selected, toggleAll removes its ids
  // instead of adding C, which leaves {B}.
  manager->performChanges(true, false, [&] {
    manager->select("A", true, false);
    manager->toggle("B");
    manager->toggleAll({"A", "C"});
  });
  drainMainQueue();
  EXPECT_EQ(observer->count, 1);
  EXPECT_EQ(sorted(manager->selectedIds()), QStringList{"B"});
}

}  // namespace selection_manager_test
