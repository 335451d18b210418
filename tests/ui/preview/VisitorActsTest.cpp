#include "core/CodingContext.h"
#include "core/SequencedAlert.h"
#include "platform/app/DefaultsStore.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "server/FakeDataRequest.h"
#include "server/ServerCommunicationManager.h"
#include "support/TestSupport.h"
#include "ui/camera/CameraViewController.h"
#include "ui/camera/NewCameraViewController.h"
#include "ui/camera/ScriptedCameraFixture.h"
#include "ui/objects/ObjectChildrenCell.h"
#include "ui/objects/ObjectsNearByViewController.h"
#include "ui/preview/ChainAudio.h"
#include "ui/preview/HomeRow.h"
#include "ui/preview/ObjectPlayerCell.h"
#include "ui/preview/OfflineManagers.h"
#include "ui/preview/ParentObjectCell.h"
#include "ui/preview/PreviewDataSource.h"
#include "ui/preview/PreviewMainHeader.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewViewController.h"
#include "ui/preview/RelatedObjectCell.h"

#include <QPainter>
#include <QToolButton>

#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

namespace visitor_acts_test {

namespace {

using SectionType = PreviewDataModel::SectionType;

const QString admin = QStringLiteral("https://admin.example.org");
// The group that the objects the server sends only when they are chosen belong to.
const QString waitingGroupId = QStringLiteral("GN");
// What waits after failed downloads: the spoken texts of "T", neither of them on the device, and that group.
const QStringList waitingIds{QStringLiteral("T-LIFE"), QStringLiteral("T-MORE"), waitingGroupId};
// The printed codes of the test fixtures: the code of "T", and a public link
// ("https://example.org/guide/OBJ-TEST-0002") to an object the server holds under that public id.
const QString printedCodeFile = QStringLiteral("qr-object-id.png");
const QString printedCode = QStringLiteral("OBJ-TEST-0001");
const QString printedLinkFile = QStringLiteral("qr-https-link.png");
const QString printedPublicId = QStringLiteral("OBJ-TEST-0002");
// The objects the server holds and the device does not: they come when asked for, in the waiting group.
const QStringList sentWhenAskedIds{QStringLiteral("NEW-LINK"), QStringLiteral("NEW-CODE"),
                                   QStringLiteral("NEW-PUBLIC")};

// The home with the sensing chain behind it: the camera's frames, the sensors and beacons, the scanned codes; the scan
// screen and the camera screen stand in a window of their own. "T", the object the visitor's acts lead to, is the child
// of "HALL", the parent of "SKETCH" and the author of "PAINTING"; it speaks "LIFE", followed by "MORE", and is found by
// its picture, its beacon, its codes (one of them printed) and its public link. "OTHER" lies in the waiting group,
// which failed on its way.
class VisitorActsTest : public ScriptedCameraFixture {
 protected:
  void SetUp() override {
    ScriptedCameraFixture::SetUp();
    OfflineManagers::install(server, audio);
    DefaultsStore::shared()->setValue("links/adminLinkPrefix", admin);
    ASSERT_NO_FATAL_FAILURE(buildWorld());
    ASSERT_NO_FATAL_FAILURE(frames = startSampledChain(uprightAtOrigin()));
    ASSERT_TRUE(waitUntil([&] { return manager->visualRecoActivatorIds().contains("S1"); }));
    ServerCommunicationManager::shared()->persistentData().rootObjectId = "T";
    homeWindow.setRootViewController(home);
    homeWindow.resize(360, 640);
    homeWindow.show();
    drainMainQueue();
  }

  void TearDown() override {
    homeWindow.close();
    ScriptedCameraFixture::TearDown();
    SharedInstance<AudioDataManager>::reset();
  }

  static void publish(const QJsonObject& json) {
    auto object = ObjectServerData::create();
    object->decode(json, CodingContext::serverMessage());
    WorldServerData::shared()->addObject(object);
  }

  // The server answers a public id with the object of that id, so each of these carries its id as its public id.
  static void publishInWaitingGroup(const QString& objectId) {
    publish(PreviewObjects::objectJson(
        objectId, {{"Description", objectId}, {"UserGroupId", waitingGroupId}, {"PublicId", objectId}}, {}, {}));
  }

