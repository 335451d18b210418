/*
 * Runs a sheet that slides between a sorted list of rest heights. Mouse drags enter through the
 * event filter, become pan steps that shift the sheet, and on release snap it to a neighbouring
 * state. Snaps and requested moves meet in applyState, which records the state, tells the delegate
 * and then moves the sheet. Positions go through the data source, so attaching can swap it without
 * touching the rest. Loading the view creates the filter, which attaching then installs on the
 * screen too.
 */
#include "ui/components/DragSheetViewController.h"

#include "platform/ui/Animations.h"
#include "ui/components/BottomSheetDataSource.h"
#include "ui/components/DefaultSheetDataSource.h"
#include "ui/components/DragSheetDelegate.h"
#include "ui/components/DragSheetHandleView.h"

#include <QAbstractScrollArea>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QVBoxLayout>

// Turns mouse drags on the gesture view into pan reports, and keeps an attached sheet at the bottom of
// its screen when the screen changes size.
class DragSheetViewController::PanFilter : public QObject {
 public:
  explicit PanFilter(DragSheetViewController& sheet) : _sheet(sheet) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    // A screen being destroyed sends its last events after its children, the sheet's view among them, are gone:
    // asking for the view then would load the sheet anew, with a filter of its own in place of this one.
    if (!_sheet.isViewLoaded()) return false;
    // The screen's own resize is only observed: returning false lets the screen go on handling it.
    if (event->type() == QEvent::Resize && watched == _sheet.view()->parentWidget()) {
      _sheet.followScreen(static_cast<QResizeEvent*>(event)->oldSize().height());
      return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget != _sheet.gestureView()) return false;
    switch (event->type()) {
      case QEvent::MouseButtonPress: return press(widget, static_cast<QMouseEvent*>(event));
      case QEvent::MouseMove: return move(static_cast<QMouseEvent*>(event));
      case QEvent::MouseButtonRelease: return release(static_cast<QMouseEvent*>(event));
      default: return false;
    }
  }

 private:
  // Lists and other scrolling content keep their own drags.
  static bool startsInScrollArea(QWidget* gestureView, const QPoint& position) {
    // Walks from the deepest child under the cursor up to the gesture view, so a drag on a label
    // inside a list still counts as the list's.
    for (QWidget* under = gestureView->childAt(position); under && under != gestureView;
         under = under->parentWidget()) {
      if (qobject_cast<QAbstractScrollArea*>(under)) return true;
    }
    return false;
  }

  bool press(QWidget* widget, QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || startsInScrollArea(widget, event->position().toPoint())) return false;
    // Global coordinates, because the sheet moves under the cursor during the drag and a y local
    // to it would shift along.
    _lastY = event->globalPosition().y();
    _tracker.reset();
    _tracker.addSample(event->timestamp(), event->globalPosition());
    _dragging = true;
    _sheet.handlePan(PanPhase::began, 0, 0);
    return true;
  }

  bool move(QMouseEvent* event) {
    if (!_dragging) return false;
    const double y = event->globalPosition().y();
    _tracker.addSample(event->timestamp(), event->globalPosition());
    // Reports the step since the previous move, not the distance from the press: 300, 310, 325
    // gives 10, then 15. Velocity is only read at the end of a pan, so 0 will do here.
    _sheet.handlePan(PanPhase::changed, y - _lastY, 0);
    _lastY = y;
    return true;
  }

  bool release(QMouseEvent* event) {
    if (!_dragging) return false;
    _dragging = false;
    _tracker.addSample(event->timestamp(), event->globalPosition());
    _sheet.handlePan(PanPhase::ended, 0, _tracker.velocity().y());
    return true;
  }

  DragSheetViewController& _sheet;
  VelocityTracker _tracker;
  double _lastY = 0;
  bool _dragging = false;
};

std::shared_ptr<DragSheetViewController> DragSheetViewController::create(DragSheetPresentationOptions options,
                                                                         std::vector<DragSheetState> states) {
  return std::shared_ptr<DragSheetViewController>(new DragSheetViewController(std::move(options), std::move(states)));
}

