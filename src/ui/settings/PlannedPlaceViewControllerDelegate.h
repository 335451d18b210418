#pragma once

// Hears of the planned place editor: a changed description, and the editor leaving its navigation stack.
class PlannedPlaceViewControllerDelegate {
 public:
  virtual ~PlannedPlaceViewControllerDelegate() = default;
  virtual void plannedPlaceChanged() = 0;
  virtual void plannedPlaceEditingFinished() = 0;
};
