/*
 * Checks three kinds of list rows: one that opens a picker, one with an arrow for open and closed,
 * and one for a related object. The picker row is tested twice, first as a model that maps a value
 * to text, spoken label and row, then as a cell with real clicks on the row and on the picker's
 * buttons. In the cell a new value reaches the change handler through Done alone; moving the
 * selection or cancelling reports nothing.
 */
#include "ui/components/CollapsableCell.h"
#include "ui/components/ListPickerCell.h"
#include "ui/components/RelatedObjectTableViewCell.h"

#include "platform/ui/ListPicker.h"
#include "support/Screenshots.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace list_cells_test {

namespace {

using Entry = ListPickerModel::SelectionEntry;

// Rows are counted among the enabled entries: "de" is 0, "en" is 1, and the empty value is 2
// although it stands fourth, because the disabled "fr" has no row. "de" alone brings its own
// spoken text.
std::vector<Entry> languages() {
  return {{QString("de"), "German", true, {}, QString("German language")},
          {QString("en"), "English", true, {}, std::nullopt},
          {QString("fr"), "French", false, {}, std::nullopt},
          {QString(""), "Any language", true, {}, std::nullopt}};
}

}  // namespace

TEST(ListPickerModelTest, TheRowShowsTheCurrentValueAndPicksAmongTheEnabledEntries) {
  struct Case {
    const char* name;
    std::optional<QString> value;
    QString shown;
    QString label;
    std::optional<int> row;
  };
  // Text and row are looked up differently. "fr" is found among all entries, so its title shows,
  // but it has no row since it is disabled; nullopt and "xx" are found nowhere and show "Unknown".
  // The empty string is matched like any other value and is not the same as nullopt.
  const std::vector<Case> cases{
      {"an enabled entry", QString("en"), "English", "English, double-tap to change", 1},
      {"its own spoken text", QString("de"), "German", "German language, double-tap to change", 0},
      {"a disabled entry shows but is not selected", QString("fr"), "French", "French, double-tap to change",
       std::nullopt},
      {"the empty value is a value", QString(""), "Any language", "Any language, double-tap to change", 2},
      {"no value", std::nullopt, "Unknown", "Unknown, double-tap to change", std::nullopt},
      {"an unknown value", QString("xx"), "Unknown", "Unknown, double-tap to change", std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ListPickerModel model;
    model.setEntries(test.value, languages());
    EXPECT_EQ(model.displayText(), test.shown);
    EXPECT_EQ(model.accessibilityLabel(), test.label);
    EXPECT_EQ(model.selectedRow(), test.row);
    EXPECT_EQ(model.activeEntries().size(), 3u);
  }
}

TEST(ListPickerModelTest, APickReportsOnlyAChange) {
  ListPickerModel model;
  model.setEntries(QString("en"), languages());
  EXPECT_EQ(model.pick(1), std::nullopt) << "the current value";
  // The three enabled entries have rows 0 to 2, so 7 is out of range and is answered like no
  // change.
  EXPECT_EQ(model.pick(7), std::nullopt) << "no such row";
  const auto picked = model.pick(2);
  ASSERT_TRUE(picked.has_value());
  // The value picked is the empty string, so a caller has to ask whether the optional holds
  // something and not whether the text is empty.
  EXPECT_EQ(*picked, QString(""));
  // The model takes over the picked value itself; no second setEntries is needed.
  EXPECT_EQ(model.tagValue(), QString(""));
  EXPECT_TRUE(model.canOpen());
}

TEST(ListPickerCellTest, WithOneEnabledEntryATapOpensNothing) {
  ListPickerCell cell;
  cell.resize(360, 44);
  cell.show();
  // Two entries are given, but the disabled one does not count as a choice, so the tap has nothing
  // to offer.
  cell.setEntries(QString("de"), {{QString("de"), "German", true, {}, {}}, {QString("fr"), "French", false, {}, {}}},
                  {});
  QTest::mouseClick(&cell, Qt::LeftButton);
  EXPECT_FALSE(cell.picker()->isVisible());
  EXPECT_EQ(cell.textLabel()->text(), "German");
}

// A list made when it opens: the row names its value from the few entries it was given, the whole list is made at
// each tap and picked from, and a list that turns out to offer one entry alone does not open.
TEST(ListPickerCellTest, AListMadeWhenItOpensIsMadeAtEachTap) {
  ListPickerCell cell;
  cell.resize(360, 44);
  cell.show();
  int made = 0;
  // Captured by reference below, so a list assigned later is what the next tap gets.
  std::vector<Entry> listed = languages();
  std::vector<std::optional<QString>> changes;
  // The single entry serves to name the value in the row; the function at the end supplies the
  // list to pick from.
  cell.setEntries(
      QString("en"), {{QString("en"), "English", true, {}, std::nullopt}},
      [&changes](const std::optional<QString>& value) { changes.push_back(value); },
      [&] {
        ++made;
        return listed;
      });
  EXPECT_EQ(cell.textLabel()->text(), "English");
  EXPECT_EQ(cell.picker()->rowCount(), 0);
  EXPECT_EQ(made, 0) << "nothing listed before the tap";

  QTest::mouseClick(&cell, Qt::LeftButton);
  ASSERT_TRUE(cell.picker()->isVisible());
  EXPECT_EQ(made, 1);
  EXPECT_EQ(cell.picker()->rowCount(), 3);
  // Row 1 is the place of "en" in the list just made; in the one entry given at first it would
  // have been row 0.
  EXPECT_EQ(cell.picker()->selectedRow(), 1) << "on the current value";
  cell.picker()->selectRow(0);
  QTest::mouseClick(cell.picker()->doneButton(), Qt::LeftButton);
  EXPECT_EQ(changes, (std::vector<std::optional<QString>>{QString("de")}));

  // "de" is the current value by now and the one enabled entry left, so the list is made and
  // counted, and the picker stays closed.
  listed = {{QString("de"), "German", true, {}, std::nullopt}, {QString("fr"), "French", false, {}, std::nullopt}};
  QTest::mouseClick(&cell, Qt::LeftButton);
  EXPECT_EQ(made, 2) << "made anew at the next tap";
  EXPECT_FALSE(cell.picker()->isVisible()) << "one enabled entry: nothing to choose";
}

TEST(ListPickerCellTest, DoneReportsAChangedPickAndCancelPutsThePickerBack) {
  ListPickerCell cell;
  cell.resize(360, 44);
  cell.show();
  std::vector<std::optional<QString>> changes;
  // With no function to make a list, the entries given here are themselves what the picker offers.
  cell.setEntries(QString("en"), languages(),
                  [&changes](const std::optional<QString>& value) { changes.push_back(value); });
  QTest::mouseClick(&cell, Qt::LeftButton);
  ASSERT_TRUE(cell.picker()->isVisible());
  EXPECT_EQ(cell.picker()->rowCount(), 3);
  EXPECT_EQ(cell.picker()->selectedRow(), 1);
  Screenshots::saveAtPhoneWidths(*cell.picker(), "ListPickerCell", "open");

  // The selection still stands on "en", the current value, and picking that is no change.
  QTest::mouseClick(cell.picker()->doneButton(), Qt::LeftButton);
  EXPECT_TRUE(changes.empty()) << "done without a move";

  QTest::mouseClick(&cell, Qt::LeftButton);
  cell.picker()->selectRow(0);
  // The row was moved to "de" first, so the cancel has something to undo: without resetting the
  // row, the picker would still stand on a value that was never taken.
  QTest::mouseClick(cell.picker()->cancelButton(), Qt::LeftButton);
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(cell.picker()->selectedRow(), 1) << "back on the current value";
  EXPECT_EQ(cell.textLabel()->text(), "English");

  QTest::mouseClick(&cell, Qt::LeftButton);
  cell.picker()->selectRow(0);
  // The same move as before the cancel, now confirmed, gives exactly one report.
  QTest::mouseClick(cell.picker()->doneButton(), Qt::LeftButton);
  EXPECT_EQ(changes, (std::vector<std::optional<QString>>{QString("de")}));
  EXPECT_FALSE(cell.picker()->isVisible());
  EXPECT_EQ(cell.multipleSelectionText(), "Multiple values");
}

TEST(CollapsableCellTest, TheArrowShowsWhatATapWillDo) {
  CollapsableCell cell;
  // Until setOpen is first called there is no arrow at all. A new cell is thus not the same as a
  // closed one, which shows "open_arrow" after setOpen(false).
  EXPECT_EQ(cell.accessoryImageName(), "");
  cell.setOpen(true);
  EXPECT_EQ(cell.accessoryImageName(), "close_arrow");
  cell.setOpen(false);
  EXPECT_EQ(cell.accessoryImageName(), "open_arrow");
}

TEST(RelatedObjectCellTest, ContextLinesAndTheLockFollowTheViewModel) {
  struct Case {
    ObjectLockMode mode;
    bool lockShown;
    double arrowAlpha;
  };
  // The lock is shown in each mode but normal, while the arrow is dimmed in isLocked alone, so
  // neither can be derived from the other.
  const std::vector<Case> cases{{ObjectLockMode::normal, false, 1.0},
                                {ObjectLockMode::isLocked, true, 0.5},
                                {ObjectLockMode::isUnlockable, true, 1.0},
                                {ObjectLockMode::isUnlocked, true, 1.0}};
  for (const Case& test : cases) {
    RelatedObjectTableViewCell cell;
    // Needed for the lock check below: isVisible() is false for a child as long as its parent is
    // hidden.
    cell.show();
    cell.configure({"Fountain", {"Garden", "Palace", "City"}, "M-1", test.mode, {}});
    EXPECT_EQ(cell.titleLabel()->text(), "Fountain");
    EXPECT_EQ(cell.minor1Label()->text(), "Garden");
    EXPECT_EQ(cell.minor2Label()->text(), "Palace") << "a third line is not shown";
    EXPECT_EQ(cell.lockImageView()->isVisible(), test.lockShown);
    EXPECT_DOUBLE_EQ(cell.arrowAlpha(), test.arrowAlpha);
  }
  RelatedObjectTableViewCell bare;
  // With no context texts both lines must come out empty instead of being read from a list that
  // has none.
  bare.configure({"Bench", {}, "M-2", ObjectLockMode::normal, {}});
  EXPECT_EQ(bare.minor1Label()->text(), "");
  EXPECT_EQ(bare.minor2Label()->text(), "");
  bare.prepareForReuse();
  EXPECT_EQ(bare.titleLabel()->text(), "");
  // 0 is an alpha that none of the lock modes above gives, so a cell waiting for reuse shows no
  // arrow until it is configured again.
  EXPECT_DOUBLE_EQ(bare.arrowAlpha(), 0);
}

TEST(RelatedObjectCellTest, SelectingCallsTheHandlerWithTheMediaIdAndEqualityIgnoresIt) {
  std::vector<QString> selected;
  const RelatedObjectViewModel model{
      "Fountain", {"Garden"}, "M-1", ObjectLockMode::isLocked, [&selected](const QString& id) {
        selected.push_back(id);
        return false;
      }};
  model.select();
  EXPECT_EQ(selected, std::vector<QString>{"M-1"});
  // The copy has the same handler, which is then removed, so the equality that follows holds
  // between a model with a handler and one without. The context texts do count, as the added line
  // shows.
  RelatedObjectViewModel same = model;
  same.selectionHandler = nullptr;
  EXPECT_EQ(same, model);
  same.contextTexts.append("Palace");
  EXPECT_FALSE(same == model);
  same.selectionHandler = nullptr;
  same.contextTexts = model.contextTexts;
  same.select();  // without a handler nothing happens
  // Still the one id from the first select().
  EXPECT_EQ(selected.size(), 1u);
}

}  // namespace list_cells_test
