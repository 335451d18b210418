#pragma once

#include "ui/components/DragSheetState.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DragSheetDelegate;

// What a screen holds a drag sheet by: it hears where the sheet goes, offers it states and sends it to
// one of them, without knowing which kind of sheet it holds or where that sheet lives.
class DragSheetProtocol {
 public:
  using Completion = std::function<void()>;

  virtual ~DragSheetProtocol() = default;

  virtual std::shared_ptr<DragSheetDelegate> delegate() const = 0;
  virtual void setDelegate(std::weak_ptr<DragSheetDelegate> delegate) = 0;
  // While off, the user's drags leave the sheet where it is; the screen still moves it.
  virtual bool isScrollingEnabled() const = 0;
  virtual void setScrollingEnabled(bool enabled) = 0;

  virtual const std::vector<DragSheetState>& availableStates() const = 0;
  virtual const std::optional<DragSheetState>& selectedState() const = 0;
  virtual double currentHeight() const = 0;

  // Replaces the states (kept lowest first) and settles the sheet: on the state to select when it is
  // among them, else where it is when its state is still offered, else on the lowest state.
  virtual void setAvailableStates(std::vector<DragSheetState> states, const std::optional<DragSheetState>& selecting,
                                  bool animated, Completion completion = {}) = 0;
  // A state that is not among the available ones is refused: only the completion runs.
  virtual void moveToState(const DragSheetState& state, bool animated, Completion completion = {}) = 0;
  virtual void resetToInitialState(bool animated, Completion completion = {}) = 0;
};
