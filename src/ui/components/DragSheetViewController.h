#pragma once

#include "platform/ui/VelocityTracker.h"
#include "ui/components/DragSheetPresentationOptions.h"
#include "ui/components/DragSheetProtocol.h"
#include "ui/components/DragSheetState.h"
#include "ui/components/SheetViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class DragSheetDataSource;
class DragSheetDelegate;
class DragSheetHandleView;

// A sheet over a screen that the user drags between its states. A released drag always settles on a
// state: the next one in the direction of the release, however fast or far. The screen height the states
// are measured against is the height of the screen the sheet lies over.
class DragSheetViewController : public SheetViewController, public DragSheetProtocol {
 public:
  using Completion = DragSheetProtocol::Completion;
  enum class PanPhase { began, changed, ended, cancelled };

  // The sheet's own moves take this long.
  static constexpr int moveMilliseconds = 600;

  static std::shared_ptr<DragSheetViewController> create(DragSheetPresentationOptions options,
                                                         std::vector<DragSheetState> states);
  // A sheet without states of its own: the default ones.
  static std::shared_ptr<DragSheetViewController> create();
  ~DragSheetViewController() override;

  const DragSheetPresentationOptions& presentationOptions() const { return _presentationOptions; }
  void applyPresentationOptions(const DragSheetPresentationOptions& options);
  const std::vector<DragSheetState>& availableStates() const override { return _availableStates; }
  const std::optional<DragSheetState>& selectedState() const override { return _selectedState; }
  std::shared_ptr<DragSheetDelegate> delegate() const override { return _delegate.lock(); }
  void setDelegate(std::weak_ptr<DragSheetDelegate> delegate) override { _delegate = std::move(delegate); }
  void setDataSource(std::unique_ptr<DragSheetDataSource> dataSource);
  bool isScrollingEnabled() const override { return _isScrollingEnabled; }
  void setScrollingEnabled(bool enabled) override { _isScrollingEnabled = enabled; }
  DragSheetHandleView* dragHandle() const { return _dragHandle; }

  // Lays the sheet over the parent's view at its bottom; from then on it changes its height to move.
  void attach(ViewController& parent);

  void placeAtInitialState();
  void setAvailableStates(std::vector<DragSheetState> states, const std::optional<DragSheetState>& selecting,
                          bool animated, Completion completion = {}) override;
  void moveToState(const DragSheetState& state, bool animated, Completion completion = {}) override;
  void applyState(const DragSheetState& state, bool animated, Completion completion = {});
  void resetToInitialState(bool animated, Completion completion = {}) override;
  void snapToNeighbourState(bool growing, bool animated, Completion completion = {});
  void fitIntoAvailableStates(bool animated, Completion completion = {});
  void animateToPosition(double position, Completion completion);
  void moveToHeightOf(const DragSheetState& state, bool animated, Completion completion);
  bool isHeightInRange(double height) const;

  // The drag itself, as the pan gesture reports it: the vertical movement since the last report and, on
  // release, the vertical velocity (points per second, downward positive).
  void handlePan(PanPhase phase, double translationY, double velocityY);

  // Where the sheet is, and the height of the screen it lies over.
  QRect sheetGeometry() const;
  void setSheetGeometry(const QRect& geometry);
  double screenHeight() const;
  double currentHeight() const override;

 protected:
  DragSheetViewController(DragSheetPresentationOptions options, std::vector<DragSheetState> states);
  void viewDidLoad() override;
  void setUpHolder(QVBoxLayout* holderLayout) override;
  // The widget that takes the drags: the whole sheet here, the handle strip in the floating sheet.
  virtual QWidget* gestureView();

 private:
  class PanFilter;
  DragSheetState initialStateInList() const;
  void followScreen(int oldScreenHeight);
  void notifyWillMove(double position);

  DragSheetHandleView* _dragHandle = nullptr;
  bool _isScrollingEnabled = true;
  std::weak_ptr<DragSheetDelegate> _delegate;
  std::optional<DragSheetState> _selectedState;
  DragSheetPresentationOptions _presentationOptions;
  std::vector<DragSheetState> _availableStates;
  std::unique_ptr<DragSheetDataSource> _dataSource;
  PanFilter* _panFilter = nullptr;
};
