/*
 * Finds the home's section of a given type, brings its first row into view and hands the row's
 * cell to the caller's touch. A missing section or a cell of another type fails the test and
 * returns before touch runs.
 */
#pragma once

#include "platform/ui/TableView.h"
#include "ui/preview/PreviewDataSource.h"
#include "ui/preview/PreviewViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// The visitor scrolls the home's row of that section into sight and touches it.
template <class Cell>
void touchHomeRow(const PreviewViewController& home, PreviewDataModel::SectionType type,
                  const std::function<void(Cell&)>& touch) {
  const auto& sections = home.dataSource()->previewDataModel()->sections();
  const auto found = std::find_if(sections.begin(), sections.end(),
                                  [type](const auto& section) { return section->type() == type; });
  ASSERT_NE(found, sections.end());
  // The section's place in the model serves as its index in the table.
  const IndexPath row{static_cast<int>(found - sections.begin()), 0};
  home.tableView()->scrollToRow(row);
  home.tableView()->layoutRows();
  auto* cell = dynamic_cast<Cell*>(home.tableView()->cellForRow(row));
  ASSERT_NE(cell, nullptr);
  touch(*cell);
}
