/*
 * Reads and writes a sheet's position as the top edge of its geometry, leaving the height
 * conversions to the base class.
 */
#include "ui/components/DefaultSheetDataSource.h"

#include "ui/components/DragSheetViewController.h"

double DefaultSheetDataSource::currentPosition(const DragSheetViewController& sheet) const {
  return sheet.sheetGeometry().y();
}

void DefaultSheetDataSource::setPosition(DragSheetViewController& sheet, double position) {
  QRect geometry = sheet.sheetGeometry();
  // moveTop shifts the rectangle; setTop would stretch it.
  geometry.moveTop(qRound(position));
  sheet.setSheetGeometry(geometry);
}
