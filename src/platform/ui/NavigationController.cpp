/*
 * Keeps a stack of screens and shows the topmost one under a bar. Push and pop change the stack
 * first, then call transition, which sends the appearance calls, switches the page and refreshes
 * the bar from the new top. The controller's own appearing and disappearing is passed on to the
 * top screen alone.
 */
#include "platform/ui/NavigationController.h"

#include "platform/ui/NavigationBar.h"

#include <QStackedWidget>
#include <QVBoxLayout>

std::shared_ptr<NavigationController> NavigationController::create(const std::shared_ptr<ViewController>& root) {
  auto navigation = std::shared_ptr<NavigationController>(new NavigationController());
  // Pushing calls shared_from_this, which needs a shared_ptr to own the controller already, so the
  // root cannot be pushed in the constructor.
  if (root) navigation->pushViewController(root, false);
  return navigation;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return _stack.empty() ? nullptr : _stack.back();
}

QWidget* NavigationController::loadView() {
  auto* widget = new QWidget;
  _bar = new NavigationBar;
  _pages = new QStackedWidget;
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_bar);
  layout->addWidget(_pages, 1);
  QObject::connect(_bar, &NavigationBar::backTapped, _bar, [this] { popViewController(true); });
  return widget;
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller, bool animated) {
  if (!controller) return;
  view();
  // Taken before the new screen joins the stack; afterwards it would be the new screen itself.
  const auto previous = topViewController();
  controller->_navigationController = std::static_pointer_cast<NavigationController>(shared_from_this());
  _stack.push_back(controller);
  _pages->addWidget(controller->view());
  transition(previous, controller, animated);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  if (_stack.size() < 2) return nullptr;
  const auto popped = _stack.back();
  // Removed before the transition, so that topViewController is the screen to return to and the
  // bar reflects the shortened stack. The root is never popped.
  _stack.pop_back();
  transition(popped, topViewController(), animated);
  _pages->removeWidget(popped->view());
  // removeWidget leaves the view a child of the stacked widget, so it is detached here and no
  // longer shares that widget's lifetime.
  popped->view()->setParent(nullptr);
  popped->_navigationController.reset();
  holdUntilEventDone(popped);
  return popped;
}

void NavigationController::popToRootViewController(bool animated) {
  if (_stack.size() < 2) return;
  const auto top = _stack.back();
  // The screens between were covered: they neither appear nor disappear.
  while (_stack.size() > 2) {
    // With A, B, C and D, this takes C, then B; the ordinary pop then goes straight from D to A.
    const auto covered = _stack[_stack.size() - 2];
    _stack.erase(_stack.end() - 2);
    _pages->removeWidget(covered->view());
    covered->view()->setParent(nullptr);
    covered->_navigationController.reset();
    holdUntilEventDone(covered);
  }
  popViewController(animated);
}

void NavigationController::setNavigationBarHidden(bool hidden) {
  view();
  _bar->setVisible(!hidden);
}

void NavigationController::updateBar() {
  if (!_bar) return;
  const auto top = topViewController();
  _bar->setTitle(top ? top->title() : QString());
  // A stack of two or more has a top that is not null, since push refuses null, so top needs no
  // check here.
  const bool canGoBack = _stack.size() > 1 && !top->hidesBackButton();
  _bar->setBackButton(canGoBack, canGoBack ? _stack[_stack.size() - 2]->title() : QString());
  _bar->setRightItems(top ? top->rightBarButtonItems() : std::vector<BarButtonItem>{});
}

void NavigationController::viewWillAppear(bool animated) {
  if (const auto top = topViewController()) top->beginAppearance(true, animated);
}

void NavigationController::viewDidAppear(bool /*animated*/) {
  if (const auto top = topViewController()) top->endAppearance();
}

void NavigationController::viewWillDisappear(bool animated) {
  if (const auto top = topViewController()) top->beginAppearance(false, animated);
}

void NavigationController::viewDidDisappear(bool /*animated*/) {
  if (const auto top = topViewController()) top->endAppearance();
}

void NavigationController::transition(const std::shared_ptr<ViewController>& from,
                                      const std::shared_ptr<ViewController>& to, bool animated) {
  // Read once, so each begin call gets its end call even if a callback changes the visibility. Off
  // screen no appearance calls are sent; the top screen gets them when this controller appears.
  const bool onScreen = isVisible();
  if (onScreen) {
    if (from) from->beginAppearance(false, animated);
    if (to) to->beginAppearance(true, animated);
  }
  if (to) _pages->setCurrentWidget(to->view());
  updateBar();
  if (onScreen) {
    if (from) from->endAppearance();
    if (to) to->endAppearance();
  }
}
