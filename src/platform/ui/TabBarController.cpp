/*
 * Builds a stack of pages above a bar of buttons and keeps the selected child's appearance calls
 * in step with its own. Button clicks and setViewControllers() both go through setSelectedIndex(),
 * which marks the button, loads the page if needed and brings it forward. On screen, a switch
 * wraps the page change in begin and end calls for both children; off screen it sends none, and
 * the container's own appearance callbacks later reach whichever child is selected.
 */
#include "platform/ui/TabBarController.h"

#include "platform/ui/BottomBar.h"

#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

std::shared_ptr<TabBarController> TabBarController::create() {
  return std::shared_ptr<TabBarController>(new TabBarController());
}

QWidget* TabBarController::loadView() {
  auto* widget = new QWidget;
  _pages = new QStackedWidget;
  _bar = new BottomBar;
  _bar->setObjectName(QStringLiteral("tabBar"));
  auto* layout = new QVBoxLayout(widget);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(_pages, 1);
  layout->addWidget(_bar);
  return widget;
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers) {
  view();
  if (const auto shown = selectedViewController(); shown && isVisible()) {
    shown->beginAppearance(false, false);
    shown->endAppearance();
  }
  for (const auto& old : _controllers) {
    if (old->isViewLoaded()) {
      _pages->removeWidget(old->view());
      // removeWidget() leaves the stack as the page's parent, so without this the page would be
      // destroyed along with the stack.
      old->view()->setParent(nullptr);
    }
    old->_tabBarController.reset();
  }
  for (QToolButton* button : _buttons) delete button;
  _buttons.clear();
  _controllers = std::move(controllers);
  // With the old index kept at 0, selecting tab 0 below would count as no change and the new first
  // page would never be shown.
  _selectedIndex = -1;
  const auto self = std::static_pointer_cast<TabBarController>(shared_from_this());
  for (size_t index = 0; index < _controllers.size(); ++index) {
    const auto& controller = _controllers[index];
    controller->_tabBarController = self;
    QToolButton* button = _bar->addItem(controller->tabBarItem().icon, controller->tabBarItem().title, true);
    QObject::connect(button, &QToolButton::clicked, button,
                     [this, index] {
                       setSelectedIndex(static_cast<int>(index));
                       // Runs even when the tapped tab was already selected, but not when code
                       // calls setSelectedIndex() directly.
                       didSelectItem(static_cast<int>(index));
                     });
    _buttons.push_back(button);
  }
  setSelectedIndex(_controllers.empty() ? -1 : 0);
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  if (_selectedIndex < 0 || _selectedIndex >= static_cast<int>(_controllers.size())) return nullptr;
  return _controllers[static_cast<size_t>(_selectedIndex)];
}

void TabBarController::setSelectedIndex(int index) {
  if (index < 0 || index >= static_cast<int>(_controllers.size())) return;
  for (size_t button = 0; button < _buttons.size(); ++button) {
    _buttons[button]->setChecked(static_cast<int>(button) == index);
  }
  // The marks are set before this return, so a button that its own click unchecked is checked
  // again.
  if (index == _selectedIndex) return;
  const auto from = selectedViewController();
  const auto to = _controllers[static_cast<size_t>(index)];
  // Read once, so that each begin call below gets its matching end call.
  const bool onScreen = isVisible();
  if (onScreen) {
    if (from) from->beginAppearance(false, false);
    to->beginAppearance(true, false);
  }
  _selectedIndex = index;
  // A tab is made when it is first shown, as the phone does: a screen opened for one tab pays for that one alone.
  QWidget* page = to->view();
  if (_pages->indexOf(page) < 0) _pages->addWidget(page);
  _pages->setCurrentWidget(page);
  if (onScreen) {
    if (from) from->endAppearance();
    to->endAppearance();
  }
}

void TabBarController::viewWillAppear(bool animated) {
  if (const auto selected = selectedViewController()) selected->beginAppearance(true, animated);
}

void TabBarController::viewDidAppear(bool /*animated*/) {
  if (const auto selected = selectedViewController()) selected->endAppearance();
}

void TabBarController::viewWillDisappear(bool animated) {
  if (const auto selected = selectedViewController()) selected->beginAppearance(false, animated);
}

void TabBarController::viewDidDisappear(bool /*animated*/) {
  if (const auto selected = selectedViewController()) selected->endAppearance();
}

void TabBarController::setTabBarHidden(bool hidden) {
  view();
  _bar->setVisible(!hidden);
}

// isHidden() reflects an explicit hide, so a bar whose window is merely not shown does not count
// as hidden.
bool TabBarController::isTabBarHidden() const { return _bar && _bar->isHidden(); }