std::shared_ptr<DragSheetViewController> DragSheetViewController::create() {
  return create({}, DragSheetState::defaultStates());
}

// The base is initialised first, so sheetOptions is read before the options are moved into the
// member. The main screen's height does the sorting, as there is no view yet to measure against.
DragSheetViewController::DragSheetViewController(DragSheetPresentationOptions options,
                                                 std::vector<DragSheetState> states)
    : SheetViewController(options.sheetOptions),
      _presentationOptions(std::move(options)),
      _availableStates(DragSheetState::sorted(std::move(states), DragSheetState::screenHeight())),
      _dataSource(std::make_unique<DefaultSheetDataSource>()) {}

// The filter is created without a parent, so the sheet owns it. Qt drops a destroyed filter from
// the objects it was installed on.
DragSheetViewController::~DragSheetViewController() { delete _panFilter; }

// The handle goes into the layout before the base adds its own content, which puts the grip first.
void DragSheetViewController::setUpHolder(QVBoxLayout* holderLayout) {
  _dragHandle = new DragSheetHandleView;
  holderLayout->addWidget(_dragHandle);
  SheetViewController::setUpHolder(holderLayout);
}

void DragSheetViewController::viewDidLoad() {
  applyPresentationOptions(_presentationOptions);
  _panFilter = new PanFilter(*this);
  gestureView()->installEventFilter(_panFilter);
  placeAtInitialState();
}

QWidget* DragSheetViewController::gestureView() { return view(); }

// Before the handle exists the options are only stored; viewDidLoad passes them through here again
// to take effect.
void DragSheetViewController::applyPresentationOptions(const DragSheetPresentationOptions& options) {
  _presentationOptions = options;
  if (!_dragHandle) return;
  _dragHandle->setOptions(options.handleOptions);
  _dragHandle->setFixedHeight(qRound(options.handleOptions.fullHeight));
  applyOptions(options.sheetOptions);
}

// A null source is ignored, so _dataSource is never empty and the other methods use it unchecked.
void DragSheetViewController::setDataSource(std::unique_ptr<DragSheetDataSource> dataSource) {
  if (dataSource) _dataSource = std::move(dataSource);
}

// The sheet becomes a child before anything is measured, since screenHeight reads the view's
// parent widget. It then starts as a strip of zero height along the screen's bottom edge, and only
// after that does the bottom data source take over and bring it to its initial height.
void DragSheetViewController::attach(ViewController& parent) {
  QWidget* screen = parent.view();
  parent.addChildWithView(shared_from_this());
  // The view may already carry this filter as the default gesture view; Qt keeps just one
  // installation of the same filter on an object.
  view()->installEventFilter(_panFilter);
  screen->installEventFilter(_panFilter);
  setSheetGeometry(QRect(0, screen->height(), screen->width(), 0));
  setDataSource(std::make_unique<BottomSheetDataSource>());
  const DragSheetState initial = _presentationOptions.initialState;
  _dataSource->setPosition(*this, _dataSource->positionForHeight(initial.height(screenHeight()), screenHeight()));
  fitIntoAvailableStates(true);
}

void DragSheetViewController::followScreen(int oldScreenHeight) {
  // A sheet resting on a state stays on it over a screen that changes size (a share of the screen grows
  // with it); anywhere else it keeps its height. Either way it stays at the screen's bottom.
  const double restingHeight = _selectedState ? _selectedState->height(oldScreenHeight) : -1;
  // Half a point of slack absorbs the rounding to whole pixels. An old height of 0 or less, as in
  // a first resize, gives nothing to compare with, and the -1 used without a selected state
  // matches no real height.
  const bool resting = oldScreenHeight > 0 && qAbs(currentHeight() - restingHeight) < 0.5;
  QRect geometry = sheetGeometry();
  // Resting at half of a screen 800 high means 400; when the screen grows to 1000, the sheet goes
  // to 500.
  const double height = resting ? _selectedState->height(screenHeight()) : currentHeight();
  geometry.setWidth(view()->parentWidget()->width());
  setSheetGeometry(geometry);
  _dataSource->setPosition(*this, _dataSource->positionForHeight(height, screenHeight()));
  // The state's height changed with the screen: what makes room for the sheet makes room anew.
  if (resting) {
    if (const auto delegate = _delegate.lock()) delegate->dragSheetDidChangeState(*_selectedState);
  }
}

