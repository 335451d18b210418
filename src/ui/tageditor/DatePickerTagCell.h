#pragma once

#include "ui/components/BaseTableViewCell.h"
#include "ui/tageditor/TagWriteHandler.h"
#include "ui/tageditor/DatePickerTagModel.h"

#include <functional>

class ListPicker;
class QLineEdit;
class QToolButton;

// The tag table's row for a dating text: a prefix word and an era word, each chosen from a short list, and
// the value typed in a field. Done on a list, or the end of typing, hands the whole date on.
class DatePickerTagCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  explicit DatePickerTagCell(QWidget* parent = nullptr);

  void setWriteHandler(TagWriteHandler handler) { _writeHandler = std::move(handler); }
  void setup(const std::vector<std::shared_ptr<TaggableData>>& items, std::optional<QString> tagId);
  // Shows the date the model holds.
  void updateView();
  void prepareForReuse() override;

  const DatePickerTagModel& model() const { return _model; }
  QToolButton* prefixButton() const { return _prefixButton; }
  QToolButton* suffixButton() const { return _suffixButton; }
  QLineEdit* editField() const { return _editField; }
  ListPicker* prefixPicker() const { return _prefixPicker; }
  ListPicker* suffixPicker() const { return _suffixPicker; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void prefixDoneButtonIsPressed(int row);
  void suffixDoneButtonIsPressed(int row);
  void cancelButtonIsPressed();
  void commit();

  DatePickerTagModel _model;
  TagWriteHandler _writeHandler;
  QToolButton* _prefixButton;
  QToolButton* _suffixButton;
  QLineEdit* _editField;
  ListPicker* _prefixPicker;
  ListPicker* _suffixPicker;
};
