#pragma once

#include "platform/ui/ViewController.h"

#include <memory>
#include <vector>

class BottomBar;
class QButtonGroup;
class QStackedWidget;
class QToolButton;

// Screens side by side behind a bar of tabs at the bottom; one is shown at a time, and each is made when first shown.
class TabBarController : public ViewController {
 public:
  static std::shared_ptr<TabBarController> create();

  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers);
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return _controllers; }
  int selectedIndex() const { return _selectedIndex; }
  // An index outside the list is ignored.
  void setSelectedIndex(int index);
  std::shared_ptr<ViewController> selectedViewController() const;
  std::vector<QToolButton*> tabButtons() const { return _buttons; }
  // A screen that needs the whole height for a while (a recording panel) hides the bar of tabs.
  void setTabBarHidden(bool hidden);
  bool isTabBarHidden() const;

 protected:
  TabBarController() = default;
  QWidget* loadView() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  // The user chose the tab at the index, after it came on screen.
  virtual void didSelectItem(int /*index*/) {}

 private:
  std::vector<std::shared_ptr<ViewController>> _controllers;
  std::vector<QToolButton*> _buttons;
  int _selectedIndex = -1;
  QStackedWidget* _pages = nullptr;
  BottomBar* _bar = nullptr;
};
