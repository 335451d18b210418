/*
 * Draws the grip strip and keeps its pin centred: construction, an options change and a resize all
 * end in updatePin, which places the pin from the current width and options.
 */
#include "ui/components/DragSheetHandleView.h"

#include "platform/ui/GlobalColor.h"
#include "platform/ui/RoundedPanel.h"

DragSheetHandleView::DragSheetHandleView(QWidget* parent) : QWidget(parent) {
  auto* pin = new RoundedPanel(this);
  pin->setBackgroundColor(GlobalColor::lightGrayColor());
  pin->setCornerRadius(3);
  pin->resize(pinSize);
  _pin = pin;
  setAccessibleName(QStringLiteral("Drag handle"));
  updatePin();
}

void DragSheetHandleView::setOptions(const DragSheetHandleOptions& options) {
  _options = options;
  updatePin();
}

// A margin that reaches the strip's height falls back to 0: 13 of 35 puts the pin at 13, 40 of 35
// at the top.
int DragSheetHandleView::pinTop() const {
  return _options.usePin && _options.tipTopMargin < _options.fullHeight ? qRound(_options.tipTopMargin) : 0;
}

void DragSheetHandleView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updatePin();
}

void DragSheetHandleView::updatePin() {
  _pin->setVisible(_options.usePin);
  _pin->move((width() - pinSize.width()) / 2, pinTop());
}
