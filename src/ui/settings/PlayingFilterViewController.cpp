/*
 * Shows the playing filter of the settings in a table and puts a button for silent mode in the
 * bar. loadView creates the data source and the table, and viewDidLoad then fills them and
 * registers the controller as the filter's observer. A change of the filter arrives in
 * objectChanged, which refreshes the data source before the table reads it again. The silent mode
 * itself is held by SettingsManager; the controller caches two buttons and picks one by that
 * setting.
 */
#include "ui/settings/PlayingFilterViewController.h"

#include "core/Localization.h"
#include "platform/app/Log.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/NavigationController.h"
#include "settings/SettingsManager.h"
#include "ui/settings/GeneralFilterDataSource.h"
#include "ui/settings/GeneralFilterTableView.h"
#include "ui/settings/SettingsTabBarController.h"
#include "ui/tageditor/ObserverRegistration.h"

namespace {

QString playingFilterText(const char* key) { return localizedString(QString::fromLatin1(key), QStringLiteral("Settings")); }

}  // namespace

// The filter seen at setup is remembered weakly, so a filter that is already gone needs no
// unregistering. PlannedPlaceViewController uses the same id text, so the id alone does not name
// this controller and its pointer goes along.
PlayingFilterViewController::~PlayingFilterViewController() {
  if (const auto filter = _observedFilter.lock()) ObserverRegistration::removeIfHeldBy(*filter, observerId, this);
  Log::print(QStringLiteral("*** deinit filter settings ***"));
}

QWidget* PlayingFilterViewController::loadView() {
  _tableDataSource = GeneralFilterDataSource::create(weak_from_this(), false);
  _tableView = new GeneralFilterTableView(_tableDataSource);
  return _tableView;
}

void PlayingFilterViewController::viewDidLoad() {
  silentButtonOff();
  silentButtonOn();
  setupTable();
}

// Needs loadView to have run. Without a filter nothing is observed, and the data source is given
// the null pointer.
void PlayingFilterViewController::setupTable() {
  const auto filter = SettingsManager::shared()->playingFilter();
  _tableDataSource->setFilter(filter);
  _tableDataSource->updateSections();
  if (filter) filter->addObserver(observerId, std::dynamic_pointer_cast<Observer>(shared_from_this()));
  _observedFilter = filter;
  _tableView->reloadData();
}

void PlayingFilterViewController::viewWillAppear(bool /*animated*/) {
  setTitle(playingFilterText("playingFilterTitle"));
  if (const auto navigation = navigationController()) navigation->setNavigationBarHidden(false);
  updateSilentModeButtons();
}

// The controller stores the button, so a strong pointer in the action would keep the controller
// alive through its own member. With the weak one, a tap after its end does nothing.
BarButtonItem PlayingFilterViewController::makeSilentModeButton(const QString& imageName,
                                                               void (PlayingFilterViewController::*action)()) {
  return {QString(), AssetCatalog::shared()->image(imageName), [weak = weak_from_this(), action] {
            if (const auto self = std::static_pointer_cast<PlayingFilterViewController>(weak.lock())) ((*self).*action)();
          },
          QString()};
}

// Built at the first call and then reused; the reference points into the member and lives no
// longer than the controller.
const BarButtonItem& PlayingFilterViewController::silentButtonOff() {
  if (!_silentButtonOff) {
    _silentButtonOff = makeSilentModeButton(QStringLiteral("muted_icon"), &PlayingFilterViewController::onSilentButtonOff);
    _silentButtonOff->accessibleName = playingFilterText("silentModeOffAccText");
  }
  return *_silentButtonOff;
}

const BarButtonItem& PlayingFilterViewController::silentButtonOn() {
  if (!_silentButtonOn) {
    _silentButtonOn = makeSilentModeButton(QStringLiteral("speaker_icon"), &PlayingFilterViewController::onSilentButtonOn);
    _silentButtonOn->accessibleName = playingFilterText("silentModeOnAccText");
  }
  return *_silentButtonOn;
}

void PlayingFilterViewController::updateSilentModeButtons() {
  setRightBarButtonItems(
      {SettingsManager::shared()->isSilentModeEnabled() ? silentButtonOff() : silentButtonOn()});
  // Inside the settings the tab bar's screen is the one the navigation bar shows.
  if (const auto tabs = std::dynamic_pointer_cast<SettingsTabBarController>(tabBarController()))
    tabs->showNavigationItemsOfSelectedTab();
}

// The muted button stands in the bar while silent mode is on, so its tap switches the mode off;
// the speaker button does the reverse.
void PlayingFilterViewController::onSilentButtonOff() { setSilentMode(false); }

void PlayingFilterViewController::onSilentButtonOn() { setSilentMode(true); }

void PlayingFilterViewController::setSilentMode(bool on) {
  SettingsManager::shared()->setSilentModeEnabled(on);
  updateSilentModeButtons();
}

void PlayingFilterViewController::objectChanged(const std::shared_ptr<Observable>& /*observable*/,
                                               const QString& /*id*/, bool /*fromChild*/) {
  // The data source is created together with the table in loadView, so this check covers both.
  if (!_tableDataSource) return;
  _tableDataSource->updateContentGroups();
  _tableView->reloadData();
}
