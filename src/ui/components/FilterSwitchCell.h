#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class FilterData;
class QLabel;
class Switch;

// A filter row with the switch that keeps to the objects of the signed-in user.
class FilterSwitchCell : public TableViewCell {
  Q_OBJECT

 public:
  explicit FilterSwitchCell(QWidget* parent = nullptr);

  // Shows the filter's state for the user signed in now.
  void setFilter(std::shared_ptr<FilterData> filter);

  QLabel* textLabel() const { return _textLabel; }
  Switch* filterSwitch() const { return _switch; }

 private:
  void switchChanged(bool on);

  QLabel* _textLabel;
  Switch* _switch;
  std::shared_ptr<FilterData> _filter;
};
