#pragma once

#include "ui/components/DragSheetHandleView.h"
#include "ui/components/DragSheetViewController.h"

// A drag sheet that is dragged by its handle strip only and has all four corners rounded.
class FloatingDragSheetViewController : public DragSheetViewController {
 public:
  static std::shared_ptr<FloatingDragSheetViewController> create(DragSheetPresentationOptions options,
                                                                 std::vector<DragSheetState> states) {
    return std::shared_ptr<FloatingDragSheetViewController>(
        new FloatingDragSheetViewController(std::move(options), std::move(states)));
  }

 protected:
  using DragSheetViewController::DragSheetViewController;
  QWidget* gestureView() override { return dragHandle(); }
  bool roundsBottomCorners() const override { return true; }
};
