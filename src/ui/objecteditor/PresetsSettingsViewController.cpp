/*
 * Shows the settings' recording presets in the tag table, with editing switched on. The data
 * source is made first, filled and made editable, then handed to the table, and its sections are
 * loaded last, once the table exists.
 */
#include "ui/objecteditor/PresetsSettingsViewController.h"

#include "core/Localization.h"
#include "platform/app/Log.h"
#include "settings/SettingsManager.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"
#include "ui/tageditor/TaggableDataTableView.h"

std::shared_ptr<PresetsSettingsViewController> PresetsSettingsViewController::create() {
  auto controller = std::shared_ptr<PresetsSettingsViewController>(new PresetsSettingsViewController());
  const QString title = localizedString(QStringLiteral("presetsTitle"), QStringLiteral("Settings"));
  controller->setTitle(title);
  controller->setTabBarItem({title, {}});
  return controller;
}

PresetsSettingsViewController::~PresetsSettingsViewController() {
  Log::print(QStringLiteral("*** deinit presets settings ***"));
}

// Null until loadView has run, and null again once the widget is destroyed, because QPointer
// tracks it.
TaggableDataTableView* PresetsSettingsViewController::tableView() const { return _tableView; }

QWidget* PresetsSettingsViewController::loadView() {
  // shared_from_this needs a shared_ptr that already owns the controller, which create provides;
  // this could not be done in the constructor.
  _taggableDataSource = TaggableDataTableDataSource::create(shared_from_this());
  _taggableDataSource->setEditedData({SettingsManager::shared()->recordingPresets()});
  _taggableDataSource->setEditingEnabled(true);
  _tableView = new TaggableDataTableView(_taggableDataSource);
  _taggableDataSource->reloadSections();
  return _tableView;
}
