/*
 * Covers what the own-objects screen does with objects: editing, opening, cloning and making local
 * copies of the user's server objects. Editing and cloning end in a segue to the editor, which the
 * recording screen notes, while opening closes the screen and hands the focus to the home screen
 * or the camera. The object concerned is kept in objectData, which the tests read after each
 * operation. Copying is static and depends on the shared settings, the rights and the signed-in
 * user, so those tests set them before each call.
 */
#include "model/ActivatorLocalData.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "playback/MainPreviewManager.h"
#include "server/DownloadsManager.h"
#include "settings/SettingsManager.h"
#include "ui/camera/CameraSelectionModel.h"
#include "support/TestSupport.h"
#include "ui/ownobjects/ObjectsListModel.h"
#include "ui/ownobjects/OwnObjectsElements.h"
#include "ui/ownobjects/OwnObjectsWorld.h"

#include <gtest/gtest.h>

namespace own_objects_elements_test {

using namespace OwnObjectsWorld;

namespace {

// The own-objects screen as far as these operations use it: it records the transitions it prepares.
class RecordingScreen : public ViewController {
 public:
  // The segue leads to a plain view controller, so it can be performed without building the real
  // editor.
  RecordingScreen() {
    registerSegue(OwnObjectsElements::editorSegue, Segue::Kind::push, [] { return std::make_shared<ViewController>(); });
  }
  QStringList segues;

 protected:
  void prepare(const Segue& segue) override { segues.append(segue.identifier); }
};

// A camera screen at the root of the navigation, as far as opening an object asks of it.
class CameraRoot : public ViewController, public CameraSelectionModel {
  // Being a view controller and a selection model at once, this class can stand at the root of the
  // navigation and also receive the focused object.
  bool isHeadsetConnected() const override { return false; }
};

class OwnObjectsElementsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    signIn();
    elements.screen = screen;
    // Counts the reloads, which shows that the list is refreshed after a clone is made.
    elements.reloadScreen = [this] { ++reloads; };
  }
  // Null when the local world does not hold the id or holds something other than a local object
  // under it.
  static std::shared_ptr<ObjectLocalData> localObject(const QString& objectId) {
    return std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
  }

  std::shared_ptr<RecordingScreen> screen = std::make_shared<RecordingScreen>();
  OwnObjectsElements elements;
  int reloads = 0;
};

}  // namespace

TEST_F(OwnObjectsElementsTest, EditingOpensTheFirstObjectAndFetchesAllOfItFirst) {
  const auto first = newObject("First", 1);
  const auto second = newObject("Second", 2);
  // The second element could be edited, but the first one decides: the world is no object, so
  // nothing opens.
  elements.editElements({WorldLocalData::shared(), first});
  EXPECT_TRUE(screen->segues.isEmpty()) << "a first element that is no own object opens nothing";

  elements.editElements({first, second});
  EXPECT_EQ(screen->segues, QStringList{"ToObjectEditorSegue"});
  // Of several elements the first is edited and the others are left alone.
  EXPECT_EQ(elements.objectData(), first);
  const auto& priorities = DownloadsManager::shared()->priorityObjectsMap();
  // The download is entered under a fixed name and not under the object's id, which stands inside
  // the entry.
  ASSERT_TRUE(priorities.count("EditedObject"));
  EXPECT_EQ(priorities.at("EditedObject")->id, first->objectId());
  EXPECT_EQ(priorities.at("EditedObject")->mode, DownloadsManager::DownloadMode::objectAllData);
  EXPECT_EQ(priorities.at("EditedObject")->priority, 0.0);
}

