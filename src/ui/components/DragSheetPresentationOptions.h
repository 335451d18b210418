#pragma once

#include "ui/components/DragSheetHandleOptions.h"
#include "ui/components/DragSheetState.h"
#include "ui/components/SheetPresentationOptions.h"

// Everything a drag sheet is made with besides its states.
struct DragSheetPresentationOptions {
  SheetPresentationOptions sheetOptions;
  DragSheetState initialState = DragSheetState::defaultState();
  double quickAnimationDuration = 0.2;
  double slowAnimationDuration = 0.6;
  DragSheetHandleOptions handleOptions;
};
