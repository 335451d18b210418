#pragma once

#include "ui/components/DragSheetViewController.h"

// The drag sheet that lies at the foot of a screen (attach): the one the preview screen holds.
class BottomSheetViewController : public DragSheetViewController {
 public:
  static std::shared_ptr<BottomSheetViewController> create(DragSheetPresentationOptions options,
                                                           std::vector<DragSheetState> states) {
    return std::shared_ptr<BottomSheetViewController>(
        new BottomSheetViewController(std::move(options), std::move(states)));
  }

 protected:
  using DragSheetViewController::DragSheetViewController;
};
