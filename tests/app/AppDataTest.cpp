/*
 * Checks that what the app holds in memory reaches its files and comes back at the next launch. A
 * typical test stores objects through the helpers, calls relaunch, changes something, leaves the
 * app by way of the background, termination or a signal, then relaunches and compares. The shared
 * managers carry the state between these steps, and relaunch replaces them, so a pointer fetched
 * earlier belongs to the previous run and has to be looked up again.
 */
#include "app/AppDelegate.h"
#include "core/BackgroundTaskManager.h"
#include "core/FileSystemManager.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/AppLifecycle.h"
#include "platform/app/BackgroundTaskScheduler.h"
#include "platform/app/DefaultsStore.h"
#include "platform/app/SharedInstance.h"
#include "platform/ui/Appearance.h"
#include "settings/PlannedPlaceData.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace app_data_test {

namespace {

// The application over the real managers and files; relaunch() stands for a new process on the same home.
class AppDataTest : public ::testing::Test {
 protected:
  // The fixture's members are built before SetUp and destroyed after TearDown, so the shared
  // managers are dropped both times while this test's temporary home exists.
  void SetUp() override { forgetEverything(); }
  void TearDown() override { forgetEverything(); }

  // The delegate is not dropped here; the one from the last launch stays until relaunch replaces
  // it.
  static void forgetEverything() {
    SharedInstance<BackgroundTaskScheduler>::reset();
    SharedInstance<BackgroundTaskManager>::reset();
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
    SharedInstance<DefaultsStore>::reset();
    SharedInstance<Appearance>::reset();
    SharedInstance<FileSystemManager>::reset();
  }

  // Saves no objects: an edit is found after the relaunch only if the app wrote it before. A
  // failed ASSERT in here ends this helper, not the test that called it.
  void relaunch() {
    // Has to come before the reset, while the store that holds the values set by the test still
    // exists.
    DefaultsStore::shared()->synchronize();
    forgetEverything();
    delegate = std::make_unique<AppDelegate>(std::make_shared<AppServices>());
    ASSERT_TRUE(delegate->applicationDidFinishLaunching());
  }

  // EXPECT is used because ASSERT needs a function returning void, and the tests need the object
  // to make a local copy from it.
  static std::shared_ptr<ObjectServerData> storeServerObject(const QString& objectId, const QString& description) {
    const auto object = ObjectServerData::create(objectId);
    object->setTagValue(QStringLiteral("Description"), description);
    EXPECT_TRUE(object->saveToFile());
    return object;
  }
  // Saves the object explicitly, unlike edit. The id is returned because create() is given none,
  // and the tests need it to find the object after a relaunch.
  static QString storeLocalObject(const std::shared_ptr<ObjectLocalData>& object, const QString& comment) {
    object->setTagValue(QStringLiteral("Comment"), comment);
    EXPECT_TRUE(object->saveToFile());
    return object->objectId();
  }
  // Null if the local world has no such object or holds one of another type, so tests assert the
  // result before they read from it after a relaunch.
  static std::shared_ptr<ObjectLocalData> localObject(const QString& objectId) {
    return std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
  }
  // Changes the object in memory the way the app would and calls no save; writing the file is left
  // to the code under test.
  static void edit(const std::shared_ptr<ObjectLocalData>& object, const QString& comment) {
    object->performChanges(true, false, [&] { object->setTagValue(QStringLiteral("Comment"), comment); });
  }

  static QString directory(FileSystemManager::FileType type) {
    return FileSystemManager::shared()->directoryPath(type);
  }
  // Sorted by name, so an expected list has to be in that order too.
  static QStringList files(FileSystemManager::FileType type) {
    return QDir(directory(type)).entryList(QDir::Files, QDir::Name);
  }
  static void removeFiles(FileSystemManager::FileType type) {
    for (const QString& name : files(type)) ASSERT_TRUE(QFile::remove(QDir(directory(type)).filePath(name)));
  }

  // Declared before the delegate and therefore destroyed after it: the directory outlives the code
  // that uses it.
  TemporaryHome home;
  std::unique_ptr<AppDelegate> delegate;
};

}  // namespace

TEST_F(AppDataTest, LaunchOnAnEmptyHomeLeavesBothWorldsEmptyAndLinked) {
  relaunch();

  EXPECT_TRUE(WorldLocalData::shared()->snapshot().empty());
  bool anyServerObject = false;
  // The callback runs only if there is an object, so the flag staying false shows that the server
  // world is empty.
  WorldServerData::shared()->forEachObject(true, [&](const auto&, bool&) { anyServerObject = true; });
  EXPECT_FALSE(anyServerObject);
  EXPECT_TRUE(WorldServerData::shared()->groups()->data().empty());
  EXPECT_EQ(WorldLocalData::shared()->master(), WorldServerData::shared());
}

