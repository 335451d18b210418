#pragma once

#include <QString>

#include <memory>
#include <optional>

class FilterData;

// What the "only mine" switch of a filter shows and does. It is on when the filter's creators include the
// signed-in user; switching it off lifts the creator criterion altogether.
class FilterSwitchModel {
 public:
  FilterSwitchModel(std::shared_ptr<FilterData> filter, std::optional<QString> userId);

  // Off whenever nobody is signed in.
  bool isOn() const;
  // Nobody signed in: there is no one to restrict the filter to.
  bool isEnabled() const { return _userId.has_value(); }
  // On: the user's objects only. Off, or nobody signed in: no creator criterion. Every call tells the filter's
  // observers, as a change the user made.
  void setOn(bool on);

 private:
  std::shared_ptr<FilterData> _filter;
  std::optional<QString> _userId;
};
