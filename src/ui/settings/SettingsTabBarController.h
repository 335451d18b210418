#pragma once

#include "platform/ui/TabBarController.h"

#include <memory>

// The settings screen: the playing filter, the general settings, the downloads with the planned places and the
// recording presets, one tab each. The navigation bar above shows the selected tab's title and buttons.
class SettingsTabBarController : public TabBarController {
 public:
  static std::shared_ptr<SettingsTabBarController> create();

  // The title and bar buttons of the selected tab become the screen's own.
  void showNavigationItemsOfSelectedTab();

 protected:
  SettingsTabBarController() = default;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

 private:
  // Whether the bar was hidden by the screen that opened the settings, to hide it again on leaving.
  bool _navigationBarWasHidden = false;
};