  static void buildWorld() {
    auto target = PreviewObjects::objectJson(
        "T", {{"Description", "Rembrandt"}, {"ParentObjectId", "HALL"}, {"PublicId", "PUB-T"}},
        {{"LIFE", {{"MediaType", "speak"}, {"Language", "en"}}, "T-LIFE"},
         {"MORE", {{"MediaType", "speak"}, {"Language", "en"}, {"ParentSoundtrack", "LIFE"}}, "T-MORE"}},
        {{"S1", {{"ActivatorType", "sight"}}},
         {"B1", {{"ActivatorType", "location"}, {"BeaconId", "100"}}},
         {"C1", {{"ActivatorType", "code"}, {"ForeignCode", "T-CODE"}}},
         {"C2", {{"ActivatorType", "code"}, {"ForeignCode", printedCode}}}});
    auto activators = target["activators"].toObject();
    auto sight = activators["S1"].toObject();
    sight["acquisitionData"] = acquisitionAtOrigin();
    activators["S1"] = sight;
    target["activators"] = activators;
    publish(target);
    ASSERT_TRUE(TestPictures::picture(3).save(*ActivatorData::sightImageURL("S1")));
    publish(PreviewObjects::objectJson("HALL", {{"Description", "Night watch room"}}, {}, {}));
    publish(PreviewObjects::objectJson("SKETCH", {{"Description", "Sketch"}, {"ParentObjectId", "T"}}, {}, {}));
    publish(PreviewObjects::objectJson(
        "PAINTING", {{"Description", "The night watch"}},
        {{"BY", {{"MediaType", "relatedObj"}, {"RelatedObjectId", "T"}, {"RelationType", "author"}}}}, {}));
    publishInWaitingGroup("OTHER");
  }

  // A scheduler on an approved link whose clock stands still, so that a failed request waits until a visitor's act
  // cuts its wait short. It wants "T" and "OTHER" all along: a request that comes again comes because its wait was cut.
  // Each of the waiting entries has been asked for once and has failed; what was asked before is forgotten.
  void makeEverythingWait() {
    server->calls.clear();
    downloads = DownloadsManager::create(
        server, [] { return true; }, false, [] { return std::chrono::steady_clock::time_point(); });
    SharedInstance<DownloadsManager>::replace(downloads);
    for (const QString objectId : {"T", "OTHER"})
      downloads->setPriorityObject(objectId, objectId, DownloadsManager::DownloadMode::objectAllData, nullptr, 1);
    runScheduler();
    ASSERT_EQ(askedAgain(), (QStringList{waitingGroupId, "T-LIFE", "T-MORE"}));
    server->calls.clear();
  }

  // One run of the scheduler: the objects that the server holds and the device does not come, every other request
  // fails.
  void runScheduler() {
    drainMainQueue();
    downloads->tick();
    for (std::size_t index = 0; index < server->calls.size(); ++index) {
      const auto complete = std::exchange(server->calls[index].complete, nullptr);
      if (!complete) continue;
      const QString id = server->calls[index].id;
      const bool comes = server->calls[index].event == "objectData" && sentWhenAskedIds.contains(id);
      if (comes) publishInWaitingGroup(id);
      complete(comes ? DataRequestStatus::success : DataRequestStatus::failed);
    }
    drainMainQueue();
  }

  // The waiting entries asked for since the waits began, in order of their ids.
  QStringList askedAgain() const {
    QStringList asked;
    for (const QString& id : server->ids())
      if (waitingIds.contains(id)) asked.append(id);
    asked.sort();
    return asked;
  }

  // The home shows the object as after a sensed focus.
  void show(const QString& objectId) {
    MainPreviewManager::shared()->focus({objectId, std::nullopt, false, false, true, QDateTime::currentDateTimeUtc()});
    drainMainQueue();
    ASSERT_TRUE(shows(objectId));
  }

  bool shows(const QString& objectId) const { return home->objectData() && home->objectData()->objectId() == objectId; }

  bool isNear(const QString& objectId) const {
    const auto& tiles = home->slideUpView()->tiles();
    return std::any_of(tiles.begin(), tiles.end(), [&](const auto& tile) { return tile.objectId == objectId; });
  }

