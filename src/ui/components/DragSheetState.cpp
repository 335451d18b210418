/*
 * Computes the heights a drag sheet can rest at and picks among them. A size becomes points only
 * against a screen height the caller hands in, so an order or a search result holds for that
 * height. The upward and downward search depends on the ascending order that sorting produces.
 */
#include "ui/components/DragSheetState.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

bool near(double a, double b) { return std::abs(a - b) <= DragSheetState::equalityTolerance; }

}  // namespace

// On a screen 800 high, a multiplier of 0.15 gives 120, and a combined 0.5 with -20 points gives
// 380.
double DragSheetState::Size::height(double screenHeight) const {
  switch (_kind) {
    case Kind::constant: return _constant;
    case Kind::multiplier: return _multiplier * screenHeight;
    case Kind::combined: return _multiplier * screenHeight + _constant;
  }
  return 0;
}

bool operator==(const DragSheetState::Size& a, const DragSheetState::Size& b) {
  if (a._kind != b._kind) return false;
  return near(a._multiplier, b._multiplier) && near(a._constant, b._constant);
}

// Without a primary screen the height is 0, which turns every pure share into 0 as well.
double DragSheetState::screenHeight() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry().height() : 0;
}

DragSheetState DragSheetState::hidden() { return DragSheetState(Size::constant(0)); }
DragSheetState DragSheetState::small() { return DragSheetState(Size::multiplier(0.15)); }
DragSheetState DragSheetState::half() { return DragSheetState(Size::multiplier(0.5)); }
DragSheetState DragSheetState::large() { return DragSheetState(Size::multiplier(0.75)); }

const std::vector<DragSheetState>& DragSheetState::defaultStates() {
  // A quarter of the screen between the small and the large state keeps the list in ascending order.
  static const std::vector<DragSheetState> states{hidden(), small(), DragSheetState(Size::multiplier(0.25)), large()};
  return states;
}

std::vector<DragSheetState> DragSheetState::sorted(std::vector<DragSheetState> states, double screenHeight) {
  std::stable_sort(states.begin(), states.end(), [screenHeight](const DragSheetState& a, const DragSheetState& b) {
    return a.height(screenHeight) < b.height(screenHeight);
  });
  return states;
}

// Needs the states lowest first: upward stops at the first match, downward keeps overwriting until
// the last one. With heights 0, 120, 200 and 600, a height of 150 gives 200 upward and 120
// downward. A height equal to a state's own matches that state both ways, and the result is empty
// when no state lies on that side.
std::optional<DragSheetState> DragSheetState::nextState(bool upward, const std::vector<DragSheetState>& states,
                                                        double height, double screenHeight) {
  std::optional<DragSheetState> found;
  for (const DragSheetState& state : states) {
    const double stateHeight = state.height(screenHeight);
    if (upward && stateHeight >= height) return state;
    if (!upward && stateHeight <= height) found = state;
  }
  return found;
}

bool DragSheetState::contains(const std::vector<DragSheetState>& states, const DragSheetState& state) {
  return std::find(states.begin(), states.end(), state) != states.end();
}

DragSheetState::LargestSize DragSheetState::largestSize(const std::vector<DragSheetState>& states, double handleHeight,
                                                        double screenHeight) {
  // Stays the answer for an empty list, so the caller then gets a share of 0 and minus the handle
  // height.
  DragSheetState tallest = defaultState();
  bool first = true;
  for (const DragSheetState& state : states) {
    if (first || state.height(screenHeight) > tallest.height(screenHeight)) tallest = state;
    first = false;
  }
  const Size& size = tallest.size();
  const double multiplier = size.kind() == Size::Kind::constant ? 0 : size.multiplierValue();
  // With a handle of 35, a constant state of 300 yields a share of 0 and 265 points; a multiplier
  // of 0.75 yields 0.75 and -35 points.
  const double constant = (size.kind() == Size::Kind::multiplier ? 0 : size.constantValue()) - handleHeight;
  return {handleHeight, tallest, multiplier, constant};
}
