#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TaggableData;

// What a list row of the tag table shows and what a pick writes: the name of the items' common value among
// all entries, and as choices the headings and the entries that every edited item allows. A list of every object is
// made when it opens; until then the entries given need only name the items' values.
class ListPickerTagModel {
 public:
  struct SelectionEntry {
    // A heading lists always and writes nothing; a disabled entry only names a value the items already hold.
    enum class EntryType { comment, disabled, enabled };

    // Absent: the tag gets no value.
    std::optional<QString> tagValue;
    QString displayName;
    EntryType entryType = EntryType::enabled;
    QIcon image;
    std::optional<QString> accText;
  };

  using EntriesMaker = std::function<std::vector<SelectionEntry>()>;

  ListPickerTagModel();

  // The text shown when the common value matches no entry; the owner may replace it before setup.
  void setUnknownDisplayText(QString text) { _unknownDisplayText = std::move(text); }
  const QString& multipleSelectionText() const { return _multipleSelectionText; }

  void setup(std::vector<std::shared_ptr<TaggableData>> items, std::optional<QString> tagId,
             std::vector<SelectionEntry> entries, EntriesMaker makeWhenOpened = {});
  // Makes the entries of a list made when it opens; answers whether there is anything to choose.
  bool prepareToOpen();
  bool makesEntriesWhenOpened() const { return static_cast<bool>(_makeWhenOpened); }

  const std::optional<QString>& tagId() const { return _tagId; }
  const std::vector<SelectionEntry>& activeEntries() const { return _activeEntries; }
  QString displayText() const { return _displayText; }
  // Absent while the values differ: the row keeps the label it had.
  const std::optional<QString>& accessibilityLabel() const { return _accessibilityLabel; }
  // The choice of the common value; -1 while the values differ; absent when no choice holds it (the list
  // keeps whatever it shows).
  std::optional<int> selectedRow() const { return _selectedRow; }
  bool canOpen() const { return _tagId.has_value() && (_makeWhenOpened || !_activeEntries.empty()); }
  // The value Done writes for the chosen row: only an enabled entry writes.
  std::optional<std::optional<QString>> valueForRow(int row) const;

 private:
  void takeEntries(std::vector<SelectionEntry> entries);
  void updateView();

  QString _multipleSelectionText;
  QString _unknownDisplayText;
  std::vector<std::shared_ptr<TaggableData>> _items;
  std::optional<QString> _tagId;
  EntriesMaker _makeWhenOpened;
  std::vector<SelectionEntry> _allEntries;
  std::vector<SelectionEntry> _activeEntries;
  QString _displayText;
  std::optional<QString> _accessibilityLabel;
  std::optional<int> _selectedRow;
};
