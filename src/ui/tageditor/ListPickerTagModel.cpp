/*
 * Works out the text, spoken label, selected row and choices of a list row from the edited items
 * and the offered entries. Both setup and prepareToOpen go through takeEntries, which filters the
 * entries and then recomputes what is shown, so the selected row fits the current choices. Names
 * are looked up among all entries but the selection only among the active ones, so a value that
 * can't be picked still shows its name.
 */
#include "ui/tageditor/ListPickerTagModel.h"

#include "core/Localization.h"
#include "model/TaggableData.h"
#include "ui/tageditor/MergedTagValue.h"

#include <algorithm>

namespace {

const QString generalTable = QStringLiteral("Localizable");

}  // namespace

ListPickerTagModel::ListPickerTagModel()
    : _multipleSelectionText(localizedString(QStringLiteral("multiple"), generalTable)),
      _unknownDisplayText(localizedString(QStringLiteral("unknown"), generalTable)) {}

void ListPickerTagModel::setup(std::vector<std::shared_ptr<TaggableData>> items, std::optional<QString> tagId,
                               std::vector<SelectionEntry> entries, EntriesMaker makeWhenOpened) {
  _items = std::move(items);
  _tagId = std::move(tagId);
  _makeWhenOpened = std::move(makeWhenOpened);
  // Comes last, since filtering and merging read the items and the tag id stored above.
  takeEntries(std::move(entries));
}

bool ListPickerTagModel::prepareToOpen() {
  if (_makeWhenOpened) takeEntries(_makeWhenOpened());
  return _tagId.has_value() && !_activeEntries.empty();
}

void ListPickerTagModel::takeEntries(std::vector<SelectionEntry> entries) {
  using EntryType = SelectionEntry::EntryType;
  _allEntries = std::move(entries);
  _activeEntries.clear();
  for (const auto& entry : _allEntries) {
    // One refusing item is enough to drop an enabled entry: if two items are edited and one
    // refuses "b", "b" is no choice. Without a tag id or items, every enabled entry stays.
    const bool allowed = entry.entryType == EntryType::comment ||
                         (entry.entryType == EntryType::enabled &&
                          (!_tagId || std::all_of(_items.begin(), _items.end(), [&](const auto& item) {
                            return item->isTagValueAllowed(*_tagId, entry.tagValue);
                          })));
    if (allowed) _activeEntries.push_back(entry);
  }
  updateView();
}

void ListPickerTagModel::updateView() {
  _displayText.clear();
  _accessibilityLabel.reset();
  _selectedRow.reset();
  if (!_tagId) return;
  const auto merged = MergedTagValue::sameAsFirst(_items, *_tagId);
  if (merged.differs) {
    _displayText = _multipleSelectionText;
    _selectedRow = -1;
    return;
  }
  const auto named = std::find_if(_allEntries.begin(), _allEntries.end(), [&](const SelectionEntry& entry) {
    return MergedTagValue::textsEqual(entry.tagValue, merged.value);
  });
  QString spoken = _unknownDisplayText;
  _displayText = _unknownDisplayText;
  if (named != _allEntries.end()) {
    _displayText = named->displayName;
    // Without a spoken text of its own, the entry is read out by its display name.
    spoken = named->accText.value_or(named->displayName);
  }
  _accessibilityLabel = localizedString(QStringLiteral("pickerCellAccFormat"), generalTable).arg(spoken);
  for (size_t row = 0; row < _activeEntries.size(); ++row) {
    const auto& entry = _activeEntries[row];
    // A heading has no tag value, so without this check it would match items whose common value is
    // absent.
    if (entry.entryType != SelectionEntry::EntryType::comment &&
        MergedTagValue::textsEqual(entry.tagValue, merged.value)) {
      _selectedRow = static_cast<int>(row);
      break;
    }
  }
}

std::optional<std::optional<QString>> ListPickerTagModel::valueForRow(int row) const {
  // The -1 that stands for differing values is turned away here as well.
  if (!_tagId || row < 0 || row >= static_cast<int>(_activeEntries.size())) return std::nullopt;
  const auto& entry = _activeEntries[static_cast<size_t>(row)];
  if (entry.entryType != SelectionEntry::EntryType::enabled) return std::nullopt;
  return entry.tagValue;
}