// An initial state that is not offered gives way to the hidden one of height 0, which need not be
// in the list itself.
DragSheetState DragSheetViewController::initialStateInList() const {
  const DragSheetState& initial = _presentationOptions.initialState;
  return DragSheetState::contains(_availableStates, initial) ? initial : DragSheetState::defaultState();
}

// Sets the starting point silently: the delegate hears neither a state change nor a move.
void DragSheetViewController::placeAtInitialState() {
  const DragSheetState state = initialStateInList();
  _selectedState = state;
  _dataSource->setPosition(*this, _dataSource->positionForHeight(state.height(screenHeight()), screenHeight()));
}

void DragSheetViewController::setAvailableStates(std::vector<DragSheetState> states,
                                                 const std::optional<DragSheetState>& selecting, bool animated,
                                                 Completion completion) {
  _availableStates = DragSheetState::sorted(std::move(states), screenHeight());
  if (selecting && DragSheetState::contains(_availableStates, *selecting)) {
    // Already selected: the completion runs at once, with no move and no word to the delegate.
    if (_selectedState == *selecting) {
      if (completion) completion();
    } else {
      applyState(*selecting, animated, std::move(completion));
    }
    return;
  }
  // Also reached when the state to select is not among the new ones; that request is then dropped
  // and the current state decides.
  if (_selectedState) {
    if (_availableStates.empty()) {
      resetToInitialState(animated, std::move(completion));
      return;
    }
    if (DragSheetState::contains(_availableStates, *_selectedState)) {
      if (completion) completion();
      return;
    }
  }
  if (_availableStates.empty()) {
    resetToInitialState(animated, std::move(completion));
  } else {
    applyState(_availableStates.front(), animated, std::move(completion));
  }
}

// Asking for the state already selected is not a shortcut: it is applied again, and the delegate
// is told again.
void DragSheetViewController::moveToState(const DragSheetState& state, bool animated, Completion completion) {
  if (!DragSheetState::contains(_availableStates, state)) {
    if (completion) completion();
    return;
  }
  applyState(state, animated, std::move(completion));
}

void DragSheetViewController::applyState(const DragSheetState& state, bool animated, Completion completion) {
  _selectedState = state;
  // The delegate hears of the end only when the caller brought no completion. The weak pointer
  // keeps a running animation from prolonging the sheet's life; if the sheet is gone by then,
  // nothing is called.
  if (!completion) {
    completion = [weakSelf = std::weak_ptr<ViewController>(weak_from_this())] {
      const auto self = std::static_pointer_cast<DragSheetViewController>(weakSelf.lock());
      if (!self) return;
      if (const auto delegate = self->_delegate.lock()) delegate->dragSheetDidFinishMove();
    };
  }
  if (const auto delegate = _delegate.lock()) delegate->dragSheetDidChangeState(state);
  moveToHeightOf(state, animated, std::move(completion));
}

// The delegate learns the target before the geometry changes, so it can still lay itself out
// against the old position.
void DragSheetViewController::moveToHeightOf(const DragSheetState& state, bool animated, Completion completion) {
  const double position = _dataSource->positionForHeight(state.height(screenHeight()), screenHeight());
  notifyWillMove(position);
  if (animated) {
    animateToPosition(position, std::move(completion));
    return;
  }
  _dataSource->setPosition(*this, position);
  if (completion) completion();
}

// Bypasses applyState: the delegate hears the coming position, but no state change, and no end of
// the move when the completion is empty.
void DragSheetViewController::resetToInitialState(bool animated, Completion completion) {
  const DragSheetState state = initialStateInList();
  _selectedState = state;
  moveToHeightOf(state, animated, std::move(completion));
}

