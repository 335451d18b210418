/*
 * Runs the life of a screen: its view is made on first use, and its appearance is told in two
 * halves, beginAppearance before a transition and endAppearance after it, both passed on to the
 * children. Presenting puts another screen in a layer over the window, and dismissing unwinds
 * that; segues choose between this and a push. Screens must be owned by a shared_ptr, as links and
 * callbacks are taken from shared_from_this and weak_from_this.
 */
#include "platform/ui/ViewController.h"

#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PresentationLayer.h"
#include "platform/ui/TabBarController.h"

#include <algorithm>

// The screen owns its view, wherever in the widget tree it sits at the time.
ViewController::~ViewController() { delete _view.data(); }

QWidget* ViewController::view() {
  if (!_view) {
    // Stored before viewDidLoad runs, so that an override can call view() without loading a second
    // one.
    _view = loadView();
    viewDidLoad();
  }
  return _view;
}

QWidget* ViewController::loadView() {
  auto* widget = new QWidget;
  widget->setAutoFillBackground(true);
  return widget;
}

void ViewController::setTitle(const QString& title) {
  _title = title;
  navigationItemChanged();
}

void ViewController::setRightBarButtonItems(std::vector<BarButtonItem> items) {
  _rightBarButtonItems = std::move(items);
  navigationItemChanged();
}

std::shared_ptr<NavigationController> ViewController::navigationController() const {
  if (const auto own = _navigationController.lock()) return own;
  if (const auto tabs = _tabBarController.lock()) return tabs->navigationController();
  return nullptr;
}

void ViewController::navigationItemChanged() {
  // Goes to the screen's own navigation controller only, without the detour over the tab bar that
  // navigationController() makes.
  if (const auto navigation = _navigationController.lock()) navigation->updateBar();
}

// Keeps a screen alive beyond the current call, since its own code may still be on the stack when
// the last other reference goes. The first screen held queues the clearing; those added before it
// runs are released with it.
void ViewController::holdUntilEventDone(std::shared_ptr<ViewController> screen) {
  if (_heldUntilEventDone.empty()) {
    MainQueue::async([weakSelf = weak_from_this()] {
      if (const auto self = weakSelf.lock()) self->_heldUntilEventDone.clear();
    });
  }
  _heldUntilEventDone.push_back(std::move(screen));
}

void ViewController::beginAppearance(bool appearing, bool animated) {
  const Appearance target = appearing ? Appearance::appearing : Appearance::disappearing;
  // Repeated calls are dropped here, but the opposite direction is accepted in mid-transition: a
  // screen that is appearing can turn to disappearing without ever having been told that it
  // appeared.
  if (_appearance == target) return;
  // Already where the change leads: nothing to tell.
  if ((appearing && _appearance == Appearance::appeared) || (!appearing && _appearance == Appearance::disappeared)) {
    return;
  }
  // Loads the view before the state changes, so viewDidLoad comes before viewWillAppear, and a
  // child added there is started by the loop below.
  view();
  _appearance = target;
  _appearanceAnimated = animated;
  if (appearing) {
    viewWillAppear(animated);
  } else {
    viewWillDisappear(animated);
  }
  // Iterates over a copy, because a callback may add or remove children.
  for (const auto& child : std::vector(_children)) child->beginAppearance(appearing, animated);
}

void ViewController::endAppearance() {
  if (_appearance == Appearance::appearing) {
    _appearance = Appearance::appeared;
    viewDidAppear(_appearanceAnimated);
  } else if (_appearance == Appearance::disappearing) {
    _appearance = Appearance::disappeared;
    viewDidDisappear(_appearanceAnimated);
  } else {
    // No transition is open, so neither this screen nor its children are told anything.
    return;
  }
  for (const auto& child : std::vector(_children)) child->endAppearance();
}

void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this || child->parent().get() == this) return;
  // The old parent lets go first, so a visible child hears that it disappeared there before it
  // appears here.
  if (const auto previous = child->parent()) previous->removeChild(child);
  _children.push_back(child);
  child->_parent = weak_from_this();
  // Added while this screen comes up, the child comes up with it and ends with it.
  if (_appearance == Appearance::appearing) {
    child->beginAppearance(true, _appearanceAnimated);
  } else if (_appearance == Appearance::appeared) {
    // This screen is already up, so the child goes through both halves at once, without animation.
    child->beginAppearance(true, false);
    child->endAppearance();
  }
}

void ViewController::addChildWithView(const std::shared_ptr<ViewController>& child) {
  if (!child || child.get() == this) return;
  QWidget* childView = child->view();
  // setParent hides a widget, hence the show() after it. The view is in place before addChild,
  // which may tell the child that it appears.
  childView->setParent(view());
  childView->show();
  childView->raise();
  addChild(child);
}

