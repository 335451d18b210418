#pragma once

#include "ui/components/BaseTableViewCell.h"

#include <functional>

class QLabel;
class Switch;

// A settings row with a switch; a handler hears every change and answers the state the switch must
// show, so it can refuse a change or force another state.
class EnableCell : public BaseTableViewCell {
  Q_OBJECT

 public:
  using Handler = std::function<bool(bool requested)>;

  static QString identifier() { return QStringLiteral("enableCell"); }

  explicit EnableCell(QWidget* parent = nullptr);

  void setHandler(Handler handler) { _handler = std::move(handler); }
  QLabel* textLabel() const { return _textLabel; }
  Switch* enableSwitch() const { return _enableSwitch; }

 private:
  void onSwitchChanged(bool on);

  Handler _handler;
  QLabel* _textLabel;
  Switch* _enableSwitch;
};
