/*
 * Checks what becomes of a scanned code and of a camera picture that is turned into an object. A
 * code goes to handleScannedCode, which focuses a known object, fetches an unknown public id,
 * passes a command link on or asks about an unknown code; a preview manager that records the last
 * two shows which way was taken. The fixture stores its objects and link prefixes before it
 * refreshes the activators, since the lookups depend on them. The camera tests call
 * createObjectFromImage and look at the object, its sight activator, the stored files and the
 * trained model. Both entry points are also called from a second thread.
 */
#include "sensing/PhysicalObjectsFixture.h"
#include "sensing/recognition/ModelImageDetector.h"

#include "platform/app/DefaultsStore.h"

#include <QFile>

#include <atomic>
#include <thread>

namespace scanned_codes_test {

namespace {

// The tests append a public id to these prefixes; the sandbox one differs by a path segment and is
// accepted only in sandbox mode.
const QString publicLink = QStringLiteral("http://127.0.0.1/p/");
const QString sandboxPublicLink = QStringLiteral("http://127.0.0.1/sandbox/p/");

// The preview as the scanner sees it: it focuses as the real one does, and records the command links and
// unknown codes it is handed instead of acting on them.
class RecordingPreviewManager : public MainPreviewManager {
 public:
  static std::shared_ptr<RecordingPreviewManager> create() {
    // The constructor is private, so make_shared cannot reach it and the object is created with
    // new.
    return std::shared_ptr<RecordingPreviewManager>(new RecordingPreviewManager());
  }
  void handleCommandCode(const QString& line) override { lastCommandCode = line; }
  void requestObjectForCode(const QString& code) override { lastCodeRequest = code; }

  // Empty optionals tell "never handed anything" from an empty text. They keep the last value
  // until renewPreview installs a new preview.
  std::optional<QString> lastCommandCode;
  std::optional<QString> lastCodeRequest;

 private:
  RecordingPreviewManager() : MainPreviewManager(nullptr) {}
};

class ScannedCodesTest : public PhysicalObjectsFixture {
 protected:
  void SetUp() override {
    PhysicalObjectsFixture::SetUp();
    renewPreview();
    const auto defaults = DefaultsStore::shared();
    // The two https prefixes have no slash at the end and the two http ones have one, so matching
    // has to cope with both forms.
    defaults->setValue("links/adminLinkPrefix", "https://admin.example.org");
    defaults->setValue("links/sandboxAdminLinkPrefix", "https://sandbox.example.org");
    defaults->setValue("links/plainAdminLinkPrefix", "http://admin.example.org/");
    defaults->setValue("links/productSiteLinkPrefix", "http://guide.example.org/");
    // C1 can be opened anywhere, while C2 is tied to the spot SPOT-OUT, which no test here enters.
    addServerObject(
        "CODED", {{"PublicId", "PUB-1"}},
        {{"C1", {{"ActivatorType", "code"}, {"ForeignCode", "Café-42"}}},
         {"C2", {{"ActivatorType", "code"}, {"ForeignCode", "closed"}, {"ActivationObjectId", "SPOT-OUT"}}}});
    // The public id is known, but the object belongs to a user group that does not exist here, so
    // its link must neither open nor fetch it.
    addServerObject("FILTERED", {{"PublicId", "PUB-F"}, {"UserGroupId", "UNKNOWN-GROUP"}}, {});
    // Comes after the objects are added, so that their codes and public ids are in the manager's
    // lookups.
    manager->refreshActivators();
  }

  // Replaces the shared preview, which drops both the focus and the recorded codes. Loops call it
  // so that one case cannot pass on the result of the case before.
  static void renewPreview() { SharedInstance<MainPreviewManager>::replace(RecordingPreviewManager::create()); }
  static std::shared_ptr<RecordingPreviewManager> preview() {
    // The cast is not checked at run time; it holds because SetUp has put a recording preview in
    // place through renewPreview.
    return std::static_pointer_cast<RecordingPreviewManager>(MainPreviewManager::shared());
  }

  static std::optional<std::pair<QString, std::optional<QString>>> focused() {
    // Null means that nothing is focused. A focused object without an activator, as after a public
    // link, gives a pair whose second part is empty.
    const auto& info = preview()->focusedObjectInfo();
    if (!info) return std::nullopt;
    return std::make_pair(info->objectId, info->activatorId);
  }

