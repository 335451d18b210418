#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What a list-picker row shows and what a pick changes: the display name of the current value among all
// entries, and the enabled entries as the rows to pick from. A list too long to make with its row (one entry per
// object) is made when it opens; until then the entries given need only name the current value.
class ListPickerModel {
 public:
  struct SelectionEntry {
    // An empty value is a value of its own; only an absent one matches none.
    std::optional<QString> value;
    QString displayName;
    bool isEnabled = true;
    QIcon image;
    std::optional<QString> accText;
  };

  using EntriesMaker = std::function<std::vector<SelectionEntry>()>;

  void setEntries(std::optional<QString> value, std::vector<SelectionEntry> entries, EntriesMaker makeWhenOpened = {});
  // Makes the entries of a list made when it opens; answers whether there is anything to choose.
  bool prepareToOpen();
  bool makesEntriesWhenOpened() const { return static_cast<bool>(_makeWhenOpened); }

  const std::optional<QString>& tagValue() const { return _tagValue; }
  const std::vector<SelectionEntry>& activeEntries() const { return _activeEntries; }
  // The entry's name, or "unknown" when the value matches none (also a disabled entry's name shows).
  QString displayText() const;
  // The text read out: the entry's own, its name, or "unknown".
  QString spokenText() const;
  QString accessibilityLabel() const;
  // The row of the current value among the enabled entries; none for a disabled or unknown value.
  std::optional<int> selectedRow() const;
  // Nothing to choose with fewer than two enabled entries; a list made when it opens tells then.
  bool canOpen() const { return _makeWhenOpened || _activeEntries.size() >= 2; }
  // The value picked at the row when it differs from the current one (which it then becomes).
  std::optional<std::optional<QString>> pick(int row);

 private:
  const SelectionEntry* currentEntry() const;
  void takeEntries(std::vector<SelectionEntry> entries);

  std::optional<QString> _tagValue;
  std::vector<SelectionEntry> _allEntries;
  std::vector<SelectionEntry> _activeEntries;
  EntriesMaker _makeWhenOpened;
};
