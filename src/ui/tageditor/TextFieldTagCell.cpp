/*
 * Lets the user edit one tag as free text and turns the typing into at most one write, made when
 * the field loses the focus. setup fills the model and shows its text, textWasEdited takes or
 * undoes each change while typing, and didEndEditing asks the model what the finished text means.
 * _acceptedText and _wasEdited link these steps: the first is the text that the next change is
 * compared with, the second tells typed text from text the cell put in itself. The placeholder and
 * the prefix must be set before setup, which reads them.
 */
#include "ui/tageditor/TextFieldTagCell.h"

#include "platform/app/Log.h"
#include "ui/tageditor/TextFieldTableViewCellDelegate.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TextFieldTagCell::TextFieldTagCell(QWidget* parent)
    : BaseTableViewCell(parent), _iconLabel(new QLabel), _textField(new QLineEdit) {
  _iconLabel->setTextFormat(Qt::PlainText);
  _iconLabel->hide();
  _textField->setFrame(false);
  _textField->setMinimumHeight(36);
  // The cell learns of the field's focus changes only through this filter; both the clearing of
  // the marker and the end of an edit hang on it.
  _textField->installEventFilter(this);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 4, 16, 4);
  layout->setSpacing(8);
  layout->addWidget(_iconLabel);
  layout->addWidget(_textField, 1);
  setMinimumHeight(44);
  // textEdited is emitted for the user's changes but not for setText, so restoring a text never
  // comes back to textWasEdited.
  connect(_textField, &QLineEdit::textEdited, this, &TextFieldTagCell::textWasEdited);
  // Return only gives up the focus; the FocusOut that follows ends the edit, so both ways of
  // leaving share one path.
  connect(_textField, &QLineEdit::returnPressed, _textField, [this] { _textField->clearFocus(); });
}

void TextFieldTagCell::setup(std::vector<std::shared_ptr<TaggableData>> items, std::optional<QString> tagId,
                             TextFieldTagModel::TextType textType) {
  _model.setup(std::move(items), std::move(tagId), textType);
  if (!_model.tagId()) return;
  using Type = TextFieldTagModel::TextType;
  // The hints only steer on-screen keyboards. Letters pasted into a number field are refused
  // later, in textWasEdited.
  _textField->setInputMethodHints(textType == Type::number       ? Qt::ImhDigitsOnly
                                  : textType == Type::generalUrl ? Qt::ImhUrlCharactersOnly
                                                                 : Qt::ImhNone);
  _textField->setPlaceholderText(_placeholder.value_or(QString()));
  _iconLabel->setText(_textPrefix.value_or(QString()));
  _iconLabel->setVisible(_textPrefix.has_value());
  _textField->setAccessibleName(_placeholder.value_or(QString()));
  showStoredText();
}

void TextFieldTagCell::prepareForReuse() {
  _delegate.reset();
  _writeHandler = nullptr;
  _placeholder.reset();
  _textPrefix.reset();
}

// Besides the first display this is the undo for refused or untouched entries, since the model
// keeps the text it read in setup.
void TextFieldTagCell::showStoredText() {
  _wasEdited = false;
  _acceptedText = _model.text();
  _textField->setText(_acceptedText);
  showAsMarker(_model.isMarked());
  _textField->setCursorPosition(0);
}

// The marker for several values is no value of its own: it is drawn as a hint is.
void TextFieldTagCell::showAsMarker(bool marker) {
  QPalette colours = _textField->palette();
  // The colours come from the cell's palette, not the field's own, which may still hold the
  // marker's colour.
  for (const auto group : {QPalette::Active, QPalette::Inactive})
    colours.setColor(group, QPalette::Text, palette().color(group, marker ? QPalette::PlaceholderText : QPalette::Text));
  _textField->setPalette(colours);
}

bool TextFieldTagCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == _textField) {
    // The _wasEdited check keeps typed text when the focus returns from a context menu, as the
    // model stays marked until the next setup. If nothing is typed, didEndEditing brings the
    // marker back.
    if (event->type() == QEvent::FocusIn && _model.isMarked() && !_wasEdited) {
      // Typing into a field that shows several values starts from nothing.
      _acceptedText.clear();
      _textField->clear();
      showAsMarker(false);
    } else if (event->type() == QEvent::FocusOut &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
      // A popup such as the context menu takes the focus only for a while, so it does not end the
      // edit.
      didEndEditing();
    }
  }
  return BaseTableViewCell::eventFilter(watched, event);
}

void TextFieldTagCell::textWasEdited(const QString& text) {
  // The stretch the edit replaced lies between what the old and the new text share at both ends.
  const QString& old = _acceptedText;
  // Example: "abcd" becoming "abXd" gives head 2 and tail 1, so one character is replaced by "X".
  qsizetype head = 0;
  const qsizetype shorter = std::min(old.size(), text.size());
  while (head < shorter && old[head] == text[head]) ++head;
  // The tail may not reach into the head. For "aa" becoming "aaa" the head is 2 and the tail 0;
  // counted without that bound, the tail would be 2 and the replaced length -2.
  qsizetype tail = 0;
  while (tail < shorter - head && old[old.size() - 1 - tail] == text[text.size() - 1 - tail]) ++tail;
  const auto replaced = static_cast<int>(old.size() - head - tail);
  const QString replacement = text.mid(head, text.size() - head - tail);
  if (!_model.shouldChangeCharacters(old, replaced, replacement)) {
    _textField->setText(old);
    _textField->setCursorPosition(static_cast<int>(head + replaced));
    return;
  }
  // old refers to _acceptedText, so this assignment has to follow the last use of old.
  _acceptedText = text;
  _wasEdited = true;
}

void TextFieldTagCell::didEndEditing() {
  using Kind = TextFieldTagModel::EndOfEditing::Kind;
  const auto outcome = _model.endEditing(_textField->text(), _wasEdited);
  // Reset before the write handler runs, so that another loss of focus during the write finds no
  // edit to write again.
  _wasEdited = false;
  switch (outcome.kind) {
    case Kind::write:
      // The table shows the written text once the items have told it; a refused one goes.
      if (!_writeHandler || !_writeHandler(outcome.value)) showStoredText();
      break;
    case Kind::invalidUrl:
      Log::print(QStringLiteral("URL NOT VALID"));
      showStoredText();
      // The row is restored before the delegate hears of the refusal; a delegate that no longer
      // exists is skipped.
      if (const auto delegate = _delegate.lock()) delegate->invalidUrlEntered();
      break;
    case Kind::nothing: showStoredText(); break;
  }
}