// When no state lies in the direction of travel, the sheet stays where it is and only the
// completion runs.
void DragSheetViewController::snapToNeighbourState(bool growing, bool animated, Completion completion) {
  const auto target = DragSheetState::nextState(growing, _availableStates, currentHeight(), screenHeight());
  if (target) {
    applyState(*target, animated, std::move(completion));
  } else if (completion) {
    completion();
  }
}

// Brings a height outside the offered range to the nearer end and leaves one inside it alone: with
// states from 120 to 600, 60 goes to 120, 700 goes to 600 and 300 stays. The initial state's
// height is accepted even outside the range.
void DragSheetViewController::fitIntoAvailableStates(bool animated, Completion completion) {
  const double height = currentHeight();
  const double screen = screenHeight();
  if (height == initialStateInList().height(screen) || _availableStates.empty()) return;
  if (height < _availableStates.front().height(screen)) {
    applyState(_availableStates.front(), animated, std::move(completion));
  } else if (height > _availableStates.back().height(screen)) {
    applyState(_availableStates.back(), animated, std::move(completion));
  }
}

// Lets the data source move the sheet to the target, reads the resulting geometry, then puts the
// old one back as the animation's start. That way a source that moves the sheet and one that
// resizes it are both animated through the single geometry property.
void DragSheetViewController::animateToPosition(double position, Completion completion) {
  const QRect from = sheetGeometry();
  _dataSource->setPosition(*this, position);
  const QRect to = sheetGeometry();
  setSheetGeometry(from);
  Animations::animate(view(), "geometry", to, moveMilliseconds, QEasingCurve::InOutQuad,
                      [completion = std::move(completion)](bool) {
                        if (completion) completion();
                      });
}

// Both ends count as inside. With no states at all, only a height of 0 is accepted.
bool DragSheetViewController::isHeightInRange(double height) const {
  if (_availableStates.empty()) return height == 0;
  const double screen = screenHeight();
  return _availableStates.front().height(screen) <= height && height <= _availableStates.back().height(screen);
}

// translationY is the step since the last report and is added to the present position; velocityY
// matters only when the pan ends or is cancelled, and both of these snap the sheet to a state.
void DragSheetViewController::handlePan(PanPhase phase, double translationY, double velocityY) {
  if (!_isScrollingEnabled) return;
  switch (phase) {
    case PanPhase::began: return;
    case PanPhase::changed: {
      const double position = _dataSource->currentPosition(*this) + translationY;
      // A step beyond the lowest or tallest state is dropped, not clamped.
      if (isHeightInRange(_dataSource->heightForPosition(position, screenHeight()))) {
        _dataSource->setPosition(*this, position);
      }
      return;
    }
    case PanPhase::ended:
    case PanPhase::cancelled: {
      // Screen y grows downward, so a negative velocity is an upward drag. A release at zero
      // velocity shrinks a sheet that grows upward and grows one that does not.
      const bool growing = _dataSource->growsUpward() ? velocityY < 0 : velocityY >= 0;
      snapToNeighbourState(growing, true);
      return;
    }
  }
}

// view() is not const and may load the view on demand, hence the cast; asking for the geometry can
// therefore trigger viewDidLoad.
QRect DragSheetViewController::sheetGeometry() const {
  return const_cast<DragSheetViewController*>(this)->view()->geometry();
}

void DragSheetViewController::setSheetGeometry(const QRect& geometry) { view()->setGeometry(geometry); }

// Measures the widget the sheet lies in; until the view has a parent, the main screen stands in.
double DragSheetViewController::screenHeight() const {
  const QWidget* screen = const_cast<DragSheetViewController*>(this)->view()->parentWidget();
  return screen ? screen->height() : DragSheetState::screenHeight();
}

// Worked out from the position each time rather than stored, so it is also right in the middle of
// a drag or an animation.
double DragSheetViewController::currentHeight() const {
  return _dataSource->heightForPosition(_dataSource->currentPosition(*this), screenHeight());
}

void DragSheetViewController::notifyWillMove(double position) {
  if (const auto delegate = _delegate.lock()) delegate->dragSheetWillMove(position);
}
