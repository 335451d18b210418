/*
 * Keeps two copies of a picker's list, the full one for naming the current value and the enabled
 * one for numbering the rows, and fills both in takeEntries so that they agree. Opening may
 * replace both, so a row number fits the list as it stands after prepareToOpen. A successful pick
 * moves the current value, and the texts follow it.
 */
#include "ui/components/ListPickerModel.h"

#include "core/GeneralTextKey.h"
#include "core/Localization.h"

void ListPickerModel::setEntries(std::optional<QString> value, std::vector<SelectionEntry> entries,
                                 EntriesMaker makeWhenOpened) {
  _tagValue = std::move(value);
  _makeWhenOpened = std::move(makeWhenOpened);
  takeEntries(std::move(entries));
}

bool ListPickerModel::prepareToOpen() {
  if (_makeWhenOpened) takeEntries(_makeWhenOpened());
  return _activeEntries.size() >= 2;
}

void ListPickerModel::takeEntries(std::vector<SelectionEntry> entries) {
  _allEntries = std::move(entries);
  _activeEntries.clear();
  for (const auto& entry : _allEntries) {
    if (entry.isEnabled) _activeEntries.push_back(entry);
  }
}

const ListPickerModel::SelectionEntry* ListPickerModel::currentEntry() const {
  for (const auto& entry : _allEntries) {
    if (entry.value == _tagValue) return &entry;
  }
  return nullptr;
}

QString ListPickerModel::displayText() const {
  const auto* entry = currentEntry();
  return entry ? entry->displayName : localizedGeneralText(GeneralTextKey::unknown);
}

QString ListPickerModel::spokenText() const {
  const auto* entry = currentEntry();
  if (!entry) return localizedGeneralText(GeneralTextKey::unknown);
  return entry->accText && !entry->accText->isEmpty() ? *entry->accText : entry->displayName;
}

QString ListPickerModel::accessibilityLabel() const {
  return localizedGeneralText(GeneralTextKey::pickerCellAccFormat).arg(spokenText());
}

std::optional<int> ListPickerModel::selectedRow() const {
  for (size_t row = 0; row < _activeEntries.size(); ++row) {
    if (_activeEntries[row].value == _tagValue) return static_cast<int>(row);
  }
  return std::nullopt;
}

std::optional<std::optional<QString>> ListPickerModel::pick(int row) {
  // The outer optional tells whether anything changed, the inner one is the value itself, which
  // may be none. With rows A and B and A current, pick(0) and pick(2) answer none, while pick(1)
  // answers B and makes it current.
  if (row < 0 || row >= static_cast<int>(_activeEntries.size())) return std::nullopt;
  const auto& value = _activeEntries[static_cast<size_t>(row)].value;
  if (value == _tagValue) return std::nullopt;
  _tagValue = value;
  return value;
}