void ViewController::removeChild(const std::shared_ptr<ViewController>& child) {
  const auto found = std::find(_children.begin(), _children.end(), child);
  if (found == _children.end()) return;
  _children.erase(found);
  child->_parent.reset();
  if (child->isVisible()) {
    child->beginAppearance(false, false);
    child->endAppearance();
  }
}

void ViewController::present(const std::shared_ptr<ViewController>& controller, Presentation style, bool animated,
                             Completion completion) {
  if (!controller) return;
  // One screen at a time: the link stays set until a dismissal has finished, so a call during the
  // slide out is refused too, and its completion is not run.
  if (_presented) {
    Log::print(QStringLiteral("Attempt to present a screen over one that is already presenting"));
    return;
  }
  QWidget* window = view()->window();
  _presented = controller;
  controller->_presenting = weak_from_this();
  _presentedStyle = style;
  const auto layerStyle =
      style == Presentation::sheet ? PresentationLayer::Style::sheet : PresentationLayer::Style::fullScreen;
  _presentationLayer = new PresentationLayer(window, controller->view(), layerStyle);
  const bool coversPresenter = style == Presentation::fullScreen;
  controller->beginAppearance(true, animated);
  // A sheet leaves the presenter in sight, so only a full-screen presentation tells it that it
  // disappears.
  if (coversPresenter) beginAppearance(false, animated);
  const std::weak_ptr<ViewController> weakSelf = weak_from_this();
  // The callback holds the presented screen until the slide ends, but the presenter only weakly,
  // so that an animation does not keep it alive.
  _presentationLayer->slideIn(animated, [weakSelf, controller, coversPresenter, completion = std::move(completion)] {
    controller->endAppearance();
    const auto self = weakSelf.lock();
    if (self && coversPresenter) self->endAppearance();
    if (completion) completion();
  });
}

void ViewController::dismiss(bool animated, Completion completion) {
  if (!_presented) {
    // A screen that presents nothing passes the call to its presenter, so it can dismiss itself.
    // With no presenter either, nothing happens and the completion is not run.
    if (const auto presenting = _presenting.lock()) presenting->dismiss(animated, std::move(completion));
    return;
  }
  const auto presented = _presented;
  const bool coversPresenter = _presentedStyle == Presentation::fullScreen;
  presented->beginAppearance(false, animated);
  if (coversPresenter) beginAppearance(true, animated);
  const QPointer<PresentationLayer> layer = _presentationLayer;
  const auto self = shared_from_this();
  // Holds both screens strongly, so they outlast the slide out.
  const auto finish = [self, presented, layer, coversPresenter, completion = std::move(completion)] {
    // The presented screen keeps its view for the next time it is shown.
    if (QWidget* content = presented->_view) {
      content->hide();
      // Qt deletes a widget's children with it, so the view leaves its parent before the layer
      // goes.
      content->setParent(nullptr);
    }
    if (layer) layer->deleteLater();
    presented->endAppearance();
    if (coversPresenter) self->endAppearance();
    // The links are cut after the appearance callbacks, which can still use them, and before the
    // completion, which may therefore present the next screen.
    presented->_presenting.reset();
    self->_presented.reset();
    self->holdUntilEventDone(presented);
    if (completion) completion();
  };
  if (layer) {
    layer->slideOut(animated, finish);
  } else {
    // The layer is already gone, so there is nothing to animate, but the states and links still
    // have to be unwound.
    finish();
  }
}

void ViewController::registerSegue(const QString& identifier, Segue::Kind kind, Factory destination) {
  // Registering an identifier again replaces the earlier entry.
  _segues.insert(identifier, {kind, std::move(destination)});
}

bool ViewController::performSegue(const QString& identifier) {
  const auto found = _segues.constFind(identifier);
  if (found == _segues.constEnd()) {
    Log::print(QStringLiteral("Unknown transition: ") + identifier);
    return false;
  }
  const Segue segue{identifier, found->kind, shared_from_this(), found->destination()};
  // The destination exists but is not yet on its way to the screen, so prepare can still hand it
  // data.
  prepare(segue);
  switch (segue.kind) {
    case Segue::Kind::push:
      if (const auto navigation = navigationController()) {
        navigation->pushViewController(segue.destination, true);
        return true;
      }
      // Without a navigation controller a push becomes a full-screen presentation. The result
      // tells that the identifier was known; present() may still refuse.
      present(segue.destination, Presentation::fullScreen, true);
      return true;
    case Segue::Kind::presentFullScreen: present(segue.destination, Presentation::fullScreen, true); return true;
    case Segue::Kind::presentSheet: present(segue.destination, Presentation::sheet, true); return true;
  }
  return false;
}