TEST_F(OwnObjectsElementsTest, OpeningClosesTheScreenAndFocusesTheObjectOnTheHomeScreen) {
  const auto object = publishedCopy("SRV-OPEN", "Gate", 1);
  elements.openElements({object});
  EXPECT_EQ(elements.objectData(), object) << "without a home screen only the object is kept";
  EXPECT_FALSE(MainPreviewManager::shared()->focusedObjectInfo());

  const auto home = std::make_shared<ViewController>();
  const auto navigation = NavigationController::create(home);
  // The own-objects screen lies on top of home, so a stack of one afterwards means that it was
  // popped.
  navigation->pushViewController(screen, false);
  elements.selectObjectDelegate = home;
  elements.openElements({object});
  EXPECT_EQ(navigation->viewControllers().size(), 1u) << "the own-objects screen is closed";
  const auto focused = MainPreviewManager::shared()->focusedObjectInfo();
  ASSERT_TRUE(focused);
  EXPECT_EQ(focused->objectId, object->objectId());
  EXPECT_TRUE(focused->isManualMode);
  EXPECT_FALSE(focused->allowAutoPlay);
  EXPECT_TRUE(focused->useForBack);
  // No activator is named: the object was chosen from a list and not found through a code, beacon
  // or place.
  EXPECT_FALSE(focused->activatorId);
}

TEST_F(OwnObjectsElementsTest, OpeningOverTheCameraFocusesTheObjectThereAndReturnsToIt) {
  const auto object = publishedCopy("SRV-CAM", "Lantern", 1);
  const auto camera = std::make_shared<CameraRoot>();
  const auto navigation = NavigationController::create(camera);
  // With another screen in between the stack is three deep. A single step back would leave two, so
  // a size of 1 proves the return to the root.
  navigation->pushViewController(std::make_shared<ViewController>(), false);
  navigation->pushViewController(screen, false);
  elements.selectObjectDelegate = camera;
  elements.openElements({object});
  EXPECT_EQ(navigation->viewControllers().size(), 1u) << "back at the camera screen";
  ASSERT_TRUE(camera->focusedObjectInfo());
  EXPECT_EQ(camera->focusedObjectInfo()->objectId, object->objectId());
  EXPECT_TRUE(camera->focusedObjectInfo()->isManualMode);
  EXPECT_FALSE(MainPreviewManager::shared()->focusedObjectInfo()) << "the home screen's focus is not used";
}

TEST_F(OwnObjectsElementsTest, AClonePointsNowhereIntoItsSourceAndOpensInTheEditor) {
  // The source gets both kinds of reference: the parent lies outside it and must be kept, while
  // the activator and the avatar entry belong to it and need ids of their own in the clone.
  const auto parent = publishedCopy("PARENT-1", "Mill yard", 2);
  const auto source = newObject("Old mill", 1);
  source->setTagValue("Description_de", "Alte Mühle");
  source->setTagValue(ObjectData::parentObjectIdTag, parent->objectId());
  ASSERT_TRUE(source->addNewActivator(ActivatorLocalData::initCodeActivator("MILL-CODE")));
  const auto entry = MediaEntryLocalData::initNew(MediaEntryData::MediaType::avatar, std::nullopt, std::nullopt);
  source->mediaContainer()->addMediaEntry(entry);
  // The tag names an entry inside the source's own media container. Copied unchanged, it would
  // point to an entry the clone does not have.
  source->setTagValue(ObjectData::avatarMediaIdTag, entry->mediaId());

  elements.cloneElements({source});
  ASSERT_EQ(screen->segues, QStringList{"ToObjectEditorSegue"});
  const auto clone = elements.objectData();
  // After cloning, objectData holds the clone and no longer the source.
  ASSERT_TRUE(clone && clone != source);
  EXPECT_EQ(localObject(clone->objectId()), clone) << "the clone is in the local world";
  EXPECT_EQ(reloads, 1);
  // The prefix goes to the main description; the German one below is copied as it is.
  EXPECT_EQ(clone->tagValue("Description"), QStringLiteral("Copy of Old mill"));
  EXPECT_EQ(clone->tagValue("Description_de"), QStringLiteral("Alte Mühle")) << "other languages stay";
  EXPECT_EQ(clone->tagValue("ObjectClass"), QStringLiteral("painting"));
  EXPECT_EQ(clone->tagValue("CreatorId"), userId);
  EXPECT_EQ(clone->tagValue("UserGroupId"), SettingsManager::shared()->defaultGroupIdForNewObjects());
  EXPECT_EQ(clone->tagValue(ObjectData::parentObjectIdTag), parent->objectId()) << "other references stay";
  ASSERT_EQ(clone->activators().size(), 1u);
  EXPECT_FALSE(source->activators().count(clone->activators().begin()->first)) << "the activator has a new id";
  const auto avatar = clone->tagValue(ObjectData::avatarMediaIdTag);
  ASSERT_TRUE(avatar);
  EXPECT_NE(*avatar, entry->mediaId());
  // A new id alone would not be enough: it also has to be the id of an entry in the clone's
  // container.
  EXPECT_TRUE(clone->mediaContainer()->mediaEntryTable().count(*avatar)) << "the avatar is the clone's own entry";
  EXPECT_EQ(source->tagValue("Description"), QStringLiteral("Old mill")) << "the source is unchanged";
}

