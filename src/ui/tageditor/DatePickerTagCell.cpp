/*
 * Shows one date as two word buttons with their lists and a text field, and hands edits on as one
 * composed text. setup loads the items into the model, and updateView draws the widgets from it.
 * Choices and typing go into the model first; commit then asks it for a pending write and gives
 * that to the write handler. A write that is refused, or has no handler, makes the model return to
 * the stored date.
 */
#include "ui/tageditor/DatePickerTagCell.h"

#include "core/Localization.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/ListPicker.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Keeps the order of the array, so that a row number reported by the list can serve as an index
// into the same array.
template <class Selector, size_t N>
std::vector<ListPicker::Row> pickerRows(const Selector (&selectors)[N]) {
  std::vector<ListPicker::Row> rows;
  for (const Selector selector : selectors) {
    const QString title = DatePickerTagModel::localizedText(selector);
    rows.push_back({title, {}, title, true});
  }
  return rows;
}

template <class Selector, size_t N>
int rowOf(const Selector (&selectors)[N], Selector selector) {
  for (size_t row = 0; row < N; ++row) {
    if (selectors[row] == selector) return static_cast<int>(row);
  }
  // Means no row, the same value updateView passes to the lists when the items differ.
  return -1;
}

}  // namespace

DatePickerTagCell::DatePickerTagCell(QWidget* parent)
    : BaseTableViewCell(parent),
      _prefixButton(new QToolButton),
      _suffixButton(new QToolButton),
      _editField(new QLineEdit),
      _prefixPicker(new ListPicker(this)),
      _suffixPicker(new ListPicker(this)) {
  // The words are chosen from lists; the arrow after each says so.
  const QIcon arrow = AssetCatalog::shared()->image(QStringLiteral("open_arrow"));
  for (QToolButton* button : {_prefixButton, _suffixButton}) {
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setMinimumSize(44, 36);
    button->setIcon(arrow);
    // The icon normally stands before the text; the reversed direction puts the arrow after the
    // word.
    button->setLayoutDirection(Qt::RightToLeft);
    button->setCursor(Qt::PointingHandCursor);
  }
  _editField->setFrame(false);
  _editField->setPlaceholderText(localizedString(QStringLiteral("typeHereDating"), QStringLiteral("DataEditor")));
  _editField->setMinimumHeight(36);
  // Lets the cell see the field's focus events, which start and end the typing.
  _editField->installEventFilter(this);
  _prefixPicker->setRows(pickerRows(DatePickerTagModel::allPrefixes));
  _suffixPicker->setRows(pickerRows(DatePickerTagModel::allSuffixes));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 4, 16, 4);
  layout->setSpacing(4);
  layout->addWidget(_prefixButton);
  layout->addWidget(_suffixButton);
  layout->addWidget(_editField, 1);
  setMinimumHeight(44);
  connect(_prefixButton, &QToolButton::clicked, this, [this] { _prefixPicker->open(this); });
  connect(_suffixButton, &QToolButton::clicked, this, [this] { _suffixPicker->open(this); });
  connect(_prefixPicker, &ListPicker::done, this, &DatePickerTagCell::prefixDoneButtonIsPressed);
  connect(_suffixPicker, &ListPicker::done, this, &DatePickerTagCell::suffixDoneButtonIsPressed);
  connect(_prefixPicker, &ListPicker::cancelled, this, &DatePickerTagCell::cancelButtonIsPressed);
  connect(_suffixPicker, &ListPicker::cancelled, this, &DatePickerTagCell::cancelButtonIsPressed);
  // textEdited is emitted for the user's typing but not for setText, so updateView can fill the
  // field without the model taking its text for a typed value.
  connect(_editField, &QLineEdit::textEdited, this, [this](const QString& text) { _model.setValue(text); });
  // Return does not commit directly: losing the focus does so in eventFilter, which keeps one path
  // for both ways of ending the input.
  connect(_editField, &QLineEdit::returnPressed, _editField, [this] { _editField->clearFocus(); });
}

void DatePickerTagCell::setup(const std::vector<std::shared_ptr<TaggableData>>& items, std::optional<QString> tagId) {
  _model.setup(items, std::move(tagId));
  updateView();
}

void DatePickerTagCell::updateView() {
  const auto& parts = _model.parts();
  // Differing items have no common words to show, so both buttons get an ellipsis and the lists no
  // selected row.
  const bool differs = _model.differs();
  _prefixButton->setText(differs ? QStringLiteral("…") : DatePickerTagModel::localizedText(parts.prefix));
  _suffixButton->setText(differs ? QStringLiteral("…") : DatePickerTagModel::localizedText(parts.era));
  _prefixPicker->selectRow(differs ? -1 : rowOf(DatePickerTagModel::allPrefixes, parts.prefix));
  _suffixPicker->selectRow(differs ? -1 : rowOf(DatePickerTagModel::allSuffixes, parts.era));
  _editField->setText(_model.valueText());
}

void DatePickerTagCell::prepareForReuse() {
  // A list left open would write its choice into the date of the row the cell shows next.
  _prefixPicker->hide();
  _suffixPicker->hide();
  // A focus loss after this can no longer write to the old row; commit finds no handler and drops
  // the pending edit.
  _writeHandler = nullptr;
}

bool DatePickerTagCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _editField) {
    // The marker for several values is a display text, so it is removed before typing starts.
    // clear() emits no textEdited, so leaving the field untouched writes nothing and updateView
    // brings the marker back.
    if (event->type() == QEvent::FocusIn && _editField->text() == _model.multipleSelectionText()) {
      _editField->clear();
    } else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      commit();
    }
  }
  return BaseTableViewCell::eventFilter(watched, event);
}

void DatePickerTagCell::prefixDoneButtonIsPressed(int row) {
  // A row outside the array, such as -1, leaves the prefix as it is; the commit still follows and
  // can write a value typed before.
  if (row >= 0 && row < static_cast<int>(std::size(DatePickerTagModel::allPrefixes)))
    _model.setPrefix(DatePickerTagModel::allPrefixes[row]);
  commit();
}

void DatePickerTagCell::suffixDoneButtonIsPressed(int row) {
  if (row >= 0 && row < static_cast<int>(std::size(DatePickerTagModel::allSuffixes)))
    _model.setEra(DatePickerTagModel::allSuffixes[row]);
  // Writes the whole date and not just the era: with "about" chosen and 1850 typed, picking BC
  // hands on "about BC 1850".
  commit();
}

// The list's choice never reached the model: the lists show its words again, and a value typed before the list
// opened stays in its field, to be written when the field is left.
void DatePickerTagCell::cancelButtonIsPressed() { updateView(); }

void DatePickerTagCell::commit() {
  // There are two levels of optional: an empty outer one means nothing to write, while an empty
  // inner one is a write that removes the value.
  const auto pending = _model.pendingWrite();
  // After an accepted write the widgets are left as they are.
  if (pending && _writeHandler && _writeHandler(*pending)) return;
  // Nothing written: the row shows what the items hold, with the choices the user made so far.
  if (pending) _model.cancel();
  updateView();
}
