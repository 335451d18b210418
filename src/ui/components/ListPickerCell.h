#pragma once

#include "ui/components/BaseTableViewCell.h"
#include "ui/components/ListPickerModel.h"

#include <functional>

class ListPicker;
class QLabel;

// A row that shows the name of a list's current value and, when tapped, lets the user pick another from
// the enabled entries. The handler hears a picked value only when it differs from the current one. A list made when
// it opens has its rows made at the tap.
class ListPickerCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  using ChangeHandler = std::function<void(const std::optional<QString>& value)>;

  explicit ListPickerCell(QWidget* parent = nullptr);

  void setEntries(std::optional<QString> value, std::vector<ListPickerModel::SelectionEntry> entries,
                  ChangeHandler handler, ListPickerModel::EntriesMaker makeWhenOpened = {});
  void updateDisplay();
  const ListPickerModel& model() const { return _model; }
  QLabel* textLabel() const { return _textLabel; }
  ListPicker* picker() const { return _picker; }
  // The text that lists keep for rows of several values.
  QString multipleSelectionText() const;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setPickerRows();
  void doneButtonIsPressed(int row);
  void cancelButtonIsPressed();

  ListPickerModel _model;
  ChangeHandler _changeHandler;
  QLabel* _textLabel;
  ListPicker* _picker;
};