TEST_F(AppDataTest, LaunchReadsSettingsObjectsAndGroupsAndLinksEachLocalCopyToItsServerObject) {
  const auto townHall = storeServerObject(QStringLiteral("OBJ-S"), QStringLiteral("Town hall"));
  // A copy of a server object and, on the next line, a sketch that has none: the two cases the
  // linking has to tell apart.
  storeLocalObject(ObjectLocalData::createLocalCopy(townHall), QStringLiteral("mine"));
  const QString sketchId = storeLocalObject(ObjectLocalData::create(), QStringLiteral("sketch"));
  WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId(QStringLiteral("G-1")));
  WorldServerData::shared()->save();
  DefaultsStore::shared()->setValue(QStringLiteral("IsEditingEnabled"), false);

  relaunch();

  EXPECT_FALSE(SettingsManager::shared()->isEditingEnabled());
  // The copy and the sketch; the server object itself does not count among the local ones.
  EXPECT_EQ(WorldLocalData::shared()->snapshot().size(), 2u);
  const auto serverCopy = WorldServerData::shared()->findObject(QStringLiteral("OBJ-S"));
  ASSERT_TRUE(serverCopy);
  const auto copy = localObject(QStringLiteral("OBJ-S"));
  ASSERT_TRUE(copy);
  // Compared with the object found in the new server world, not with townHall, which belongs to
  // the time before the relaunch.
  EXPECT_EQ(copy->master(), serverCopy);
  // The helper wrote only the comment into the copy; the description stems from the server object
  // it was made from.
  EXPECT_EQ(copy->tagValue(QStringLiteral("Description")), QStringLiteral("Town hall"));
  EXPECT_EQ(copy->tagValue(QStringLiteral("Comment")), QStringLiteral("mine"));
  ASSERT_TRUE(localObject(sketchId));
  // No server object has the sketch's id, so it must stay without a master.
  EXPECT_FALSE(localObject(sketchId)->master());
  EXPECT_EQ(WorldLocalData::shared()->master(), WorldServerData::shared());
  EXPECT_TRUE((*WorldServerData::shared()->groups())[QStringLiteral("G-1")]);
}

TEST_F(AppDataTest, EnteringTheBackgroundWritesOnlyChangedObjectsPlusGroupCacheUsageAndSettings) {
  // Four objects are on disk before the launch: one to be edited, one left alone, one to be marked
  // for deletion and one from the server. Only the first and the third may be written again.
  const QString editedId = storeLocalObject(ObjectLocalData::create(), QStringLiteral("before"));
  storeLocalObject(ObjectLocalData::create(), QStringLiteral("untouched"));
  const QString markedId = storeLocalObject(ObjectLocalData::create(), QStringLiteral("marked"));
  storeServerObject(QStringLiteral("OBJ-S"), QStringLiteral("Town hall"));
  relaunch();
  edit(localObject(editedId), QStringLiteral("after"));
  // Marking comes first, so the edit that follows hits an object already due for deletion. Its
  // file is still expected.
  localObject(markedId)->setToBeDeleted(true);
  edit(localObject(markedId), QStringLiteral("changed while marked"));
  // What the save leaves absent, it did not write.
  for (const auto type : FileSystemManager::allFileTypes) removeFiles(type);
  // Taken before the call, so the earliest start of the refresh must lie at least 300 seconds
  // after it, however long the save takes.
  const QDateTime before = QDateTime::currentDateTimeUtc();

  delegate->applicationDidEnterBackground();

  QStringList changed{editedId + ".local.json", markedId + ".local.json"};
  // The ids are not known in advance, so neither is the order of their files; sorting matches the
  // sorted directory listing.
  changed.sort();
  EXPECT_EQ(files(FileSystemManager::FileType::objects), changed);
  EXPECT_EQ(files(FileSystemManager::FileType::temp), (QStringList{"ServerGroups.json", "UserExperience.json"}));
  // Only this file is required here; unlike the two directories above, this one may hold others.
  EXPECT_TRUE(files(FileSystemManager::FileType::settings).contains("UserData.json"));
  const auto pending = BackgroundTaskScheduler::shared()->pendingRequests();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending.front().identifier, BackgroundTaskManager::refreshTaskIdentifier());
  EXPECT_GE(pending.front().earliestBeginDate, before.addSecs(300));
}

