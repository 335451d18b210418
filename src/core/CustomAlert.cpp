#include "core/CustomAlert.h"

#include "platform/ui/CustomAlertPresentationManager.h"
#include "platform/ui/CustomAlertView.h"

std::shared_ptr<CustomAlert> CustomAlert::create(CustomAlertView* view) {
  return std::shared_ptr<CustomAlert>(new CustomAlert(view));
}

CustomAlert::~CustomAlert() {
  // A view that never reached the screen has no other owner.
  if (_view && !_view->parentWidget()) delete _view.data();
}

bool CustomAlert::present() {
  if (!_view) return false;
  _view->setDisappearanceHandler(customAlertDidDisappear);
  return CustomAlertPresentationManager::shared()->present(_view);
}
