#pragma once

#include "ui/tageditor/TaggableDataTableDataSource.h"
#include "ui/tageditor/TaggableDataTableView.h"
#include "ui/tageditor/TextFieldTagCell.h"

#include <QLineEdit>

#include <algorithm>

// The text field of a row of the tag table, scrolled into sight; nullptr when the section is not shown or the row
// holds no text field.
inline QLineEdit* tagField(TaggableDataTableView& table, const TaggableDataTableDataSource& source,
                           TaggableDataTableDataSource::TableSection section, int row = 0) {
  const auto& shown = source.displayedSections();
  const auto found = std::find(shown.begin(), shown.end(), section);
  if (found == shown.end()) return nullptr;
  const IndexPath path{static_cast<int>(found - shown.begin()), row};
  table.scrollToRow(path);
  table.layoutRows();
  auto* cell = dynamic_cast<TextFieldTagCell*>(table.cellForRow(path));
  return cell ? cell->textField() : nullptr;
}
