#pragma once

#include "platform/ui/CustomAlertView.h"
#include "platform/ui/DimmedBackgroundView.h"

#include <QPointer>

#include <functional>
#include <memory>

class QGraphicsOpacityEffect;
class QWidget;

// Shows one custom alert at a time over a shade on the application's window: a card centred 40 points
// from the sides, or a sheet that slides up from the bottom edge, 8 points from the sides. Dismissing
// animates it out, removes it and runs the alert's disappearance handler, which lets the next queued
// alert come. The alert takes the keyboard while it is up (its preferred answer focused; the shade holds the keys
// while the alert fades in), and the focus goes back where it was once it has gone.
class CustomAlertPresentationManager : public std::enable_shared_from_this<CustomAlertPresentationManager> {
 public:
  using Completion = std::function<void()>;

  static constexpr int cardSideMargin = 40;
  static constexpr int sheetSideMargin = 8;
  // A sheet waits this far below the window's bottom edge and rests this far above it.
  static constexpr int sheetHiddenOffset = 50;
  static constexpr int sheetBottomMargin = 10;
  static constexpr int dimMilliseconds = 250;
  static constexpr int fadeMilliseconds = 500;
  static constexpr int sheetInMilliseconds = 500;
  static constexpr int sheetOutMilliseconds = 350;

  static std::shared_ptr<CustomAlertPresentationManager> shared();

  // Answers false, and leaves everything as it was, when there is no window to show the alert in or
  // another alert is up; the caller may try again later. The alert belongs to the window once shown.
  bool present(CustomAlertView* alert, Completion completion = {});
  // Without an alert on screen nothing happens and the completion does not run.
  void dismiss(Completion completion = {});

  CustomAlertView* currentAlert() const { return _currentAlert; }
  DimmedBackgroundView* dimmedBlackView() const { return _dimmedBlackView; }
  // Where the alert rests on the shade at the shade's current size.
  QRect shownGeometry() const;

 private:
  void showAlert(Completion completion);
  void finishDismissal(Completion completion);
  QRect hiddenSheetGeometry() const;
  void placeBacking();
  // Runs a step of this manager when an animation ends, unless the manager is gone by then.
  std::function<void(bool)> then(std::function<void(CustomAlertPresentationManager&)> step);

  QPointer<CustomAlertView> _currentAlert;
  QPointer<DimmedBackgroundView> _dimmedBlackView;
  QPointer<QGraphicsOpacityEffect> _fade;
  QPointer<QWidget> _focusBefore;
  bool _dismissing = false;
};
