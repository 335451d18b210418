#pragma once

#include "core/AlertQueue.h"

#include <QPointer>

#include <memory>

class CustomAlertView;

// A custom alert as the custom-alert queue holds it: presenting puts the view on screen through the
// presentation manager, and its dismissal hands the queue on to the next alert. Until it is shown, the
// view belongs to this entry.
class CustomAlert : public AlertQueue::Alert {
 public:
  static std::shared_ptr<CustomAlert> create(CustomAlertView* view);
  ~CustomAlert() override;
  CustomAlert(const CustomAlert&) = delete;
  CustomAlert& operator=(const CustomAlert&) = delete;

  CustomAlertView* view() const { return _view; }
  // Answers false while there is no window or another custom alert is on screen.
  bool present() override;

 private:
  explicit CustomAlert(CustomAlertView* view) : _view(view) {}

  QPointer<CustomAlertView> _view;
};
