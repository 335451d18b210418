#pragma once

#include "ui/components/BaseTableViewCell.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

class DatePicker;
class FilterData;
class QAction;
class QLabel;

// One bound of a date range in a filter table: the bound's name on the left and its date and time on the right.
// A tap opens a date and time picker on the bound (now while it has none) with Done and Cancel above it; Done
// hands the picked moment to the function the table installed, Cancel only closes the picker. A planned place's
// window thus opens and closes at the hour the user chose.
class FilterDateCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  using SetFunction = std::function<void(const std::optional<QDateTime>& date)>;

  explicit FilterDateCell(QWidget* parent = nullptr);

  std::shared_ptr<FilterData> filter;
  std::optional<QDateTime> date;
  SetFunction setFunction;

  QLabel* textLabel() const { return _textLabel; }
  QLabel* detailTextLabel() const { return _detailTextLabel; }
  DatePicker* picker() const { return _picker; }
  bool isPickerOpen() const;

  void openPicker();
  void doneButtonIsPressed();
  void cancelButtonIsPressed();
  void prepareForReuse() override;

 private:
  void closePicker();

  QLabel* _textLabel;
  QLabel* _detailTextLabel;
  DatePicker* _picker;
  QAction* _doneAction;
  QAction* _cancelAction;
};
