#pragma once

#include "ui/tageditor/ListPickerTagModel.h"
#include "ui/tageditor/TextFieldTagModel.h"

#include <QString>

#include <optional>
#include <vector>

// One row of the tag table as its data source decides it: the kind of cell, its reuse identifier and what
// the cell needs to show and edit the row's tag.
struct TagTableRow {
  enum class Kind { selection, text, collapsible, slider, location, picker, empty };

  Kind kind = Kind::empty;
  QString reuseIdentifier;
  // The row's text: a selection row's or collapsible row's label, a slider's title, the location's name.
  QString title;
  // A selection row that is on, a collapsible row that is open.
  bool isOn = false;
  std::optional<QString> tagId;

  TextFieldTagModel::TextType textType = TextFieldTagModel::TextType::none;
  std::optional<QString> placeholder;
  std::optional<QString> textPrefix;
  // The web-address row reports refused addresses to the data source.
  bool reportsInvalidUrl = false;

  std::vector<ListPickerTagModel::SelectionEntry> entries;
  // A list of every object is made when its picker opens; the entries above only name the items' values.
  ListPickerTagModel::EntriesMaker entriesWhenOpened;
  std::optional<QString> unknownDisplayText;

  qint64 defaultValue = 0;
  qint64 minimum = 0;
  qint64 maximum = 0;
};
