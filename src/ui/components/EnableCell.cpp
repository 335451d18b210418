/*
 * Lays out a wrapping label beside a switch and lets the handler's answer decide which position
 * the switch ends up in.
 */
#include "ui/components/EnableCell.h"

#include "platform/ui/Switch.h"

#include <QHBoxLayout>
#include <QLabel>

EnableCell::EnableCell(QWidget* parent) : BaseTableViewCell(parent), _textLabel(new QLabel), _enableSwitch(new Switch) {
  _textLabel->setTextFormat(Qt::PlainText);
  _textLabel->setWordWrap(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(16, 8, 16, 8);
  layout->addWidget(_textLabel, 1);
  layout->addWidget(_enableSwitch);
  connect(_enableSwitch, &Switch::toggled, this, &EnableCell::onSwitchChanged);
}

void EnableCell::onSwitchChanged(bool on) {
  if (!_handler) return;
  const bool answer = _handler(on);
  if (answer == on) return;
  // Without the blocker, turning the switch back would emit toggled and put a second question, for
  // off, to the handler.
  const QSignalBlocker blocker(_enableSwitch);
  _enableSwitch->setChecked(answer);
}
