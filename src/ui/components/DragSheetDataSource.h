#pragma once

class DragSheetViewController;

// Converts between a drag sheet's height and its position (the y of its top edge) in the screen it lies
// over, whose height is h, and moves it.
class DragSheetDataSource {
 public:
  virtual ~DragSheetDataSource() = default;

  // Whether dragging toward smaller positions makes the sheet taller.
  virtual bool growsUpward() const { return true; }
  virtual double currentPosition(const DragSheetViewController& sheet) const = 0;
  virtual double positionForHeight(double height, double screenHeight) const { return screenHeight - height; }
  virtual double heightForPosition(double position, double screenHeight) const { return screenHeight - position; }
  virtual void setPosition(DragSheetViewController& sheet, double position) = 0;
};
