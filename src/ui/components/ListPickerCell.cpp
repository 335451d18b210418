/*
 * Shows a row whose text comes from the model and opens a picker on a click. The model holds the
 * entries and the selection, and the picker has its own rows made from them, so new entries need
 * setPickerRows first and then updateDisplay, which selects the row. A choice travels from the
 * picker's signal through the model to the change handler.
 */
#include "ui/components/ListPickerCell.h"

#include "core/Localization.h"
#include "platform/ui/ListPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

ListPickerCell::ListPickerCell(QWidget* parent)
    : BaseTableViewCell(parent), _textLabel(new QLabel), _picker(new ListPicker(this)) {
  _textLabel->setTextFormat(Qt::PlainText);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->addWidget(_textLabel, 1);
  connect(_picker, &ListPicker::done, this, &ListPickerCell::doneButtonIsPressed);
  connect(_picker, &ListPicker::cancelled, this, &ListPickerCell::cancelButtonIsPressed);
  setCursor(Qt::PointingHandCursor);
}

QString ListPickerCell::multipleSelectionText() const {
  return localizedString(QStringLiteral("multiple"), QStringLiteral("Localizable"));
}

void ListPickerCell::setEntries(std::optional<QString> value, std::vector<ListPickerModel::SelectionEntry> entries,
                                ChangeHandler handler, ListPickerModel::EntriesMaker makeWhenOpened) {
  // Has to be read before makeWhenOpened is moved into the model, as a moved-from function no
  // longer tells whether it was set.
  const bool madeNow = !makeWhenOpened;
  _model.setEntries(std::move(value), std::move(entries), std::move(makeWhenOpened));
  _changeHandler = std::move(handler);
  if (madeNow) {
    setPickerRows();
  } else {
    // The entries will be made at the click; until then the picker must not keep rows from an
    // earlier call.
    _picker->setRows({});
  }
  updateDisplay();
}

void ListPickerCell::setPickerRows() {
  std::vector<ListPicker::Row> rows;
  rows.reserve(_model.activeEntries().size());
  for (const auto& entry : _model.activeEntries()) {
    rows.push_back({entry.displayName, entry.image, entry.accText.value_or(QString()), true});
  }
  _picker->setRows(rows);
}

void ListPickerCell::updateDisplay() {
  _textLabel->setText(_model.displayText());
  setAccessibleName(_model.accessibilityLabel());
  _picker->selectRow(_model.selectedRow().value_or(-1));
}

void ListPickerCell::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  // prepareToOpen runs only once canOpen has agreed, and a refusal by either leaves the picker
  // closed.
  if (!_model.canOpen() || !_model.prepareToOpen()) return;
  // Made anew at each opening: the objects may have changed since the row was drawn.
  if (_model.makesEntriesWhenOpened()) {
    setPickerRows();
    updateDisplay();
  }
  _picker->open(this);
}

void ListPickerCell::doneButtonIsPressed(int row) {
  // The row is not redrawn here: the owner hears of the change and sets the entries anew.
  if (const auto picked = _model.pick(row); picked && _changeHandler) _changeHandler(*picked);
}

// The model has not heard of a cancelled choice, so redrawing from it selects the former row
// again.
void ListPickerCell::cancelButtonIsPressed() { updateDisplay(); }
