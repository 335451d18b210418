/*
 * Clips the whole document back to the limit after each change, whether typed, pasted or set by
 * code.
 */
#include "platform/ui/LimitedTextEdit.h"

#include "platform/ui/GuideStyle.h"
#include "platform/ui/TextLength.h"

#include <QTextCursor>

LimitedTextEdit::LimitedTextEdit(QWidget* parent) : QPlainTextEdit(parent) {
  // Typed text keeps off the border as a one-line field's does.
  document()->setDocumentMargin(GuideStyle::fieldPadding);
  connect(this, &QPlainTextEdit::textChanged, this, &LimitedTextEdit::enforceLimit);
}

void LimitedTextEdit::setLengthLimit(int limit) {
  _limit = limit;
  enforceLimit();
}

void LimitedTextEdit::enforceLimit() {
  if (_enforcing) return;
  const QString current = toPlainText();
  const QString allowed = TextLength::clipped(current, _limit);
  if (allowed == current) return;
  // setPlainText emits textChanged while this method still runs; the flag makes that nested call
  // return at once.
  _enforcing = true;
  setPlainText(allowed);
  moveCursor(QTextCursor::End);
  _enforcing = false;
}