TEST_F(OwnObjectsElementsTest, ACloneOfAServerObjectTakesItsTagsButNotItsServerOnlyParts) {
  serverObject("SRV-RICH", {{"ObjectClass", "sculpture"}, {"Description", "Bronze horse"}, {"UserGroupId", "full"}});
  // The copy is created without changes of its own, so the class and description the clone gets
  // come from the server object.
  const auto copy = WorldLocalData::shared()->findOrCreateLocalObject("SRV-RICH");
  // Called directly, without a screen: the user and the group are arguments here, where
  // cloneElements takes them from the settings.
  const auto clone = OwnObjectsElements::cloneObject({copy}, userId, "full");
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->tagValue("ObjectClass"), QStringLiteral("sculpture"));
  EXPECT_EQ(clone->tagValue("Description"), QStringLiteral("Copy of Bronze horse"));
  EXPECT_TRUE(clone->activators().empty());
  EXPECT_TRUE(clone->mediaContainer()->mediaEntryTable().empty());
  EXPECT_FALSE(clone->master()) << "a clone is new: publishing sends it as a new object";
}

TEST_F(OwnObjectsElementsTest, CloningNeedsASignedInUserAndAGroupToCreateIn) {
  const auto source = newObject("Lonely", 1);
  // Counting the objects also catches a clone that is put into the world but never reaches the
  // editor.
  const auto countObjects = [] {
    int count = 0;
    WorldLocalData::shared()->forEachObject(true, [&](const auto&, bool&) { ++count; });
    return count;
  };
  const int before = countObjects();
  SettingsManager::shared()->userData()->setGroupRights({{"readOnly", UserData::RightData::initFromIdList("read")}});
  elements.cloneElements({source});
  EXPECT_EQ(countObjects(), before) << "no group to create in";
  // Brings the group rights back, so that in the second half the missing user is the sole reason
  // for the refusal.
  signIn();
  SettingsManager::shared()->userData()->setUserId(std::nullopt);
  elements.cloneElements({source});
  EXPECT_EQ(countObjects(), before);
  EXPECT_TRUE(screen->segues.isEmpty());
}

