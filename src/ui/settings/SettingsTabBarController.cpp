/*
 * Hosts the four settings tabs and copies the selected tab's title and bar buttons to itself,
 * because the navigation bar shows this controller and not the tab inside it. The copy does not
 * follow the tab by itself. It is renewed when the screen appears, when a tab button is clicked,
 * and when a tab calls showNavigationItemsOfSelectedTab after changing its buttons, as the playing
 * filter does for silent mode.
 */
#include "ui/settings/SettingsTabBarController.h"

#include "core/Localization.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "ui/objecteditor/PresetsSettingsViewController.h"
#include "ui/settings/DownloadsViewController.h"
#include "ui/settings/GeneralSettingsViewController.h"
#include "ui/settings/PlayingFilterViewController.h"

#include <QToolButton>

#include <algorithm>

namespace {

ViewController::TabBarItem tabItem(const char* titleKey, const char* iconName) {
  return {localizedString(QString::fromLatin1(titleKey), QStringLiteral("Settings")),
          AssetCatalog::shared()->image(QString::fromLatin1(iconName))};
}

}  // namespace

std::shared_ptr<SettingsTabBarController> SettingsTabBarController::create() {
  return std::shared_ptr<SettingsTabBarController>(new SettingsTabBarController());
}

void SettingsTabBarController::viewDidLoad() {
  // The order here is the order of the tabs, and the indexes below rely on it: moving an entry
  // means moving its title and icon too.
  const std::vector<std::shared_ptr<ViewController>> tabs{PlayingFilterViewController::create(),
                                                          GeneralSettingsViewController::create(),
                                                          DownloadsViewController::create(),
                                                          PresetsSettingsViewController::create()};
  tabs[0]->setTabBarItem(tabItem("playingFilterTitle", "filter_icon"));
  tabs[1]->setTabBarItem(tabItem("generalSettingsTitle", "Settings"));
  tabs[2]->setTabBarItem(tabItem("downloadsTitle", "downloads_icon"));
  tabs[3]->setTabBarItem(tabItem("presetsTitle", "presets_icon"));
  setViewControllers(tabs);
  for (QToolButton* button : tabButtons()) {
    // Connected after the tab bar's own handler: the new tab is selected by the time this runs.
    QObject::connect(button, &QToolButton::clicked, button, [this] { showNavigationItemsOfSelectedTab(); });
  }
  setTitle(tabs[0]->tabBarItem().title);
}

void SettingsTabBarController::viewWillAppear(bool animated) {
  if (const auto navigation = navigationController()) {
    // Must be read before the next line shows the bar, which would wipe out the state being noted.
    _navigationBarWasHidden = navigation->navigationBar()->isHidden();
    navigation->setNavigationBarHidden(false);
  }
  TabBarController::viewWillAppear(animated);
  // Comes after the base class has handled the appearance, so that buttons the tab has set by then
  // are copied.
  showNavigationItemsOfSelectedTab();
}

void SettingsTabBarController::viewWillDisappear(bool animated) {
  TabBarController::viewWillDisappear(animated);
  // Only when the settings leave the stack: a screen pushed over them keeps the bar.
  const auto navigation = navigationController();
  // Without a navigation controller, or with a bar that was noted as visible, there is nothing to
  // hide.
  if (!navigation || !_navigationBarWasHidden) return;
  const auto& stack = navigation->viewControllers();
  // A pushed screen leaves the settings in the stack, so they are found and the bar stays; once
  // popped, they are missing from it.
  if (std::find(stack.begin(), stack.end(), shared_from_this()) == stack.end()) navigation->setNavigationBarHidden(true);
}

void SettingsTabBarController::showNavigationItemsOfSelectedTab() {
  const auto selected = selectedViewController();
  // With no tab selected the present title and buttons stay.
  if (!selected) return;
  setTitle(selected->tabBarItem().title);
  setRightBarButtonItems(selected->rightBarButtonItems());
}
