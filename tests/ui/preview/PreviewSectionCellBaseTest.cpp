/*
 * Tests how a section cell binds to its data and passes on changes from three sources: the model,
 * its section and the settings. A small subclass records each hook, and the tests compare the
 * recorded names in order. Binding calls the setup hook at once, while later changes arrive
 * through the main queue and need a drain. The remaining tests cover ids that must be ignored, a
 * section that disappears, reuse and the end of a cell.
 */
#include "ui/preview/PreviewSectionCellBase.h"

#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/components/SmartCell.h"

#include <gtest/gtest.h>

namespace {

using SectionType = PreviewDataModel::SectionType;

// Records its hooks and whether it still had its section when each ran.
class RecordingCell : public PreviewSectionCellBase {
  Q_OBJECT

 public:
  QStringList hooks;

 protected:
  void setupCell() override { record("setup"); }
  void modelChanged() override { record("model"); }
  void sectionChanged() override { record("section"); }
  void settingsChanged() override { record("settings"); }

 private:
  // The suffix is decided when the hook runs, not when the test reads the list: "model unbound"
  // means the cell had already lost its section by then.
  void record(const QString& hook) { hooks.append(cellData() ? hook : hook + " unbound"); }
};

class PreviewSectionCellBaseTest : public ::testing::Test {
 protected:
  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  // Members are built in the order declared, so the model exists before the section that takes it.
  // The cell is declared last and therefore goes first.
  std::shared_ptr<PreviewDataModel::CellData> section =
      PreviewDataModel::CellData::create(SectionType::text, nullptr, model, true, nullptr);
  std::unique_ptr<RecordingCell> cell{SmartCell::make<RecordingCell>()};
};

}  // namespace

TEST_F(PreviewSectionCellBaseTest, BindingSetsTheCellUpAndEachSourceReachesItsOwnHook) {
  cell->bind(section);
  // No drain comes before this check: the setup hook runs inside bind().
  EXPECT_EQ(cell->hooks, QStringList{"setup"});
  cell->hooks.clear();
  model->markChanged(false, false);
  section->markChanged(false, false);
  SettingsManager::shared()->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(cell->hooks, (QStringList{"model", "section", "settings"}));
}

TEST_F(PreviewSectionCellBaseTest, OnlyOwnIdsAndOwnChangesCallHooks) {
  cell->bind(section);
  cell->hooks.clear();
  struct Case {
    const char* name;
    QString observerId;
    bool fromChild;
    QStringList hooks;
  };
  // The hook is chosen by the observer id alone, and a change that comes from a child calls none,
  // even under the cell's own id. An id the cell doesn't use is ignored.
  const std::vector<Case> cases{
      {"the model", cell->modelObserveId(), false, {"model"}},
      {"the section", cell->sectionObserveId(), false, {"section"}},
      {"the settings", cell->settingsObserveId(), false, {"settings"}},
      {"a child of the model", cell->modelObserveId(), true, {}},
      {"a child of the settings", cell->settingsObserveId(), true, {}},
      {"an id of someone else", "PrevievData", false, {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    cell->objectChanged(test.observerId, test.fromChild);
    // The exchange empties the record as it is read, so each case starts from nothing.
    EXPECT_EQ(std::exchange(cell->hooks, {}), test.hooks);
  }
}

TEST_F(PreviewSectionCellBaseTest, ACellWhoseSectionWasRebuiltAwayHearsTheModelWithoutASection) {
  cell->bind(section);
  cell->hooks.clear();
  // Resetting the model and dropping the fixture's pointer takes away the section's owners, and
  // the cell must not keep it alive. The notice of the reset still arrives afterwards, so
  // modelChanged() has to cope with a null cellData().
  model->reset();
  section.reset();
  drainMainQueue();
  EXPECT_EQ(cell->hooks, QStringList{"model unbound"});
}

TEST_F(PreviewSectionCellBaseTest, ReuseDropsTheSectionUntilTheNextBinding) {
  cell->bind(section);
  cell->prepareForReuse();
  EXPECT_EQ(cell->cellData(), nullptr);
  const auto other = PreviewDataModel::CellData::create(SectionType::text, nullptr, model, true, nullptr);
  cell->bind(other);
  EXPECT_EQ(cell->cellData(), other);
}

TEST_F(PreviewSectionCellBaseTest, TwoCellsNeverShareARegistration) {
  std::unique_ptr<RecordingCell> second{SmartCell::make<RecordingCell>()};
  // Two cells with three ids each must give six different ones; a set would shrink if any were
  // shared. With a shared id, one cell could take over the other's registration at the same
  // section.
  const QStringList ids{cell->modelObserveId(), cell->sectionObserveId(), cell->settingsObserveId(),
                        second->modelObserveId(), second->sectionObserveId(), second->settingsObserveId()};
  EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()).size(), 6);
  cell->bind(section);
  second->bind(section);
  cell->hooks.clear();
  second->hooks.clear();
  section->markChanged(false, false);
  drainMainQueue();
  EXPECT_EQ(cell->hooks, QStringList{"section"});
  EXPECT_EQ(second->hooks, QStringList{"section"});
}

TEST_F(PreviewSectionCellBaseTest, ACellThatIsGoneIsNoLongerCalled) {
  cell->bind(section);
  // Held weakly so that the test doesn't prolong the observer's life. Its expiry shows that
  // neither the model, the section nor the settings own it.
  const std::weak_ptr<Observer> relay = cell->observer();
  cell.reset();
  EXPECT_TRUE(relay.expired());
  model->markChanged(false, false);
  drainMainQueue();
}

#include "PreviewSectionCellBaseTest.moc"
