/*
 * Checks when priority objects registered with the shared DownloadsManager are reported as ready.
 * The fixture puts one object of group G1 into the local world but leaves the group unknown, so
 * each test chooses when to make it known. A test registers ids under keys with a recording
 * handler, changes what the worlds know, calls checkPriorityObjectsReady and compares the ids the
 * handler was given.
 */
#include "server/DownloadsManager.h"

#include "model/ObjectLocalData.h"
#include "model/UserGroupServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "sensing/CameraManager.h"
#include "sensing/PhysicalObjectsManager.h"

#include <gtest/gtest.h>

namespace downloads_manager_test {

namespace {

using DownloadMode = DownloadsManager::DownloadMode;

// The local object "OBJ" in the group "G1", which the server world may or may not know yet.
class DownloadsManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedInstance<CameraManager>::replace(CameraManager::create(nullptr));
    object = ObjectLocalData::create();
    // The tag has to name the same group that learnGroup inserts, or the object would go on
    // waiting after that call.
    object->setTagValue(ObjectData::userGroupIdTag, "G1");
    WorldLocalData::shared()->addObject(object);
  }

  static void learnGroup() { WorldServerData::shared()->groups()->insert(UserGroupServerData::initWithGroupId("G1")); }

  // The handler captures the fixture, so it must not run once the test is over.
  DownloadsManager::ReadyHandler recorder() {
    return [this](const QString& objectId) { readyIds.append(objectId); };
  }

  std::shared_ptr<ObjectLocalData> object;
  QStringList readyIds;
};

TEST_F(DownloadsManagerTest, AKnownObjectOfAKnownGroupIsReadyAtOnceAndOnlyOnce) {
  learnGroup();
  const auto downloads = DownloadsManager::shared();
  downloads->setPriorityObject("KEY", object->objectId(), DownloadMode::objectRecursive, recorder(), 3);
  // If the registration and this check both reported the object, the list below would hold its id
  // twice.
  downloads->checkPriorityObjectsReady();

  EXPECT_EQ(readyIds, QStringList{object->objectId()});
  const auto info = downloads->priorityObjectsMap().at("KEY");
  EXPECT_EQ(info->priority, 3);
  EXPECT_EQ(info->mode, DownloadMode::objectRecursive);
  EXPECT_EQ(downloads->objectListUpdateCount(), 1);
}

TEST_F(DownloadsManagerTest, AnObjectWaitsUntilItAndItsGroupAreKnown) {
  const auto downloads = DownloadsManager::shared();
  downloads->setPriorityObject("A", object->objectId(), DownloadMode::objectNormal, recorder(), 0);
  // No world holds this id, so B keeps waiting while A is reported as soon as G1 is known.
  downloads->setPriorityObject("B", "NOT-YET", DownloadMode::objectNormal, recorder(), 0);
  EXPECT_TRUE(readyIds.isEmpty());

  learnGroup();
  downloads->checkPriorityObjectsReady();
  EXPECT_EQ(readyIds, QStringList{object->objectId()});
}

TEST_F(DownloadsManagerTest, APublicIdIsResolvedThroughTheRecognitionsMap) {
  learnGroup();
  const auto downloads = DownloadsManager::shared();
  downloads->setPriorityObject("ActiveObject", "PUB-1", DownloadMode::publicCode, recorder(), 0);
  EXPECT_TRUE(readyIds.isEmpty());

  PhysicalObjectsManager::shared()->mapPublicId("PUB-1", object->objectId());
  downloads->checkPriorityObjectsReady();
  EXPECT_EQ(readyIds, QStringList{object->objectId()});
}

TEST_F(DownloadsManagerTest, ANewEntryUnderAKeyReplacesTheOldOne) {
  const auto downloads = DownloadsManager::shared();
  downloads->setPriorityObject("KEY", "FIRST", DownloadMode::objectNormal, recorder(), 0);
  downloads->setPriorityObject("KEY", object->objectId(), DownloadMode::objectNormal, recorder(), 0);
  // The group is learned only after both registrations, so neither entry could be reported before
  // the second took the key.
  learnGroup();
  downloads->checkPriorityObjectsReady();
  EXPECT_EQ(downloads->priorityObjectsMap().size(), 1u);
  EXPECT_EQ(readyIds, QStringList{object->objectId()});
}

}  // namespace

}  // namespace downloads_manager_test
