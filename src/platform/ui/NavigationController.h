#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

class NavigationBar;
class QStackedWidget;

// A stack of screens under a top bar. Pushing shows a new screen on top; the back button or pop returns
// to the one below. While the stack is on screen, the screens it covers and uncovers hear of it.
class NavigationController : public ViewController {
 public:
  static std::shared_ptr<NavigationController> create(const std::shared_ptr<ViewController>& root);

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return _stack; }
  std::shared_ptr<ViewController> topViewController() const;

  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  // Answers the screen that was taken off; the root screen stays.
  std::shared_ptr<ViewController> popViewController(bool animated);
  void popToRootViewController(bool animated);

  NavigationBar* navigationBar() const { return _bar; }
  void setNavigationBarHidden(bool hidden);
  // Shows the top screen's title and buttons.
  void updateBar();

 protected:
  NavigationController() = default;
  QWidget* loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

 private:
  // Shows the new top screen in place of the old one and tells both, when the stack is on screen.
  void transition(const std::shared_ptr<ViewController>& from, const std::shared_ptr<ViewController>& to,
                  bool animated);

  std::vector<std::shared_ptr<ViewController>> _stack;
  NavigationBar* _bar = nullptr;
  QStackedWidget* _pages = nullptr;
};
