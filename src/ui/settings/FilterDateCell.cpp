/*
 * Shows a name and a date text, and swaps the text for an inline picker while the date is being
 * edited. openPicker loads the current bound; Done hands the picked value to setFunction, while
 * Cancel and reuse close the picker without reporting.
 */
#include "ui/settings/FilterDateCell.h"

#include "core/Localization.h"
#include "platform/ui/AccessoryToolbar.h"
#include "platform/ui/DatePicker.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>

FilterDateCell::FilterDateCell(QWidget* parent)
    : BaseTableViewCell(parent),
      _textLabel(new QLabel),
      _detailTextLabel(new QLabel),
      _picker(new DatePicker(DatePicker::Mode::dateAndTime)),
      _doneAction(new QAction(localizedString(QStringLiteral("done"), QStringLiteral("Localizable")), this)),
      _cancelAction(new QAction(localizedString(QStringLiteral("cancel"), QStringLiteral("Localizable")), this)) {
  // By default a QLabel guesses the format, and text that looks like markup would be rendered as
  // such.
  for (QLabel* label : {_textLabel, _detailTextLabel}) label->setTextFormat(Qt::PlainText);
  _detailTextLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  _detailTextLabel->setForegroundRole(QPalette::PlaceholderText);
  _picker->hide();
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 4, 16, 4);
  layout->addWidget(_textLabel);
  layout->addWidget(_detailTextLabel, 1);
  layout->addWidget(_picker, 1);
  setMinimumHeight(44);
  setCursor(Qt::PointingHandCursor);
  AccessoryToolbar::setAccessoryToolbar(_picker, _doneAction, _cancelAction);
  connect(_doneAction, &QAction::triggered, this, &FilterDateCell::doneButtonIsPressed);
  connect(_cancelAction, &QAction::triggered, this, &FilterDateCell::cancelButtonIsPressed);
}

// Reads the explicit hidden flag and not isVisible, which would be false whenever the cell itself
// is not on screen.
bool FilterDateCell::isPickerOpen() const { return !_picker->isHidden(); }

void FilterDateCell::openPicker() {
  // Opening on the bound itself means that Done without a change keeps the bound, to what the picker shows.
  _picker->setShownDateTime(date ? date->toLocalTime() : QDateTime::currentDateTime());
  _detailTextLabel->hide();
  _picker->show();
  _picker->setFocus();
}

void FilterDateCell::doneButtonIsPressed() {
  if (!isPickerOpen()) return;
  const QDateTime picked = _picker->dateTime();
  // Closed before the callback, which thus finds the cell showing its text again. The cell's own
  // date is not changed here.
  closePicker();
  if (setFunction) setFunction(picked);
}

void FilterDateCell::cancelButtonIsPressed() { closePicker(); }

void FilterDateCell::closePicker() {
  // Focus is dropped first, as Qt passes it on to another widget when a focused one is hidden.
  _picker->clearFocus();
  _picker->hide();
  _detailTextLabel->show();
}

// Drops an unfinished choice and clears the row's bindings, so the next row does not inherit them.
void FilterDateCell::prepareForReuse() {
  closePicker();
  filter.reset();
  date.reset();
  setFunction = nullptr;
}
