#include "core/AutoSave.h"
#include "core/FileStore.h"
#include "core/ObservableObject.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace auto_save_test {

namespace {

using namespace std::chrono_literals;

class Store : public ObservableObject {
 public:
  static std::shared_ptr<Store> create() { return std::shared_ptr<Store>(new Store()); }
};

// Three stores whose steps write down when they ran, in the order a save must follow.
class AutoSaveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock.start();
    for (const QString key : {"groups", "objects", "settings"}) {
      autoSave->addStep(key, [this, key] {
        journal.append(key);
        savedAt.push_back(std::chrono::milliseconds(clock.elapsed()));
      });
    }
  }

  std::shared_ptr<AutoSave> autoSave = AutoSave::shared();
  QElapsedTimer clock;
  QStringList journal;
  std::vector<std::chrono::milliseconds> savedAt;
};

}  // namespace

// What changed is saved once the changes settle, in the order of the steps, and only what changed; a key without a
// step is no store.
TEST_F(AutoSaveTest, TheStoresThatChangedAreSavedInTheOrderOfTheirStepsOnceTheChangesSettle) {
  AutoSave::noteChange("unknown");
  EXPECT_FALSE(autoSave->hasChanges());
  AutoSave::noteChange("settings");
  AutoSave::noteChange("groups");
  AutoSave::noteChange("settings");
  drainMainQueue();
  EXPECT_TRUE(journal.isEmpty()) << "nothing is written while the changes may go on";

  ASSERT_TRUE(waitUntil([this] { return !journal.isEmpty(); }, 15s));
  EXPECT_EQ(journal, (QStringList{"groups", "settings"}));
  EXPECT_GE(savedAt.front(), AutoSave::quietTime);
  EXPECT_FALSE(autoSave->hasChanges());

  // A change from another thread counts as well.
  std::thread([] { AutoSave::noteChange("objects"); }).join();
  ASSERT_TRUE(waitUntil([this] { return journal.size() == 3; }, 15s));
  EXPECT_EQ(journal.last(), "objects");
}

// A store that keeps changing (a long download, typing) is saved all the same, at the longest wait after its first
// change, and again while it goes on.
TEST_F(AutoSaveTest, AStoreThatKeepsChangingIsSavedNoLaterThanTheLongestWait) {
  constexpr auto changesFor = 9s;
  while (std::chrono::milliseconds(clock.elapsed()) < changesFor) {
    AutoSave::noteChange("objects");
    waitUntil([] { return false; }, 300ms);
  }
  ASSERT_FALSE(savedAt.empty()) << "no save while the changes went on";
  EXPECT_GE(savedAt.front(), AutoSave::longestWait);
  EXPECT_LT(savedAt.front(), changesFor);
}

// A store whose data announce their changes joins by being watched; entering the background or quitting saves every
// store, changed or not, and its files are on disk when the save returns.
TEST_F(AutoSaveTest, AWatchedStoreIsSavedWhenItChangesAndSavingAllWaitsForTheFiles) {
  const auto store = Store::create();
  autoSave->watch(store, "settings");
  store->markChanged(false, true);
  ASSERT_TRUE(waitUntil([this] { return !journal.isEmpty(); }, 15s));
  EXPECT_EQ(journal, QStringList{"settings"});

  QTemporaryDir folder;
  const QString path = folder.filePath("cache.json");
  autoSave->addStep("cache", [path] { FileStore::writeInBackground(path, QByteArray(1 << 20, 'x'), nullptr); });
  journal.clear();
  autoSave->saveAll();
  EXPECT_EQ(journal, (QStringList{"groups", "objects", "settings"}));
  EXPECT_EQ(QFileInfo(path).size(), 1 << 20);
}

}  // namespace auto_save_test