TEST_F(AppDataTest, AnEditSurvivesQuittingWithoutEnteringTheBackground) {
  const auto townHall = storeServerObject(QStringLiteral("OBJ-S"), QStringLiteral("Town hall"));
  storeLocalObject(ObjectLocalData::createLocalCopy(townHall), QStringLiteral("mine"));
  const QString sketchId = storeLocalObject(ObjectLocalData::create(), QStringLiteral("sketch"));
  relaunch();
  edit(localObject(QStringLiteral("OBJ-S")), QStringLiteral("edited copy"));
  edit(localObject(sketchId), QStringLiteral("edited sketch"));

  // The background is never entered, and relaunch saves no objects, so both edits must be on disk
  // when this call returns.
  delegate->applicationWillTerminate();
  relaunch();

  ASSERT_TRUE(localObject(QStringLiteral("OBJ-S")));
  EXPECT_EQ(localObject(QStringLiteral("OBJ-S"))->tagValue(QStringLiteral("Comment")), QStringLiteral("edited copy"));
  ASSERT_TRUE(localObject(sketchId));
  EXPECT_EQ(localObject(sketchId)->tagValue(QStringLiteral("Comment")), QStringLiteral("edited sketch"));
}

TEST_F(AppDataTest, AnEditSurvivesASigtermOfTheRunningApplication) {
  const QString sketchId = storeLocalObject(ObjectLocalData::create(), QStringLiteral("sketch"));
  relaunch();
  AppLifecycle lifecycle;
  QObject::connect(&lifecycle, &AppLifecycle::willTerminate, [this] { delegate->applicationWillTerminate(); });
  // Has to run before the signal is sent: by default SIGTERM ends the process, and the whole test
  // run with it.
  lifecycle.start();
  edit(localObject(sketchId), QStringLiteral("edited sketch"));
  // A timer of zero fires only once the event loop runs, so the signal arrives inside exec() and
  // not before it.
  QTimer::singleShot(0, [] { ::kill(::getpid(), SIGTERM); });
  // Only a safety net for a broken hand-over: the signal must end the loop long before.
  QTimer safetyNet;
  safetyNet.setSingleShot(true);
  // The exit code 1 makes the check of exec() below fail, so a run ended by this timer cannot pass
  // for one ended by the signal.
  QObject::connect(&safetyNet, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  safetyNet.start(20000);

  ASSERT_EQ(QApplication::exec(), 0);
  relaunch();

  ASSERT_TRUE(localObject(sketchId));
  EXPECT_EQ(localObject(sketchId)->tagValue(QStringLiteral("Comment")), QStringLiteral("edited sketch"));
}

TEST_F(AppDataTest, PreferencesPlayingFilterUserAndPlannedPlacesSurviveARestart) {
  relaunch();
  // Each value set below is read back after the restart, across the manager's own switches, the
  // presets, the filter, the user and the places.
  const auto settings = SettingsManager::shared();
  settings->setVisuallyImpairedMode(true);
  settings->setEditingEnabled(false);
  settings->setCurrentLanguageId(QStringLiteral("de"));
  settings->recordingPresets()->setTagValue(QStringLiteral("Language"), QStringLiteral("fr"));
  settings->playingFilter()->setLanguageIds({QStringLiteral("de"), QStringLiteral("independent")});
  settings->userData()->setUserId(QStringLiteral("U-7"));
  settings->userData()->setNickname(QStringLiteral("Ada"));
  const auto place = PlannedPlaceData::create();
  place->setDescription(QStringLiteral("Old town"));
  place->setSearchText(QStringLiteral("fountain"));
  settings->plannedPlaces().push_back(place);

  delegate->applicationDidEnterBackground();
  relaunch();

  const auto restored = SettingsManager::shared();
  // Guards the checks below: with the same manager they would only read back what was set in
  // memory and say nothing about the files.
  ASSERT_NE(restored, settings);
  EXPECT_TRUE(restored->isVisuallyImpairedMode());
  EXPECT_FALSE(restored->isEditingEnabled());
  EXPECT_EQ(restored->currentLanguageId(), QStringLiteral("de"));
  EXPECT_EQ(restored->recordingPresets()->tagValue(QStringLiteral("Language")), QStringLiteral("fr"));
  // Compared as sets, so the order in which the languages were stored does not matter.
  EXPECT_EQ(restored->playingFilter()->languageIds(), (QSet<QString>{"de", "independent"}));
  EXPECT_EQ(restored->userData()->userId(), QStringLiteral("U-7"));
  EXPECT_EQ(restored->userData()->nickname(), QStringLiteral("Ada"));
  ASSERT_EQ(restored->plannedPlaces().size(), 1u);
  EXPECT_EQ(restored->plannedPlaces().front()->description(), QStringLiteral("Old town"));
  EXPECT_EQ(restored->plannedPlaces().front()->searchText(), QStringLiteral("fountain"));
}

}  // namespace app_data_test
