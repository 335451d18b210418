/*
 * Draws a tappable row for a tag whose value comes from a list, and carries a pick back to the
 * owner. setup fills the model first and the picker from it; a left-button release opens the
 * picker, and its done signal brings back a row number that the model turns into a value for the
 * write handler. Picker rows are built from the model's active entries in the same order, so the
 * rows must be filled again whenever those entries change, or a number would point at another
 * entry.
 */
#include "ui/tageditor/ListPickerTagCell.h"

#include "core/Localization.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/ListPicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>

ListPickerTagCell::ListPickerTagCell(QWidget* parent)
    : BaseTableViewCell(parent), _textLabel(new QLabel), _arrow(new QLabel), _picker(new ListPicker(this)) {
  _textLabel->setTextFormat(Qt::PlainText);
  _textLabel->setWordWrap(true);
  _arrow->setPixmap(AssetCatalog::shared()->image(QStringLiteral("open_arrow")).pixmap(QSize(16, 16)));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->addWidget(_textLabel, 1);
  layout->addWidget(_arrow);
  setMinimumHeight(44);
  setCursor(Qt::PointingHandCursor);
  connect(_picker, &ListPicker::done, this, &ListPickerTagCell::doneButtonIsPressed);
  connect(_picker, &ListPicker::cancelled, this, &ListPickerTagCell::updateView);
}

void ListPickerTagCell::setup(std::vector<std::shared_ptr<TaggableData>> items, std::optional<QString> tagId,
                              std::vector<ListPickerTagModel::SelectionEntry> entries,
                              ListPickerTagModel::EntriesMaker makeWhenOpened) {
  _model.setup(std::move(items), std::move(tagId), std::move(entries), std::move(makeWhenOpened));
  if (_model.makesEntriesWhenOpened()) {
    _picker->setRows({});
  } else {
    setPickerRows();
  }
  updateView();
}

void ListPickerTagCell::setPickerRows() {
  std::vector<ListPicker::Row> rows;
  rows.reserve(_model.activeEntries().size());
  for (const auto& entry : _model.activeEntries()) {
    // The last field is false for a heading, in step with valueForRow, which refuses to write one.
    rows.push_back({entry.displayName, entry.image, entry.accText.value_or(QString()),
                    entry.entryType != ListPickerTagModel::SelectionEntry::EntryType::comment});
  }
  _picker->setRows(rows);
}

void ListPickerTagCell::updateView() {
  if (!_model.tagId()) return;
  _textLabel->setText(_model.displayText());
  if (const auto& label = _model.accessibilityLabel()) setAccessibleName(*label);
  if (const auto row = _model.selectedRow()) _picker->selectRow(*row);
}

void ListPickerTagCell::prepareForReuse() {
  // A list left open would write its choice into the tag of the row the cell shows next.
  _picker->hide();
  // Until the owner sets a new handler, a pick only redraws the stored value.
  _writeHandler = nullptr;
  _model.setUnknownDisplayText(localizedString(QStringLiteral("unknown"), QStringLiteral("Localizable")));
}

void ListPickerTagCell::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  // prepareToOpen comes last because it may rebuild the entries. canOpen lets a list made at
  // opening through while it is still empty, and prepareToOpen then refuses if nothing was made.
  if (!isContentEnabled() || !_model.canOpen() || !_model.prepareToOpen()) return;
  // Made anew at each opening: the objects may have changed since the row was drawn.
  if (_model.makesEntriesWhenOpened()) {
    // Rows go in before updateView, which selects one of them by number.
    setPickerRows();
    updateView();
  }
  _picker->open(this);
}

void ListPickerTagCell::doneButtonIsPressed(int row) {
  // The outer optional tells whether the row may write at all; the inner one is the value, and its
  // absence is a valid pick that clears the tag.
  const auto value = _model.valueForRow(row);
  // The row is drawn anew once the items have told the table of the change; a refused pick is put back.
  if (!value || !_writeHandler || !_writeHandler(*value)) updateView();
}
