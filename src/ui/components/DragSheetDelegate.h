#pragma once

#include "ui/components/DragSheetState.h"

// Hears where a drag sheet goes: the state it was sent to (when the move starts), the position it will
// take (before it moves), and the end of a move nobody else waits for.
class DragSheetDelegate {
 public:
  virtual ~DragSheetDelegate() = default;
  virtual void dragSheetDidChangeState(const DragSheetState& state) = 0;
  virtual void dragSheetWillMove(double /*position*/) {}
  virtual void dragSheetDidFinishMove() {}
};