  static bool hasActiveObjectPriority() {
    return DownloadsManager::shared()->priorityObjectsMap().count("ActiveObject") > 0;
  }
};

TEST_F(ScannedCodesTest, AForeignCodeFocusesItsObjectThroughItsActivator) {
  // The stored code has the accent. Both spellings have to find it, so accents do not count in the
  // comparison.
  for (const QString& code : {QStringLiteral("Café-42"), QStringLiteral("Cafe-42")}) {
    SCOPED_TRACE(code.toStdString());
    manager->handleScannedCode(code);
    EXPECT_EQ(focused(), std::make_pair(QString("CODED"), std::optional<QString>("C1")));
    const auto& info = *preview()->focusedObjectInfo();
    EXPECT_FALSE(info.isManualMode);
    EXPECT_FALSE(info.allowAutoPlay);
    EXPECT_TRUE(info.useForBack);
    EXPECT_TRUE(WorldLocalData::shared()->findObject("CODED"));
  }
}

TEST_F(ScannedCodesTest, LetterCaseOfAForeignCodeCounts) {
  // Accents may differ but letter case may not: "cafe-42" does not match "Café-42" and is treated
  // as unknown.
  manager->handleScannedCode("cafe-42");
  EXPECT_FALSE(focused());
  EXPECT_EQ(preview()->lastCodeRequest, "cafe-42");
}

// The code belongs to C2, whose spot has not been entered. It is known, so there is nothing to ask
// about, and it is not open, so there is nothing to focus.
TEST_F(ScannedCodesTest, AKnownCodeThatMustNotOpenNowIsDroppedSilently) {
  manager->handleScannedCode("closed");
  EXPECT_FALSE(focused());
  EXPECT_FALSE(preview()->lastCodeRequest);
}

TEST_F(ScannedCodesTest, AnUnknownCodeIsAskedAboutAsItWasRead) {
  manager->handleScannedCode("Zoë-7");
  // The accent is ignored for the comparison only; the request keeps it.
  EXPECT_EQ(preview()->lastCodeRequest, "Zoë-7");
}

TEST_F(ScannedCodesTest, PublicShortLinksOpenKnownObjectsAndFetchUnknownOnes) {
  struct Case {
    QString publicId;
    std::optional<QString> focusedObject;
    bool fetches;
  };
  // A known object is focused, a known one of an unknown group gives nothing, and an unknown id is
  // fetched. The fetched case has to stay last: renewPreview does not remove the download
  // priority, and it is read again after the loop.
  const std::vector<Case> cases{
      {"PUB-1", "CODED", false}, {"PUB-F", std::nullopt, false}, {"PUB-9", std::nullopt, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.publicId.toStdString());
    renewPreview();
    manager->handleScannedCode(publicLink + c.publicId);
    EXPECT_EQ(focused() ? std::optional(focused()->first) : std::nullopt, c.focusedObject);
    EXPECT_EQ(hasActiveObjectPriority(), c.fetches);
    EXPECT_FALSE(preview()->lastCodeRequest);
  }
  // at() throws if the last case left no priority behind.
  const auto priority = DownloadsManager::shared()->priorityObjectsMap().at("ActiveObject");
  EXPECT_EQ(priority->id, "PUB-9");
  EXPECT_EQ(priority->priority, 0);
  EXPECT_EQ(priority->mode, DownloadsManager::DownloadMode::publicCode);
}

TEST_F(ScannedCodesTest, AFetchedPublicObjectIsMappedAndFocusedWhenItArrives) {
  manager->handleScannedCode(publicLink + "PUB-9");
  EXPECT_FALSE(focused());

  // Plays the arrival by hand in the order it needs: the object is stored, its public id is mapped
  // to it, and then the check for finished priority objects moves the focus.
  addServerObject("NEW", {{"PublicId", "PUB-9"}}, {});
  manager->mapPublicId("PUB-9", "NEW");
  DownloadsManager::shared()->checkPriorityObjectsReady();
  // The activator is empty because a public link names an object and not one of its activators.
  EXPECT_EQ(focused(), std::make_pair(QString("NEW"), std::optional<QString>()));
  EXPECT_EQ(manager->objectIdForPublicId("PUB-9"), "NEW");
}

TEST_F(ScannedCodesTest, ASandboxLinkIsRefusedWhileSandboxModeIsOff) {
  manager->handleScannedCode(sandboxPublicLink + "PUB-1");
  EXPECT_FALSE(focused());
  EXPECT_FALSE(hasActiveObjectPriority());
  // The refusal is not silent: a request to switch to sandbox mode waits in the alert queue.
  EXPECT_TRUE(AlertQueue::sequenced().isPending(MainPreviewManager::requestSandboxAlertId));

  // With the mode on, the very same link opens the object, so the mode alone was in the way.
  SettingsManager::shared()->setSandboxModeEnabled(true);
  manager->handleScannedCode(sandboxPublicLink + "PUB-1");
  EXPECT_EQ(focused(), std::make_pair(QString("CODED"), std::optional<QString>()));
}

TEST_F(ScannedCodesTest, TheFirstCommandLineGoesAloneToTheCommandHandling) {
  struct Case {
    QString code;
    std::optional<QString> command;
  };
  // In the first case a greeting and an empty line come before two command links. Just the first
  // link is handed on, without the text before it and without the second link.
  const std::vector<Case> cases{
      {"Welcome!\n\nhttp://admin.example.org/play/?OBJ-1\nhttps://admin.example.org/join/x",
       "http://admin.example.org/play/?OBJ-1"},
      {"https://admin.example.org/activate/?OBJ-2", "https://admin.example.org/activate/?OBJ-2"},
      {"https://sandbox.example.org/login/x", "https://sandbox.example.org/login/x"},
      {"http://guide.example.org/play/OBJ-3", "http://guide.example.org/play/OBJ-3"},
      // Hosts that only begin like the admin host, and other ports or users, are no command links.
      {"https://admin.example.org.attacker.net/login/x", std::nullopt},
      {"https://admin.example.org:8443/login/x", std::nullopt},
      {"https://admin.example.org@attacker.net/login/x", std::nullopt},
      {"http://admin.example.orgx/play/1", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code.toStdString());
    renewPreview();
    manager->handleScannedCode(c.code);
    EXPECT_EQ(preview()->lastCommandCode, c.command);
    // Exactly one of the two ways is taken: a text without a command link is asked about as an
    // unknown code.
    EXPECT_EQ(preview()->lastCodeRequest.has_value(), !c.command.has_value());
  }
}

TEST_F(ScannedCodesTest, CodesFromTheCaptureQueueAreHandledOnTheMainThread) {
  // The call must return without waiting for the main thread, which is blocked in join() here.
  // Nothing is focused until the main queue is run.
  std::thread([this] { manager->handleScannedCode("Cafe-42"); }).join();
  EXPECT_FALSE(focused());
  drainMainQueue();
  EXPECT_EQ(focused(), std::make_pair(QString("CODED"), std::optional<QString>("C1")));
}

class ObjectFromCameraTest : public PhysicalObjectsFixture {};

TEST_F(ObjectFromCameraTest, TheCentreSquareOfTheFrameBecomesANewObjectWithASightActivator) {
  signIn();
  // A preset that has to show up as a tag of the new object.
  SettingsManager::shared()->recordingPresets()->setTagValue("ParentObjectId", "PARENT-1");
  // scaled() ignores the aspect ratio by default, so the frame is exactly 1080 by 1920 and its
  // centre square measures 1080 by 1080.
  const QImage frame = TestPictures::frame(5).scaled(1080, 1920);
  const LogCapture log;

  const auto object = manager->createObjectFromImage(frame, poseAtOrigin());
  ASSERT_TRUE(object);
  EXPECT_EQ(object->tagValue("CreatorId"), "U1");
  EXPECT_EQ(object->tagValue("UserGroupId"), "G1");
  EXPECT_EQ(object->tagValue("ParentObjectId"), "PARENT-1");
  EXPECT_EQ(WorldLocalData::shared()->findObject(object->objectId()), object);

  // Must hold before begin() is dereferenced on the next line.
  ASSERT_EQ(object->activatorIds().size(), 1u);
  const QString modelId = *object->activatorIds().begin();
  const auto activator = object->findActivator(modelId);
  EXPECT_EQ(activator->activatorType(), ActivatorData::ActivatorType::sight);
  EXPECT_EQ(activator->tagValue("CreatorId"), "U1");
  // No exclusive spot is set in this test, so the activator is not tied to one.
  EXPECT_FALSE(activator->tagValue("ActivationObjectId"));
  const auto acquisition = activator->acquisitionData();
  ASSERT_TRUE(acquisition);
  // Given in the coordinates of the square and not of the frame: the centre is 1080 / 2 = 540, and
  // the radius of 405 is three quarters of that half side.
  EXPECT_EQ(acquisition->focusCenter, QPointF(540, 540));
  EXPECT_FLOAT_EQ(acquisition->focusRadius, 405);
  ASSERT_TRUE(acquisition->deviceLocation);
  EXPECT_DOUBLE_EQ(acquisition->deviceLocation->latitude, originLatitude);

  EXPECT_EQ(QImage(*ActivatorData::sightImageURL(modelId)).size(), QSize(1080, 1080));
  EXPECT_TRUE(QFile::exists(*ActivatorData::modelFileURL(modelId)));
  // The model can be used for detection at once; the models are keyed by the UTF-8 bytes of the
  // id.
  EXPECT_TRUE(ModelImageDetector::pictureModels().count(modelId.toUtf8()));
  EXPECT_EQ(manager->sightIdToObjectIdMap().at(modelId), object->objectId());
  EXPECT_EQ(manager->lastFrameViewInfo()->location->latitude, originLatitude);
  // The new object counts as recognised with full quality straight away, before any later frame
  // shows it.
  const auto best = object->bestRecognition();
  ASSERT_TRUE(best);
  EXPECT_EQ(best->quality, 1.0);
  EXPECT_TRUE(log.contains("Trained model " + modelId));
}

TEST_F(ObjectFromCameraTest, TheCaptureQueueHandsTheObjectCreationToTheMainThread) {
  signIn();
  std::shared_ptr<ObjectLocalData> object;
  std::atomic<bool> done = false;
  std::thread capture([&] {
    object = manager->createObjectFromImage(TestPictures::picture(5), poseAtOrigin());
    done = true;
  });
  // The creation runs on the main thread while the capture thread waits for it, so the main thread
  // has to keep working here. Joining first would leave both threads waiting for each other.
  EXPECT_TRUE(waitUntil([&] { return done.load(); }));
  capture.join();
  ASSERT_TRUE(object);
  EXPECT_EQ(WorldLocalData::shared()->findObject(object->objectId()), object);
}

TEST_F(ObjectFromCameraTest, AnExclusiveSpotClaimsTheNewActivator) {
  signIn();
  MainPreviewManager::SelectedObjectInfo spot;
  spot.objectId = "SPOT-X";
  // Set before the picture is taken, because the spot is written into the activator when it is
  // created.
  MainPreviewManager::shared()->setExclusiveSpotInfo(spot);
  const auto object = manager->createObjectFromImage(TestPictures::picture(5), poseAtOrigin());
  ASSERT_TRUE(object);
  EXPECT_EQ(object->findActivator(*object->activatorIds().begin())->tagValue("ActivationObjectId"), "SPOT-X");
}

TEST_F(ObjectFromCameraTest, WithoutASignedInUserOrGroupNothingIsMadeAndNoModelStays) {
  // Compared as a count before and after, since the models are shared and may not start out empty.
  const auto modelsBefore = ModelImageDetector::pictureModels().size();
  EXPECT_FALSE(manager->createObjectFromImage(TestPictures::picture(5), poseAtOrigin()));

  // Now there is a user but still no group, which must be refused just the same.
  SettingsManager::shared()->userData()->setUserId(userId);
  EXPECT_FALSE(manager->createObjectFromImage(TestPictures::picture(5), poseAtOrigin()));

  // The refusals leave nothing behind: no model, no local object and no entry from sight to
  // object.
  EXPECT_EQ(ModelImageDetector::pictureModels().size(), modelsBefore);
  EXPECT_TRUE(WorldLocalData::shared()->snapshot().empty());
  EXPECT_TRUE(manager->sightIdToObjectIdMap().empty());
}

TEST_F(ObjectFromCameraTest, AnOwnObjectIsMadeOnlyForTheSignedInUser) {
  signIn();
  EXPECT_FALSE(manager->createOwnObject(ObjectData::ObjectClass::painting, "SOMEONE-ELSE"));
  const auto object = manager->createOwnObject(ObjectData::ObjectClass::painting, userId);
  ASSERT_TRUE(object);
  EXPECT_EQ(object->objectClass(), ObjectData::ObjectClass::painting);
  // One object in all, so the refused call for the other user stored none.
  EXPECT_EQ(WorldLocalData::shared()->snapshot().size(), 1u);
}

}  // namespace

}  // namespace scanned_codes_test
