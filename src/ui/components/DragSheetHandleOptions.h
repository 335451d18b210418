#pragma once

// The grip strip at the top of a drag sheet: its height, and whether and how far down its pin shows.
struct DragSheetHandleOptions {
  double tipTopMargin = 13;
  double fullHeight = 35;
  bool usePin = true;
};
