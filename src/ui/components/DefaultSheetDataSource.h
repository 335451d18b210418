#pragma once

#include "ui/components/DragSheetDataSource.h"

// Moves the whole sheet: its top edge goes up and down, its size stays.
class DefaultSheetDataSource : public DragSheetDataSource {
 public:
  double currentPosition(const DragSheetViewController& sheet) const override;
  void setPosition(DragSheetViewController& sheet, double position) override;
};
