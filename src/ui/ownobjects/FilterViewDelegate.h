#pragma once

// The own-objects screen, told after each change of the filter that its filter tab edits.
class FilterViewDelegate {
 public:
  virtual ~FilterViewDelegate() = default;
  virtual void filterChanged() = 0;
};
