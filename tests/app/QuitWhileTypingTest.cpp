#include "app/AppStartup.h"
#include "app/ScopedEnvironment.h"
#include "app/StillSensorScript.h"

#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/objecteditor/ObjectDataViewController.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/preview/PreviewViewController.h"
#include "ui/tageditor/TagTableFields.h"
#include "ui/tageditor/TaggableDataTableDataSource.h"
#include "ui/tageditor/TaggableDataTableView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace quit_while_typing_test {

namespace {

const QString userId = QStringLiteral("USER-1");

// The guide as main starts it, on the home of the test, without camera or server. It ends as the process does
// once its loop has run out: without a window that closes and saves once more.
struct Guide {
  Guide() { startup.start(); }
  AppStartup startup{std::make_shared<AppServices>()};
};

// The data tab's field of the object's description, scrolled into sight.
QLineEdit* descriptionField(ObjectDataViewController& dataTab) {
  using Section = TaggableDataTableDataSource::TableSection;
  return tagField(*dataTab.tagTable(), *dataTab.taggableDataSource(), Section::descriptionSection);
}

}  // namespace

// The author types "Lighthouse" over "Harbour" in the object editor and, before leaving the field, the guide is
// ended (the quit that a SIGTERM, a SIGINT or the application's quit leads to) or its window goes to the
// background: the guide started again on the same files reads "Lighthouse". So it does when the field was left
// before: by closing the window, by the editor's way back or by its tab bar.
TEST(QuitWhileTypingTest, WhatIsBeingTypedIsWrittenBeforeTheQuitOrTheBackgroundSaves) {
  using Step = std::function<void(AppStartup&)>;
  struct Ending {
    const char* name;
    // What leaves the field before the end, if anything does.
    Step leave;
    Step end;
  };
  const Step quit = [](AppStartup& startup) { emit startup.lifecycle().willTerminate(); };
  const std::vector<Ending> endings{
      {"the quit", nullptr, quit},
      {"the background", nullptr, [](AppStartup& startup) { startup.window().showMinimized(); }},
      {"the window closed", nullptr, [](AppStartup& startup) { startup.window().close(); }},
      {"back, then the quit",
       [](AppStartup& startup) {
         QTest::mouseClick(startup.home()->navigationController()->navigationBar()->backButton(), Qt::LeftButton);
       },
       quit},
      {"another tab, then the quit",
       [](AppStartup& startup) {
         const auto editor =
             std::dynamic_pointer_cast<ObjectTabBarController>(startup.home()->navigationController()->topViewController());
         ASSERT_TRUE(editor);
         QTest::mouseClick(editor->tabButtons().at(ObjectTabBarController::mediaTab), Qt::LeftButton);
       },
       quit},
  };
  for (const auto& [ending, leave, end] : endings) {
    SCOPED_TRACE(ending);
    TemporaryHome home;
    QString objectId;
    const ScopedEnvironment environment{{"GUIDE_CAMERA_SOURCE", "none"}, {"GUIDE_SENSOR_SCRIPT", stillSensorScript(home)}};
    {
      Guide guide;
      SettingsManager::shared()->userData()->setUserId(userId);
      const auto harbour = ObjectLocalData::create();
      objectId = harbour->objectId();
      harbour->setTagValue(TaggableData::creatorIdKey, userId);
      harbour->setTagValue(TaggableData::descriptionKey, "Harbour");
      WorldLocalData::shared()->addObject(harbour);
      const auto editor = ObjectTabBarController::create(harbour);
      guide.startup.home()->navigationController()->pushViewController(editor, false);
      drainMainQueue();
      const auto dataTab = std::dynamic_pointer_cast<ObjectDataViewController>(editor->selectedViewController());
      ASSERT_TRUE(dataTab);
      QLineEdit* field = descriptionField(*dataTab);
      ASSERT_NE(field, nullptr);
      ASSERT_EQ(field->text(), "Harbour");
      QApplication::setActiveWindow(&guide.startup.window());
      field->setFocus();
      ASSERT_TRUE(field->hasFocus());
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(field, "Lighthouse");
      ASSERT_EQ(harbour->tagValue(TaggableData::descriptionKey), "Harbour") << "the field still holds the text";

      if (leave) {
        ASSERT_NO_FATAL_FAILURE(leave(guide.startup));
        EXPECT_EQ(harbour->tagValue(TaggableData::descriptionKey), "Lighthouse") << "leaving the field wrote it";
      }
      end(guide.startup);
      drainMainQueue();
    }
    SharedInstances::resetAll();
    {
      Guide again;
      const auto harbour = WorldLocalData::shared()->findObject(objectId);
      ASSERT_TRUE(harbour);
      EXPECT_EQ(harbour->tagValue(TaggableData::descriptionKey), "Lighthouse");
    }
    SharedInstances::resetAll();
  }
}

}  // namespace quit_while_typing_test
