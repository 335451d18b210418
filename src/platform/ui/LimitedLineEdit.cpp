/*
 * Clips the field's text after each change by setting the shortened text back.
 */
#include "platform/ui/LimitedLineEdit.h"

#include "platform/ui/TextLength.h"

LimitedLineEdit::LimitedLineEdit(QWidget* parent) : QLineEdit(parent) {
  connect(this, &QLineEdit::textChanged, this, &LimitedLineEdit::enforceLimit);
}

void LimitedLineEdit::setLengthLimit(int limit) {
  _limit = limit;
  enforceLimit();
}

void LimitedLineEdit::enforceLimit() {
  const QString current = text();
  const QString allowed = TextLength::clipped(current, _limit);
  if (allowed == current) return;
  // setText puts the cursor at the end, so its place is kept, capped at the new length.
  const int cursor = std::min(cursorPosition(), static_cast<int>(allowed.size()));
  setText(allowed);
  setCursorPosition(cursor);
}
