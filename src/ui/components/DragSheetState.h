#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// A height a drag sheet can rest at: a fixed number of points, a share of the screen height, or both.
// Heights are computed with the screen height of the moment; nothing is cached.
class DragSheetState {
 public:
  class Size {
   public:
    enum class Kind { constant, multiplier, combined };

    static Size constant(double points) { return Size(Kind::constant, 0, points); }
    static Size multiplier(double share) { return Size(Kind::multiplier, share, 0); }
    static Size combined(double share, double points) { return Size(Kind::combined, share, points); }

    Kind kind() const { return _kind; }
    double multiplierValue() const { return _multiplier; }
    double constantValue() const { return _constant; }
    double height(double screenHeight) const;

    // Same kind, and every payload within 1e-5: sizes of different kinds never compare equal.
    friend bool operator==(const Size& a, const Size& b);

   private:
    Size(Kind kind, double share, double points) : _kind(kind), _multiplier(share), _constant(points) {}

    Kind _kind;
    double _multiplier;
    double _constant;
  };

  static constexpr double equalityTolerance = 1e-5;

  explicit DragSheetState(Size size) : _size(size) {}

  const Size& size() const { return _size; }
  double height(double screenHeight) const { return _size.height(screenHeight); }
  friend bool operator==(const DragSheetState& a, const DragSheetState& b) { return a._size == b._size; }

  // The height of the main screen, read anew at each call.
  static double screenHeight();

  static DragSheetState hidden();
  static DragSheetState small();
  static DragSheetState half();
  static DragSheetState large();
  // A constant of 0: the initial state of the default options and the fallback where no state fits.
  static DragSheetState defaultState() { return hidden(); }
  // The states of a sheet made without a list of its own, lowest first.
  static const std::vector<DragSheetState>& defaultStates();

  // Lowest first; states of equal height keep their order.
  static std::vector<DragSheetState> sorted(std::vector<DragSheetState> states, double screenHeight);
  // Upward: the first state at or above the height; downward: the last one at or below it.
  static std::optional<DragSheetState> nextState(bool upward, const std::vector<DragSheetState>& states,
                                                 double height, double screenHeight);
  static bool contains(const std::vector<DragSheetState>& states, const DragSheetState& state);

  struct LargestSize;
  static LargestSize largestSize(const std::vector<DragSheetState>& states, double handleHeight, double screenHeight);

  // Hashing goes by kind alone: sizes within the tolerance are equal, so no finer hash could agree with
  // equality (a state list holds a handful of entries).
  struct Hash {
    std::size_t operator()(const DragSheetState& state) const { return static_cast<std::size_t>(state.size().kind()); }
  };

 private:
  Size _size;
};

// The tallest state (the first of equally tall ones) split into what a content height constraint relative
// to the screen needs: its share of the screen, and its points less the handle strip.
struct DragSheetState::LargestSize {
  double handleHeight;
  DragSheetState state;
  double multiplier;
  double constant;
};