  // The printed code of the fixture file comes into the aim; without one, the code in the aim fades out of it with the
  // manager's clock.
  void aimAt(const QString& codeFile) {
    QImage frame = TestPictures::frame(11).convertToFormat(QImage::Format_RGB32);
    if (codeFile.isEmpty()) {
      clockTime = clockTime.addSecs(3);
    } else {
      QImage code(fixturePath(QStringLiteral("codes/")) + codeFile);
      code = code.scaled(code.size() * 2);
      QPainter(&frame).drawImage(QPoint(360, 640) - QPoint(code.width() / 2, code.height() / 2), code);
    }
    frames->push(frame);
    drainMainQueue();
  }

  std::shared_ptr<NewCameraViewController> openedScanScreen() const {
    return std::dynamic_pointer_cast<NewCameraViewController>(home->presentedViewController());
  }

  // The scheduler looks the public id up for a scan.
  bool isLookedUp(const QString& publicId) const {
    const auto& wanted = downloads->priorityObjectsMap();
    const auto entry = wanted.find(PhysicalObjectsManager::activeObjectKey);
    return entry != wanted.end() && entry->second->id == publicId;
  }

  static bool isFocused(const QString& objectId) {
    const auto& focused = MainPreviewManager::shared()->focusedObjectInfo();
    return focused && focused->objectId == objectId;
  }

