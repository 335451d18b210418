#pragma once

#include "platform/ui/ViewController.h"

#include <QPointer>

#include <memory>

class TaggableDataTableDataSource;
class TaggableDataTableView;

// The tag values that new recordings and new own objects start with: language, group, object class and
// parent object, in the tag table over the settings' recording presets. They are the user's own preferences,
// editable without any right. The screen stands on its own, so that a tab bar can hold it.
class PresetsSettingsViewController : public ViewController {
 public:
  static std::shared_ptr<PresetsSettingsViewController> create();
  ~PresetsSettingsViewController() override;

  TaggableDataTableView* tableView() const;
  const std::shared_ptr<TaggableDataTableDataSource>& taggableDataSource() const { return _taggableDataSource; }

 protected:
  PresetsSettingsViewController() = default;
  QWidget* loadView() override;

 private:
  QPointer<TaggableDataTableView> _tableView;
  std::shared_ptr<TaggableDataTableDataSource> _taggableDataSource;
};
