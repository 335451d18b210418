#pragma once

#include "ui/components/BaseTableViewCell.h"
#include "ui/tageditor/TagWriteHandler.h"
#include "ui/tageditor/ListPickerTagModel.h"

#include <functional>

class ListPicker;
class QLabel;

// The tag table's row for a value out of a list: it names the items' common value, and a tap opens the
// choices that every edited item allows; Done hands the chosen value on. A list made when it opens has its rows made
// at the tap.
class ListPickerTagCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  explicit ListPickerTagCell(QWidget* parent = nullptr);

  void setUnknownDisplayText(const QString& text) { _model.setUnknownDisplayText(text); }
  void setWriteHandler(TagWriteHandler handler) { _writeHandler = std::move(handler); }
  void setup(std::vector<std::shared_ptr<TaggableData>> items, std::optional<QString> tagId,
             std::vector<ListPickerTagModel::SelectionEntry> entries,
             ListPickerTagModel::EntriesMaker makeWhenOpened = {});
  // Shows the stored value again.
  void updateView();
  void prepareForReuse() override;

  const ListPickerTagModel& model() const { return _model; }
  QLabel* textLabel() const { return _textLabel; }
  ListPicker* picker() const { return _picker; }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setPickerRows();
  void doneButtonIsPressed(int row);

  ListPickerTagModel _model;
  TagWriteHandler _writeHandler;
  QLabel* _textLabel;
  QLabel* _arrow;
  ListPicker* _picker;
};