  const std::shared_ptr<FakeDataRequest> server = std::make_shared<FakeDataRequest>();
  std::shared_ptr<DownloadsManager> downloads;
  const std::shared_ptr<ChainAudio> audio = std::make_shared<ChainAudio>();
  std::shared_ptr<ScriptedFrameSource> frames;
  Window homeWindow;
  const std::shared_ptr<PreviewViewController> home = PreviewViewController::create();
  std::shared_ptr<NewCameraViewController> scanScreen;
  std::shared_ptr<CameraViewController> cameraScreen;
};

}  // namespace

// Every deliberate act of the visitor asks at once for what it needs of the object it leads to (the object, its group,
// the file to play) where that waits after failed downloads, once however often the act is repeated within the wait;
// an object not on the device yet has its group asked for as soon as it arrives. What the sensors report as they go
// (the camera's aim, a beacon) leaves the waits as they are.
TEST_F(VisitorActsTest, EachActOfTheVisitorAsksAtOnceForWhatWaitsSensingDoesNot) {
  const QStringList everyTextOfT{"T-LIFE", "T-MORE"};
  struct Case {
    const char* name;
    std::function<void()> scene;
    std::function<void()> act;
    std::function<bool()> done;
    QStringList asks;
  };
  const std::vector<Case> cases{
      {"a tile of the objects near by", [this] { rangeBeacons({{100, -50}}); },
       [this] {
         const auto& tiles = home->slideUpView()->tiles();
         ASSERT_EQ(tiles.size(), 1u);
         tiles.front().select();
       },
       [this] { return shows("T"); }, everyTextOfT},
      {"a related object", [] {},
       [this] {
         touchHomeRow<RelatedObjectCell>(*home, SectionType::relatedObject,
                                         [](auto& row) { row.tableView().tapRow({0, 0}); });
       },
       [this] { return shows("T"); }, everyTextOfT},
      {"a child", [this] { show("HALL"); },
       [this] {
         touchHomeRow<ObjectChildrenCell>(*home, SectionType::childrenObject,
                                          [](auto& row) { row.collectionView().selectItem({0, 0}); });
       },
       [this] { return shows("T"); }, everyTextOfT},
      {"a parent", [this] { show("SKETCH"); },
       [this] {
         touchHomeRow<ParentObjectCell>(*home, SectionType::parentObject,
                                        [](auto& row) { row.tableView().tapRow({0, 0}); });
       },
       [this] { return shows("T"); }, everyTextOfT},
      {"back",
       [this] {
         show("T");
         show("HALL");
       },
       [this] {
         auto* header = home->view()->findChild<PreviewMainHeader*>();
         ASSERT_NE(header, nullptr);
         header->backButton()->click();
       },
       [this] { return shows("T"); }, everyTextOfT},
      {"home", [this] { show("HALL"); }, [this] { home->homeButton()->click(); }, [this] { return shows("T"); },
       everyTextOfT},
      // Play starts with the main spoken text: it waits for that text's file, not for the one that follows it.
      {"play", [this] { show("T"); },
       [this] {
         touchHomeRow<ObjectPlayerCell>(*home, SectionType::player,
                                        [](auto& row) { row.playPauseButton()->click(); });
       },
       [this] { return home->dataSource()->mainPlayerSectionData()->isWaitingForFile() == "T-LIFE"; }, {"T-LIFE"}},
      {"a row of the camera screen's object list",
       [this] {
         cameraScreen = CameraViewController::create();
         window.setRootViewController(cameraScreen);
         window.show();
         ASSERT_TRUE(cameraScreen->focusObject("PAINTING", std::nullopt, true));
         cameraScreen->applyFocusedObject(false);
       },
       [this] {
         const auto list = cameraScreen->makeObjectListMenu();
         for (const auto& row : list->actions())
           if (row->title() == "By Rembrandt") row->perform();
       },
       [this] { return cameraScreen->selectedObjectInfo() && cameraScreen->selectedObjectInfo()->objectId == "T"; },
       everyTextOfT},
      {"a scanned command link", [] {}, [this] { manager->handleScannedCode(admin + "/play/T"); },
       [this] { return shows("T"); }, everyTextOfT},
      {"a scanned code the server answers", [this] { server->lists["Code Pointed"] = {{"T", {}}}; },
       [this] { manager->handleScannedCode("SHELF-7"); }, [this] { return shows("T"); }, everyTextOfT},
      {"a scanned code of the object", [] {}, [this] { manager->handleScannedCode("T-CODE"); },
       [this] { return shows("T"); }, everyTextOfT},
      {"a scanned public link", [] {}, [this] { manager->handleScannedCode("http://127.0.0.1/p/PUB-T"); },
       [this] { return shows("T"); }, everyTextOfT},
      {"a scanned command link to an object not on the device yet", [] {},
       [this] { manager->handleScannedCode(admin + "/activate/NEW-LINK"); }, [] { return isFocused("NEW-LINK"); },
       {waitingGroupId}},
      {"a scanned code the server answers with an object not on the device yet",
       [this] { server->lists["Code Pointed"] = {{"NEW-CODE", {}}}; },
       [this] { manager->handleScannedCode("SHELF-8"); }, [] { return isFocused("NEW-CODE"); }, {waitingGroupId}},
      {"a scanned public link to an object not on the device yet", [] {},
       [this] { manager->handleScannedCode("http://127.0.0.1/p/NEW-PUBLIC"); },
       [this] { return isLookedUp("NEW-PUBLIC"); }, {waitingGroupId}},
      {"the camera's aim",
       [this] {
         scanScreen = NewCameraViewController::create();
         window.setRootViewController(scanScreen);
         window.show();
         turnUpright(*frames);
         frames->push(pictureAt({360, 1000}));
         drainMainQueue();
       },
       [this] {
         frames->push(pictureAt({360, 640}));
         drainMainQueue();
       },
       [this] { return shows("T"); }, {}},
      {"a beacon", [this] { rangeBeacons({}); }, [this] { rangeBeacons({{100, -50}}); },
       [this] { return isNear("T"); }, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    makeEverythingWait();
    const auto setScene = [&] {
      show("PAINTING");
      c.scene();
      drainMainQueue();
    };
    setScene();
    runScheduler();
    ASSERT_EQ(askedAgain(), QStringList()) << "everything waits";

    c.act();
    drainMainQueue();
    EXPECT_TRUE(c.done()) << "the act was carried out";
    // The visitor comes back and does it again before anything was asked: the wait is cut once.
    setScene();
    c.act();
    drainMainQueue();
    // An object that comes when chosen arrives in the first run, its group is asked for in the second.
    runScheduler();
    runScheduler();
    EXPECT_EQ(askedAgain(), c.asks);
  }
}

// A code held in the scan screen's aim is one scan: its first reading in an opening of the screen asks at once for what
// waits, and the code coming back into the aim while the screen stays open is sensed, which keeps the waits. Pressing
// Scan again opens a new scan. The code is the public link of an object the device does not know, whose lookup fails,
// so the screen stays open.
TEST_F(VisitorActsTest, ACodeComingBackIntoTheAimOfTheOpenScanScreenIsSensedAndPressingScanAgainScansItAnew) {
  WorldServerData::shared()->setGlobalTags({{"PublicCodeServers", "https://example.org/guide"}});
  manager->setClock([this] { return clockTime; });
  makeEverythingWait();
  show("PAINTING");
  const auto lookups = [&] { return server->calledIds("objectData").count(printedPublicId); };
  const auto pressScan = [&] {
    home->scanButton()->click();
    ASSERT_TRUE(waitUntil([&] { return openedScanScreen() && openedScanScreen()->isVisible(); }));
    turnUpright(*frames);
  };
  ASSERT_NO_FATAL_FAILURE(pressScan());
  for (int flicker = 0; flicker < 5; ++flicker) {
    SCOPED_TRACE(flicker);
    aimAt(printedLinkFile);
    ASSERT_TRUE(isLookedUp(printedPublicId));
    aimAt({});
    runScheduler();
  }
  EXPECT_EQ(lookups(), 1) << "one scan, and the lookup waits";
  EXPECT_EQ(askedAgain(), QStringList());
  ASSERT_TRUE(openedScanScreen());

  openedScanScreen()->closeButton()->click();
  ASSERT_TRUE(waitUntil([&] { return !openedScanScreen(); }));
  ASSERT_NO_FATAL_FAILURE(pressScan());
  aimAt(printedLinkFile);
  runScheduler();
  EXPECT_EQ(lookups(), 2) << "a new scan";
}

// The code of an object coming back into the aim of a scan screen that stays open focuses the object again, as the aim
// focuses a picture, and asks nothing more: the first reading was the scan.
TEST_F(VisitorActsTest, AnObjectsCodeComingBackIntoTheAimIsFocusedAgainAndAsksNothingMore) {
  manager->setClock([this] { return clockTime; });
  makeEverythingWait();
  scanScreen = NewCameraViewController::create();
  window.setRootViewController(scanScreen);
  window.show();
  turnUpright(*frames);
  for (int flicker = 0; flicker < 5; ++flicker) {
    SCOPED_TRACE(flicker);
    show("PAINTING");
    aimAt(printedCodeFile);
    EXPECT_TRUE(shows("T"));
    aimAt({});
    runScheduler();
  }
  EXPECT_EQ(askedAgain(), (QStringList{"T-LIFE", "T-MORE"}));
}

// The home shows "T" speaking when the visitor presses Scan, which stops it. The scan screen brings "T" again: the
// scan presents it again and counts its use, and its text is spoken again where the scan lets it play by itself, as a
// picture in the aim does; a code's object waits for play, as it does for any code.
TEST_F(VisitorActsTest, AScanThatBringsTheObjectOnScreenPresentsItAgainToBeHeard) {
  struct Case {
    const char* name;
    std::function<void()> bringT;
    QStringList played;
  };
  const std::vector<Case> cases{
      {"its picture in the aim", [this] { frames->push(pictureAt({360, 640})); }, {"T-LIFE", "T-LIFE"}},
      {"its printed code", [this] { aimAt(printedCodeFile); }, {"T-LIFE"}},
  };
  manager->setClock([this] { return clockTime; });
  PreviewObjects::writeText("T-LIFE", "Rembrandt painted the night watch.");
  const auto uses = [] {
    const auto& counts = ServerCommunicationManager::shared()->persistentData().userExperienceData;
    const auto count = counts.find("object:T");
    return count == counts.end() ? 0 : count->second.callCounter;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // What the aim found in the case before has faded.
    clockTime = clockTime.addSecs(3);
    show("PAINTING");
    audio->played.clear();
    MainPreviewManager::shared()->focus({"T", std::nullopt, false, true, true, QDateTime::currentDateTimeUtc(), true});
    drainMainQueue();
    ASSERT_EQ(audio->played, QStringList{"T-LIFE"});
    const int usesBefore = uses();

    home->scanButton()->click();
    ASSERT_TRUE(waitUntil([&] { return openedScanScreen() && openedScanScreen()->isVisible(); }));
    EXPECT_TRUE(audio->current.isEmpty()) << "the scan screen stops what the home says";
    turnUpright(*frames);
    c.bringT();
    ASSERT_TRUE(waitUntil([&] { return !openedScanScreen(); }));
    drainMainQueue();
    EXPECT_TRUE(shows("T"));
    EXPECT_EQ(uses(), usesBefore + 1);
    EXPECT_EQ(audio->played, c.played);
  }
}

}  // namespace visitor_acts_test