TEST_F(OwnObjectsElementsTest, OwnServerObjectsGetListedCopiesOnlyWhereTheUserHasThem) {
  struct Case {
    const char* name;
    QJsonObject tags;
    bool developerSetting;
    const char* generalRights;
    bool copied;
  };
  // The cases come in pairs that differ in one condition. The object of another user in "full" is
  // not copied by itself, but is once the user cooperates everywhere; the developer setting counts
  // only together with the developer right.
  const std::vector<Case> cases{
      {"created by the user", {{"CreatorId", userId}, {"UserGroupId", "readOnly"}}, false, "", true},
      {"a group where the user cooperates", {{"CreatorId", "OTHER"}, {"UserGroupId", "coop"}}, false, "", true},
      {"another's object in a plain group", {{"CreatorId", "OTHER"}, {"UserGroupId", "full"}}, false, "", false},
      {"cooperating everywhere", {{"CreatorId", "OTHER"}, {"UserGroupId", "full"}}, false, "cooperative", true},
      {"cooperating everywhere, a group not the user's", {{"CreatorId", "OTHER"}, {"UserGroupId", "ELSEWHERE"}},
       false, "cooperative", false},
      {"developer setting without the right", {{"CreatorId", "OTHER"}, {"UserGroupId", "full"}}, true, "", false},
      {"developer setting with the right", {{"CreatorId", "OTHER"}, {"UserGroupId", "full"}}, true, "developer", true},
  };
  SettingsManager::shared()->setShowMyObjectsEnabled(true);
  int number = 0;
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // A fresh id for each case, so a copy from an earlier case cannot be taken for this one's.
    const QString objectId = QStringLiteral("SRV-OWN-%1").arg(++number);
    QJsonObject tags = testCase.tags;
    tags.insert("Description", testCase.name);
    serverObject(objectId, tags);
    // Setting and rights are written on every pass, also when they are off or empty, so nothing
    // carries over from the case before.
    SettingsManager::shared()->setDeveloperMode(testCase.developerSetting);
    SettingsManager::shared()->userData()->setGeneralRights(UserData::RightData::initFromIdList(testCase.generalRights));
    OwnObjectsElements::copyOwnServerObjects();
    const auto copy = localObject(objectId);
    EXPECT_EQ(copy != nullptr, testCase.copied);
    if (copy) {
      EXPECT_TRUE(copy->lastAccessTime()) << "a copy made here is listed";
      EXPECT_FALSE(copy->isSyncWithFile());
      // An access time alone does not prove a row; this asks the list's own ordering, with the
      // screen's filter, for the id.
      EXPECT_TRUE(ObjectsListModel::orderedObjectIds(screenFilter().get()).contains(objectId));
    }
    WorldLocalData::shared()->removeObject(objectId);
  }
}

TEST_F(OwnObjectsElementsTest, CopyingKeepsExistingCopiesCountsThemOpenedAndNeedsTheSettingAndAUser) {
  serverObject("SRV-MINE", {{"CreatorId", userId}, {"Description", "Mine"}});
  // The object is the user's own, so the setting not yet switched on is what prevents the copy.
  OwnObjectsElements::copyOwnServerObjects();
  EXPECT_FALSE(localObject("SRV-MINE")) << "the setting is off";

  SettingsManager::shared()->setShowMyObjectsEnabled(true);
  SettingsManager::shared()->userData()->setUserId(std::nullopt);
  OwnObjectsElements::copyOwnServerObjects();
  EXPECT_FALSE(localObject("SRV-MINE")) << "nobody is signed in";

  signIn();
  const auto existing = WorldLocalData::shared()->findOrCreateLocalObject("SRV-MINE");
  existing->setTagValue("Description", "Edited here");
  // Puts the copy into the state of one that came from elsewhere: never opened and in step with
  // its file.
  existing->setLastAccessTime(std::nullopt);
  existing->setSyncWithFile(true);
  OwnObjectsElements::copyOwnServerObjects();
  // The same instance, so anything already holding the copy keeps seeing the current one.
  EXPECT_EQ(localObject("SRV-MINE"), existing);
  EXPECT_EQ(existing->tagValue("Description"), QStringLiteral("Edited here"));
  ASSERT_TRUE(existing->lastAccessTime()) << "a copy made elsewhere and never opened counts as opened";
  EXPECT_FALSE(existing->isSyncWithFile()) << "and keeps that";

  // Two days back, so that an access time overwritten with the present would show in the
  // comparison below.
  const QDateTime opened = QDateTime::currentDateTimeUtc().addDays(-2);
  existing->setLastAccessTime(opened);
  OwnObjectsElements::copyOwnServerObjects();
  EXPECT_EQ(existing->lastAccessTime(), opened) << "a copy opened before keeps its place in the list";
}

}  // namespace own_objects_elements_test
