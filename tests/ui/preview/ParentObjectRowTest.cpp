/*
 * Checks the model of one parent row, its equality and selection, and the indent of the cell that
 * shows it, without a surrounding table.
 */
#include "ui/components/SmartCell.h"
#include "ui/preview/ParentItemViewModel.h"
#include "ui/preview/ParentObjectTableViewCell.h"

#include <gtest/gtest.h>

namespace parent_object_row_test {

TEST(ParentObjectRowTest, TheHandlerPlaysNoPartInEqualityAndIsOptional) {
  QStringList selected;
  const ParentItemViewModel withHandler{"Museum", "M", [&selected](const QString& id) {
                                          selected.append(id);
                                          return true;
                                        }};
  const ParentItemViewModel without{"Museum", "M", nullptr};
  EXPECT_EQ(withHandler, without);
  EXPECT_FALSE(withHandler == (ParentItemViewModel{"Museum", "N", nullptr}));
  // With a null handler select() records nothing, so the single M in the list comes from the call
  // after it.
  without.select();
  withHandler.select();
  EXPECT_EQ(selected, QStringList{"M"});
}

// The indentation comes from the row alone: configuring a row again does not indent it further.
TEST(ParentObjectRowTest, ConfiguringARowAgainKeepsItsIndentation) {
  std::unique_ptr<ParentObjectTableViewCell> cell{SmartCell::make<ParentObjectTableViewCell>()};
  cell->setIndexPath(IndexPath{0, 1});
  cell->configure({"Wing", "W", nullptr});
  cell->configure({"Wing", "W", nullptr});
  // Row 1 stands at 80; a step added to the old value by the second call would exceed it.
  EXPECT_EQ(cell->indent(), 80);
}

}  // namespace parent_object_row_test
