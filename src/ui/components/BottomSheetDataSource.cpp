/*
 * Converts between a position, the distance of the sheet's top from the screen's top, and the
 * sheet's height.
 */
#include "ui/components/BottomSheetDataSource.h"

#include "ui/components/DragSheetViewController.h"

double BottomSheetDataSource::currentPosition(const DragSheetViewController& sheet) const {
  return sheet.screenHeight() - sheet.sheetGeometry().height();
}

void BottomSheetDataSource::setPosition(DragSheetViewController& sheet, double position) {
  const double screen = sheet.screenHeight();
  const QRect geometry = sheet.sheetGeometry();
  // At screen height 800, position 300 gives height 500, which currentPosition reads back as 300.
  sheet.setSheetGeometry(QRect(geometry.x(), qRound(position), geometry.width(), qRound(screen - position)));
}
