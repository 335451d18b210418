/*
 * Checks that a user without group rights can edit the recording presets and that an edit survives
 * a restart. The restart is played in one process: the value is written through the screen's data
 * source and saved, the settings manager is replaced and loaded, and a second screen is built on
 * it.
 */
#include "platform/app/SharedInstance.h"
#include "platform/ui/Window.h"
#include "support/Screenshots.h"
#include "ui/objecteditor/PresetsSettingsViewController.h"
#include "ui/tageditor/TagEditorFixture.h"
#include "ui/tageditor/TaggableDataTableView.h"

namespace presets_settings_test {

using Section = TaggableDataTableDataSource::TableSection;

TEST_F(TagEditorFixture, ThePresetsAreEditableWithoutRightsAndOutliveARestart) {
  SettingsManager::shared()->userData()->setGroupRights({});
  TemporaryHome home;
  auto screen = PresetsSettingsViewController::create();
  Window window;
  window.setRootViewController(screen);
  window.resize(Window::smallestSize);
  window.show();
  drainMainQueue();
  const auto& source = *screen->taggableDataSource();
  EXPECT_EQ(source.displayedSections(), (std::vector<Section>{Section::userGroupSection, Section::objectClassSection,
                                                              Section::parentObjectSection, Section::languageSection}));
  EXPECT_TRUE(source.isEditingEnabled());
  Screenshots::saveAtPhoneSizes(window, "PresetsSettings", "presets");

  ASSERT_TRUE(screen->taggableDataSource()->writeTag("ObjectClass", QStringLiteral("painting"),
                                                     TaggableDataTableDataSource::WriteMode::userBatch));
  SettingsManager::shared()->save();
  // The first screen goes before the manager is replaced. From here on the reference source must
  // not be used, because it points into that screen.
  window.setRootViewController(nullptr);
  screen.reset();

  // The new manager knows the edit just through load, so the save above has to come first.
  SharedInstance<SettingsManager>::reset();
  SettingsManager::shared()->load();
  screen = PresetsSettingsViewController::create();
  window.setRootViewController(screen);
  drainMainQueue();
  EXPECT_EQ(SettingsManager::shared()->recordingPresets()->tagValue("ObjectClass"), "painting");
  EXPECT_EQ(screen->taggableDataSource()->editedData().front(), SettingsManager::shared()->recordingPresets());
}

}  // namespace presets_settings_test
