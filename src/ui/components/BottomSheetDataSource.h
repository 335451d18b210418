#pragma once

#include "ui/components/DragSheetDataSource.h"

// Keeps the sheet's bottom at the screen's bottom and changes its height.
class BottomSheetDataSource : public DragSheetDataSource {
 public:
  double currentPosition(const DragSheetViewController& sheet) const override;
  void setPosition(DragSheetViewController& sheet, double position) override;
};
