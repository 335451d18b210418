/*
 * Follows a picture from the image to an activator with a recognition model, and through the cases
 * where none may come about. The first two tests go through the manager's addActivatorFromImage,
 * which needs the right to extend, the editing setting and an existing object. The last one adds
 * an activator to the object directly, then lets a device position start the model building in the
 * background and waits for its verdict.
 */
#include "model/ActivatorLocalData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "sensing/PhysicalObjectsFixture.h"
#include "sensing/recognition/ModelImageDetector.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QImage>

namespace picture_activator_test {

namespace {

QImage tourFrame(int number) {
  // The number is padded to four digits, so 22 loads "0022.jpg". QImage reports no error for a
  // file it cannot load; it is simply a null image.
  return QImage(sourcePath(QStringLiteral("demo/tour/frames/%1.jpg").arg(number, 4, 10, QLatin1Char('0'))));
}

// One of the user's own objects of the group "G1", in which the user may extend objects.
class PictureActivatorTest : public PhysicalObjectsFixture {
 protected:
  void SetUp() override {
    PhysicalObjectsFixture::SetUp();
    signIn();
    // Replaces the rights set by signIn, which hold "create" alone; extending an object needs
    // "extend" as well.
    SettingsManager::shared()->userData()->setGroupRights(
        {{groupId, UserData::RightData({QStringLiteral("create"), QStringLiteral("extend")})}});
    object = ObjectLocalData::create();
    // Creator and group are set before the object enters the world, so it is already the user's
    // own when others first see it.
    object->setTagValue(TaggableData::creatorIdKey, userId);
    object->setTagValue(ObjectData::userGroupIdTag, groupId);
    WorldLocalData::shared()->addObject(object);
  }

  std::shared_ptr<ObjectLocalData> object;
};

}  // namespace

TEST_F(PictureActivatorTest, APictureFromATourFrameBecomesAnActivatorThatTheNextFramesRecognise) {
  const auto activator = manager->addActivatorFromImage(object->objectId(), tourFrame(22), poseAtOrigin());
  ASSERT_TRUE(activator);
  const QString modelId = activator->activatorId();
  EXPECT_EQ(object->findActivator(modelId), activator);
  EXPECT_EQ(activator->activatorType(), ActivatorData::ActivatorType::sight);
  EXPECT_EQ(activator->tagValue(TaggableData::creatorIdKey), userId);
  EXPECT_TRUE(QFile::exists(*ActivatorData::sightImageURL(modelId)));
  EXPECT_TRUE(QFile::exists(*ActivatorData::modelFileURL(modelId)));
  EXPECT_EQ(manager->sightIdToObjectIdMap().at(modelId), object->objectId());
  // A few steps further on the walk, the same picture is found; far away it is not.
  EXPECT_EQ(ModelImageDetector::detectFrame(tourFrame(25)), modelId);
  // Compares with this one model instead of expecting no match, so the test does not depend on
  // whether the distant frame matches something else.
  EXPECT_NE(ModelImageDetector::detectFrame(tourFrame(62)), modelId);
}

TEST_F(PictureActivatorTest, WithoutTheRightTheSettingOrTheObjectNoActivatorAndNoModelStays) {
  const auto foreign = ObjectLocalData::create();
  foreign->setTagValue(ObjectData::userGroupIdTag, QStringLiteral("OTHER"));
  WorldLocalData::shared()->addObject(foreign);
  // The count before the attempts is the yardstick, so models that already exist do not disturb
  // the test.
  const auto models = ModelImageDetector::pictureModels().size();
  struct Case {
    const char* name;
    QString objectId;
    bool editing;
  };
  // The foreign object belongs to "OTHER", for which the user has no rights, while editing is on.
  // The second case takes the user's own object, so that the setting alone stands in the way.
  const std::vector<Case> cases{{"no right to extend", foreign->objectId(), true},
                                {"editing switched off", object->objectId(), false},
                                {"no such object", QStringLiteral("GONE"), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in each round, because the value from the case before would otherwise carry over.
    SettingsManager::shared()->setEditingEnabled(c.editing);
    EXPECT_FALSE(manager->addActivatorFromImage(c.objectId, tourFrame(22), poseAtOrigin()));
    EXPECT_EQ(ModelImageDetector::pictureModels().size(), models);
  }
  EXPECT_TRUE(object->activators().empty());
  EXPECT_TRUE(foreign->activators().empty());
}

// A picture of an even wall, made elsewhere, that reaches one of the user's own objects: once the recogniser has found
// nothing in it to look for, the object's check holds it back from publishing.
TEST_F(PictureActivatorTest, APictureWithTooFewFeaturesIsFlaggedByTheObjectsCheck) {
  // The wall has the size of a test picture, so the same focus centre and radius fit it. A single
  // grey offers no edges or corners to recognise.
  QImage wall(TestPictures::picture(1).size(), QImage::Format_RGB32);
  wall.fill(Qt::gray);
  // Built without the manager, so no model is attempted yet and the object's check cannot know the
  // picture is unusable.
  const auto activator =
      ActivatorLocalData::initSightActivator(QStringLiteral("WALL"), *poseAtOrigin()->acquisitionInfo(), wall,
                                             TestPictures::pictureCenter.x(), TestPictures::pictureCenter.y(),
                                             TestPictures::focusRadius);
  activator->setTagValue(TaggableData::creatorIdKey, userId);
  ASSERT_TRUE(QFile::exists(*ActivatorData::sightImageURL(activator->activatorId())));
  ASSERT_TRUE(object->addNewActivator(activator));
  // Runs the check afresh on each call, so the same lambda serves before the attempt, while
  // waiting and in the failure message.
  const auto issues = [&] {
    QStringList messages;
    object->checkConsistency(ChangeScope::all, [&](const auto& issue) { messages.append(issue.message); });
    return messages.join('\n');
  };
  EXPECT_FALSE(issues().contains(QStringLiteral("too little"))) << "not known before the recogniser tried";

  // Has to exist before the device moves, or the builder's line could be written before anyone
  // captures it.
  const LogCapture log;
  // The device now stands where the picture was taken, which makes the manager try to build the
  // missing model.
  moveDevice(0, 5);
  ASSERT_TRUE(waitUntil([&] { return log.contains(QStringLiteral("Regenerate model WALL returned false")); }));
  // The verdict reaches the main thread after the builder's log line.
  EXPECT_TRUE(waitUntil([&] { return issues().contains(QStringLiteral("too little")); })) << issues().toStdString();
  EXPECT_EQ(object->checkConsistency(ChangeScope::all, {}), ConsistencyState::error);
  // An activator without a usable model must not be offered to visual recognition, even with the
  // device right beside it.
  EXPECT_FALSE(manager->visualRecoActivatorIds().contains(activator->activatorId()));
}

}  // namespace picture_activator_test
