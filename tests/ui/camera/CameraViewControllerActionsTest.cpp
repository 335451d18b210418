#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <functional>
#include <thread>

#include "core/AlertQueue.h"
#include "core/FileSystemManager.h"
#include "core/Localization.h"
#include "core/SequencedAlert.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryLocalData.h"
#include "platform/app/UrlOpener.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "platform/ui/AssetCatalog.h"
#include "platform/ui/GlobalColor.h"
#include "platform/ui/VideoPreviewView.h"
#include "platform/ui/Window.h"
#include "playback/AudioDataManager.h"
#include "sensing/PhysicalObjectsFixture.h"
#include "server/DownloadsManager.h"
#include "server/FakeDataRequest.h"
#include "server/ServerCommunicationManager.h"
#include "support/RecordingUrlOpener.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "ui/camera/CameraPreviewLayers.h"
#include "ui/camera/CameraViewController.h"
#include "ui/camera/CameraWorld.h"
#include "platform/ui/NavigationController.h"
#include "ui/settings/PlayingFilterViewController.h"
#include "ui/settings/SettingsTabBarController.h"

namespace camera_view_controller_actions_test {

namespace {

using ActionInfo = CameraActionList::ActionInfo;
using ActionRole = CameraActionList::ActionRole;
using CameraWorld::addObject;

// The own-objects screen lies above the camera's folder; the camera screen makes whatever it is handed.
class ObjectsScreenStandIn : public ViewController {};

// Records what is handed to playback; nothing is heard.
class RecordingAudio : public AudioDataManager {
 public:
  State state() const override { return State::idle; }
  bool play(const QString& name, bool /*isUtterance*/, const QString& /*languageId*/, bool /*headsetOnly*/) override {
    played << name;
    return true;
  }
  void stop() override { ++stops; }

  QStringList played;
  int stops = 0;
};

const QString parentTag = "ParentObjectId";
// An id of full length: a parent reference compares only its first 36 characters.
const QString hallId = "HA000000-0000-4000-8000-000000000000";

CameraWorld::Tags titled(const QString& title, CameraWorld::Tags tags = {}) {
  tags[TaggableData::descriptionKey] = title;
  return tags;
}

CameraWorld::Entry relation(const QString& mediaId, const QString& target, const QString& type) {
  return {mediaId,
          {{MediaEntryData::mediaTypeKey, "relatedObj"},
           {MediaEntryData::relatedObjectIdKey, target},
           {MediaEntryData::relationTypeKey, type}}};
}

CameraWorld::Entry link(const QString& mediaId, std::optional<QString> linkType) {
  CameraWorld::Tags tags{{MediaEntryData::mediaTypeKey, "webLink"},
                         {MediaEntryData::linkUrlKey, "https://example.org/" + mediaId}};
  if (linkType) tags[MediaEntryData::linkTypeKey] = *linkType;
  return {mediaId, tags};
}

// A painting in a hall with two main speaks, a child, an author, a style, a following room, typed and
// untyped web links and a recognition picture.
void buildMuseum() {
  addObject(hallId, titled("Hall"));
  addObject("SEL", titled("Selected", {{parentTag, hallId}}),
            {{"M", titled("Intro")},
             {"M2", titled("Second")},
             relation("R1", "A1", "author"),
             relation("R2", "ST", "style"),
             relation("R3", "NEXT", "prefNext"),
             link("L1", "homepage"),
             link("L2", "video"),
             link("L3", std::nullopt)},
            {{"ACT1", {}}});
  addObject("C1", titled("apple", {{parentTag, "SEL"}}), {{"CM", titled("Child intro")}});
  addObject("A1", titled("Ann"));
  addObject("ST", titled("Baroque"));
  addObject("NEXT", titled("Next room"));
}

QStringList titles(const SequencedAlert& sheet) {
  QStringList result;
  for (const auto& action : sheet.actions()) result << action->title();
  return result;
}

QString localized(const char* key, const char* table) {
  return localizedString(QString::fromLatin1(key), QString::fromLatin1(table));
}

// The camera screen over a scripted camera that zooms up to 8 and hands over each frame when told.
class CameraActionsTest : public PhysicalObjectsFixture {
 protected:
  void SetUp() override {
    PhysicalObjectsFixture::SetUp();
    CameraWorld::prepare();
    // The own objects' group shows its content without asking, as the world's public group does.
    (*WorldServerData::shared()->groups())[groupId]->setTagValue(UserGroupData::subscribeQuietKey, "true");
    SharedInstance<AudioDataManager>::replace(audio);
    SharedInstance<UrlOpener>::replace(opener);
    ScriptedFrameSource::Settings settings;
    settings.videoMaxZoomFactor = 8;
    settings.videoZoomFactorUpscaleThreshold = 4;
    source = ScriptedFrameSource::create(settings);
    const auto ticks = std::make_shared<int>(0);
    camera = CameraManager::create(
        source, [ticks] { return std::chrono::steady_clock::time_point{} + std::chrono::seconds(++*ticks); });
    SharedInstance<CameraManager>::replace(camera);
    CameraViewController::setObjectsScreenFactory([] { return std::make_shared<ObjectsScreenStandIn>(); });
  }

  void TearDown() override {
    window.close();
    camera->stop();
    SharedInstance<CameraManager>::reset();
    CameraViewController::setObjectsScreenFactory({});
    drainMainQueue();
    PhysicalObjectsFixture::TearDown();
  }

  void show() {
    window.setRootViewController(screen);
    window.show();
  }

  void select(const QString& objectId, std::optional<QString> activatorId = std::nullopt, bool manual = true) {
    ASSERT_TRUE(screen->focusObject(objectId, activatorId, manual));
    screen->applyFocusedObject(false);
    ASSERT_EQ(screen->selectedObjectInfo()->objectId, objectId);
  }

  ActionInfo actionOf(ActionRole role, const QString& id) const {
    std::optional<ActionInfo> found;
    screen->actionList().enumerateActions([&](const ActionInfo& action) {
      if (action.role == role && action.id == id) found = action;
    });
    EXPECT_TRUE(found) << CameraActionList::rawValue(role).toStdString() << " " << id.toStdString();
    return found.value_or(ActionInfo{});
  }

  // Likes by item path.
  static std::map<QString, bool> likes() {
    std::map<QString, bool> result;
    for (const auto& [path, info] : ServerCommunicationManager::shared()->persistentData().userExperienceData)
      if (info.userFeedback) result[path] = *info.userFeedback;
    return result;
  }

  std::vector<QDialog*> shownDialogs() const {
    std::vector<QDialog*> result;
    for (QDialog* dialog : window.findChildren<QDialog*>())
      if (dialog->isVisible()) result.push_back(dialog);
    return result;
  }

  // The frame handler asks the main thread for decisions, so the main queue keeps running while it works.
  void pushFrame(const QImage& frame) {
    std::atomic<bool> done = false;
    std::thread worker([&] {
      source->push(frame);
      done = true;
    });
    EXPECT_TRUE(waitUntil([&] { return done.load(); }));
    // A wait cut short must not leave the worker waiting for the main thread while the test waits for the worker.
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    worker.join();
    drainMainQueue();
  }

  static int localObjectCount() {
    int count = 0;
    WorldLocalData::shared()->forEachObject(true, [&](const auto&, bool&) { ++count; });
    return count;
  }

  std::shared_ptr<ObjectsScreenStandIn> presentedObjects() const {
    return std::dynamic_pointer_cast<ObjectsScreenStandIn>(screen->presentedViewController());
  }

  // The cases of the tables look at them too.
 public:
  std::shared_ptr<RecordingAudio> audio = std::make_shared<RecordingAudio>();
  std::shared_ptr<RecordingUrlOpener> opener = std::make_shared<RecordingUrlOpener>();
  std::shared_ptr<ScriptedFrameSource> source;
  std::shared_ptr<CameraManager> camera;
  std::shared_ptr<CameraViewController> screen = CameraViewController::create();
  Window window;
};

struct RowLook {
  ActionRole role;
  QString id;
  QColor color;
  QString image;
};

void expectRows(const SequencedAlert& sheet, const std::vector<RowLook>& rows, bool leftAligned,
                const std::function<ActionInfo(ActionRole, const QString&)>& actionOf) {
  ASSERT_EQ(sheet.actions().size(), rows.size() + 1) << titles(sheet).join(", ").toStdString();
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = *sheet.actions()[i];
    const auto label = CameraActionList::rawValue(rows[i].role).toStdString() + " " + rows[i].id.toStdString();
    EXPECT_EQ(row.title(), actionOf(rows[i].role, rows[i].id).description) << label;
    EXPECT_EQ(row.titleTextColor(), rows[i].color) << label;
    EXPECT_EQ(row.titleTextAlignment().has_value(), leftAligned) << label;
    EXPECT_EQ(row.image().cacheKey(), AssetCatalog::shared()->image(rows[i].image).cacheKey()) << label;
  }
  EXPECT_EQ(sheet.actions().back()->title(), localized("dismiss", "Localizable"));
  EXPECT_EQ(sheet.actions().back()->style(), SequencedAlert::Action::Style::cancel);
}

TEST_F(CameraActionsTest, TheObjectListOffersTheMainSpeaksAndTheWaysToOtherObjects) {
  buildMuseum();
  show();
  select("SEL", "ACT1");
  const auto sheet = screen->makeObjectListMenu();
  EXPECT_TRUE(screen->areAimLayersHidden());

  const auto head = std::dynamic_pointer_cast<FavouriteSetHeaderController>(sheet->contentViewController());
  ASSERT_TRUE(head);
  head->view();
  EXPECT_EQ(head->descriptionLabel()->text(), "Selected");
  const QColor label = GlobalColor::textColor();
  const QColor goTo = GlobalColor::gotoObjectColor();
  // The style has no image of its own; links, the following room and the untyped link are not listed here.
  expectRows(*sheet,
             {{ActionRole::playMainSpeek, "M", label, "play_icon"},
              {ActionRole::playMainSpeek, "M2", label, "play_icon"},
              {ActionRole::goToChild, "C1", goTo, "goToChild"},
              {ActionRole::goToAuthor, "A1", goTo, "author_icon"},
              {ActionRole::goToStyle, "ST", goTo, "goToChild"},
              {ActionRole::goToParent, hallId, goTo, "goToParent"}},
             true, [this](ActionRole role, const QString& id) { return actionOf(role, id); });
  ASSERT_TRUE(sheet->present());
  Screenshots::saveAtPhoneSizes(window, "CameraViewController", "object-list");

  sheet->actions().back()->perform();
  EXPECT_FALSE(screen->areAimLayersHidden());
}

TEST_F(CameraActionsTest, TheExtendedListOffersTheTypedLinksAndLeavingTheSpot) {
  buildMuseum();
  MainPreviewManager::SelectedObjectInfo spot;
  spot.objectId = hallId;
  MainPreviewManager::shared()->setExclusiveSpotInfo(spot);
  show();
  select("SEL", "ACT1");
  const auto sheet = screen->makeExtendedListMenu();
  EXPECT_TRUE(screen->areAimLayersHidden());

  const auto head = std::dynamic_pointer_cast<UserFeedbackHeaderController>(sheet->contentViewController());
  ASSERT_TRUE(head);
  head->view();
  EXPECT_EQ(head->descriptionLabel()->text(), "Selected");
  const QColor goTo = GlobalColor::gotoObjectColor();
  expectRows(*sheet,
             {{ActionRole::linkHomepage, "https://example.org/L1", goTo, "link_icon"},
              {ActionRole::linkVideo, "https://example.org/L2", goTo, "link_icon"},
              {ActionRole::leaveSpot, "", GlobalColor::orangeColor(), "LeaveSpot"}},
             false, [this](ActionRole role, const QString& id) { return actionOf(role, id); });

  // The last row before the cancel row leaves the spot and shows the aim again.
  sheet->actions()[2]->perform();
  EXPECT_FALSE(MainPreviewManager::shared()->exclusiveSpotInfo());
  EXPECT_FALSE(screen->areAimLayersHidden());
}

TEST_F(CameraActionsTest, WithoutASelectionBothListsHoldOnlyTheirCancelRow) {
  buildMuseum();
  show();
  for (const auto& sheet : {screen->makeObjectListMenu(), screen->makeExtendedListMenu()}) {
    EXPECT_FALSE(sheet->contentViewController());
    EXPECT_EQ(titles(*sheet), QStringList{localized("dismiss", "Localizable")});
  }
}

TEST_F(CameraActionsTest, TheEditRowNeedsEditingSwitchedOnAndTheRightToChangeTheObject) {
  signIn();
  buildMuseum();
  const auto own = ObjectLocalData::create(ObjectData::ObjectClass::painting);
  own->setTagValue(TaggableData::creatorIdKey, userId);
  own->setTagValue(ObjectData::userGroupIdTag, groupId);
  WorldLocalData::shared()->addObject(own);
  struct Case {
    const char* name;
    QString objectId;
    bool editingEnabled;
    bool offered;
  };
  const std::vector<Case> cases{
      {"own object", own->objectId(), true, true},
      {"own object, editing off", own->objectId(), false, false},
      {"published object of others", "SEL", true, false},
  };
  show();
  const QString edit = localized("editTitle", "ObjectDataView");
  for (const auto& c : cases) {
    SettingsManager::shared()->setEditingEnabled(c.editingEnabled);
    if (!screen->selectedObjectInfo() || screen->selectedObjectInfo()->objectId != c.objectId) select(c.objectId);
    const auto sheet = screen->makeExtendedListMenu();
    EXPECT_EQ(titles(*sheet).contains(edit), c.offered) << c.name;
    for (const auto& action : sheet->actions()) {
      if (action->title() == edit) {
        EXPECT_NE(action->style(), SequencedAlert::Action::Style::destructive) << "editing destroys nothing";
      }
    }
  }
}

TEST_F(CameraActionsTest, PerformActionReachesTheEffectOfEachRole) {
  struct Case {
    const char* name;
    ActionInfo action;
    std::function<void(CameraActionsTest&)> check;
  };
  const std::vector<Case> cases{
      {"a main speak plays and is followed by its sub speaks",
       {ActionRole::playMainSpeek, "Second", "", "M2", std::nullopt, 1},
       [](CameraActionsTest& t) {
         EXPECT_EQ(t.audio->played.last(), "T-SEL-M2");
         EXPECT_EQ(t.screen->lastPlayedMainSpeekIndex(), 1);
         EXPECT_EQ(t.screen->tryContinueSpeekId(), "M2");
       }},
      {"a child is selected in the manner of the selection and goes on after its speak",
       {ActionRole::goToChild, "apple", "", "C1", std::nullopt, std::nullopt},
       [](CameraActionsTest& t) {
         EXPECT_EQ(t.screen->selectedObjectInfo()->objectId, "C1");
         EXPECT_TRUE(t.screen->selectedObjectInfo()->isManualMode);
         EXPECT_EQ(t.audio->played.last(), "T-C1-CM");
         EXPECT_EQ(t.screen->tryContinueSpeekId(), "CM");
       }},
      {"an author is selected and its speak does not go on",
       {ActionRole::goToAuthor, "Ann", "", "A1", "ACT9", std::nullopt},
       [](CameraActionsTest& t) {
         EXPECT_EQ(t.screen->selectedObjectInfo()->objectId, "A1");
         EXPECT_EQ(t.screen->selectedObjectInfo()->activatorId, "ACT9");
         EXPECT_FALSE(t.screen->tryContinueSpeekId());
       }},
      {"a web link opens outside",
       {ActionRole::linkHomepage, "Homepage", "", "https://example.org/L1", std::nullopt, std::nullopt},
       [](CameraActionsTest& t) { EXPECT_EQ(t.opener->opened, QList<QUrl>{QUrl("https://example.org/L1")}); }},
      {"a file link stays closed",
       {ActionRole::linkImage, "Image", "", "file:///etc/passwd", std::nullopt, std::nullopt},
       [](CameraActionsTest& t) { EXPECT_TRUE(t.opener->opened.isEmpty()); }},
      {"a link of another scheme stays closed",
       {ActionRole::linkVideo, "Video", "", "javascript:alert(1)", std::nullopt, std::nullopt},
       [](CameraActionsTest& t) { EXPECT_TRUE(t.opener->opened.isEmpty()); }},
      {"leaving the spot ends it",
       {ActionRole::leaveSpot, "Leave", "", "", std::nullopt, std::nullopt},
       [](CameraActionsTest&) { EXPECT_FALSE(MainPreviewManager::shared()->exclusiveSpotInfo()); }},
  };
  buildMuseum();
  show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MainPreviewManager::SelectedObjectInfo spot;
    spot.objectId = hallId;
    MainPreviewManager::shared()->setExclusiveSpotInfo(spot);
    opener->opened.clear();
    if (!screen->selectedObjectInfo() || screen->selectedObjectInfo()->objectId != "SEL") select("SEL");
    const int stops = audio->stops;
    screen->performAction(c.action);
    c.check(*this);
    // Going to another object interrupts the speak; links and leaving the spot do not.
    if (c.action.role != ActionRole::playMainSpeek) {
      EXPECT_EQ(audio->stops > stops, CameraActionList::isGoToRole(c.action.role));
    }
  }
}

// Links as authors write them on the web admin, spaces and all, open as a browser's address bar opens them when
// their row of the extended list is tapped; one that is no web address stays closed and is logged as it was written,
// its control characters escaped and its user part left out.
TEST_F(CameraActionsTest, AWrittenLinkOpensAsABrowserOpensItAndARefusedOneIsLoggedAsWritten) {
  const struct {
    QString written;
    std::optional<QString> opened;
    QString logged;
  } cases[] = {
      {"https://museum.example/Museum Guide.pdf", "https://museum.example/Museum%20Guide.pdf", {}},
      {"https://museum.example/tours?day=next Sunday", "https://museum.example/tours?day=next%20Sunday", {}},
      {"http://museum.example/plan#Floor 2", "http://museum.example/plan#Floor%202", {}},
      {"ftp://guest:secret@museum.example/Museum Guide.pdf", std::nullopt,
       "Link not opened: ftp://museum.example/Museum Guide.pdf"},
      {"file:///etc/passwd\rLink opened", std::nullopt, "Link not opened: file:///etc/passwd\\rLink opened"},
  };
  show();
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written.toStdString());
    const QString objectId = QStringLiteral("SITE-%1").arg(index++);
    addObject(objectId, titled("Museum"),
              {{"LINK",
                {{MediaEntryData::mediaTypeKey, "webLink"},
                 {MediaEntryData::linkUrlKey, c.written},
                 {MediaEntryData::linkTypeKey, "homepage"}}}});
    select(objectId);
    opener->opened.clear();
    const LogCapture log;
    screen->specialActionButton()->click();
    drainMainQueue();
    const QString title = actionOf(ActionRole::linkHomepage, c.written).description;
    QPushButton* row = nullptr;
    for (QDialog* dialog : shownDialogs())
      for (auto* button : dialog->findChildren<QPushButton*>())
        if (button->text() == title) row = button;
    ASSERT_NE(row, nullptr) << title.toStdString();
    row->click();
    drainMainQueue();
    QStringList opened;
    for (const QUrl& url : opener->opened) opened << url.toString(QUrl::FullyEncoded);
    EXPECT_EQ(opened, c.opened ? QStringList{*c.opened} : QStringList{});
    if (!c.logged.isEmpty()) {
      EXPECT_TRUE(log.contains(c.logged)) << log.lines().join("\n").toStdString();
    }
    EXPECT_TRUE(shownDialogs().empty());
  }
}

// The downloads on a clock of the test's, on a link that stays up; every request is answered at once, a failing one
// as the test says.
class FailingDownloads {
 public:
  FailingDownloads() { SharedInstance<DownloadsManager>::replace(downloads); }

  // Runs second by second until the entry has been asked for at least once and then meets the condition, or ten
  // minutes have passed; the entry's request gets the answer, every other request nothing to do.
  bool runUntil(const QString& failingId, DataRequestStatus answer, const std::function<bool()>& condition) {
    for (int second = 0; second < 600; ++second) {
      *now += std::chrono::seconds(1);
      downloads->tick();
      for (auto& call : requests->calls) {
        if (const auto complete = std::exchange(call.complete, nullptr))
          complete(call.id == failingId ? answer : DataRequestStatus::nothingToDo);
      }
      drainMainQueue();
      if (requests->ids().contains(failingId) && condition()) return true;
    }
    return false;
  }

  const std::shared_ptr<FakeDataRequest> requests = std::make_shared<FakeDataRequest>();
  const std::shared_ptr<std::chrono::steady_clock::time_point> now =
      std::make_shared<std::chrono::steady_clock::time_point>();
  const std::shared_ptr<DownloadsManager> downloads = DownloadsManager::create(
      requests, [] { return true; }, false, [clock = now] { return *clock; });
};

// A child of "SEL" that speaks through a file which is not on the device: a recording ("fileId") or a text read out
// ("textFileId").
void addChildSpeakingThrough(const QString& objectId, const QString& fileKey, const QString& fileId) {
  const QJsonObject speak{{"mediaId", "CM"},
                          {"serverRevision", 1},
                          {"creationTime", 1000},
                          {"rank", QJsonValue::Null},
                          {fileKey, fileId},
                          {"tags", QJsonObject{{"MediaType", "speak"}, {"Language", "en"}}}};
  auto object = ObjectServerData::create();
  object->decode(QJsonObject{{"objectId", objectId},
                             {"serverRevision", 1},
                             {"creationTime", 1000},
                             {"rank", QJsonValue::Null},
                             {"tags", CameraWorld::tagsJson(titled(objectId, {{parentTag, "SEL"}}))},
                             {"activators", QJsonObject{}},
                             {"mediaEntries", QJsonObject{{"CM", speak}}}},
                 CodingContext::file());
  WorldServerData::shared()->addObject(object);
}

// A child's first speak plays a file that does not come, a recording or a text: the server refused it, or it failed so
// often that the downloads wait their longest wait. Going to the child asks at once for a file that may still come, then
// selects the child without it and says why its speak does not play.
TEST_F(CameraActionsTest, GoingToAnObjectWhoseSpokenFileDoesNotComeSelectsItAndSaysWhy) {
  const QString refused = "This content cannot be played.";
  const QString forNow = "This content cannot be loaded for now. Try again later.";
  struct Case {
    const char* name;
    QString objectId;
    DownloadEntryType fileType;
    DataRequestStatus answer;
    QString said;
    int askedByTheTap;
  };
  const std::vector<Case> cases{
      {"recording refused", "C-REFUSED", DownloadEntryType::soundtrackFile, DataRequestStatus::damaged, refused, 0},
      {"recording waiting its longest wait", "C-WAITING", DownloadEntryType::soundtrackFile, DataRequestStatus::failed,
       forNow, 1},
      {"text refused", "C-TEXT-REFUSED", DownloadEntryType::textFile, DataRequestStatus::damaged, refused, 0},
      {"text waiting its longest wait", "C-TEXT-WAITING", DownloadEntryType::textFile, DataRequestStatus::failed,
       forNow, 1},
  };
  buildMuseum();
  FailingDownloads downloads;
  show();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool isRecording = c.fileType == DownloadEntryType::soundtrackFile;
    const QString fileId = QStringLiteral("FILE-") + c.objectId;
    addChildSpeakingThrough(c.objectId, isRecording ? "fileId" : "textFileId", fileId);
    const auto fileUnavailable = [&] { return downloads.downloads->isUnavailableForNow(c.fileType, fileId); };
    downloads.downloads->setPriorityObject("KEY", c.objectId, DownloadsManager::DownloadMode::objectAllData, nullptr,
                                           0);
    ASSERT_TRUE(downloads.runUntil(fileId, c.answer, fileUnavailable));
    downloads.downloads->removePriorityObject("KEY");
    const auto asked = [&] {
      return downloads.requests->calledIds(isRecording ? "getMediaData" : "getTextData").count(fileId);
    };
    const auto askedBefore = asked();
    select("SEL");
    drainMainQueue();
    audio->played.clear();

    screen->performAction(actionOf(ActionRole::goToChild, c.objectId));
    ASSERT_TRUE(downloads.runUntil(fileId, c.answer, [&] {
      return screen->selectedObjectInfo() && screen->selectedObjectInfo()->objectId == c.objectId;
    }));
    EXPECT_EQ(asked(), askedBefore + c.askedByTheTap);
    EXPECT_TRUE(fileUnavailable());
    EXPECT_TRUE(audio->played.isEmpty());
    Screenshots::saveAtPhoneSizes(window, "CameraViewController", QString::fromLatin1(c.name), [&] {
      EXPECT_TRUE(ShownText::inSight(window).contains(c.said));
      EXPECT_EQ(ShownText::cuts(window), QStringList());
    });
  }
}

TEST_F(CameraActionsTest, TheUniversalButtonRunsTheActionItShows) {
  buildMuseum();
  show();
  select("SEL");
  // The typed link shown last is the universal action.
  screen->universalPlayButton()->click();
  EXPECT_EQ(opener->opened, QList<QUrl>{QUrl("https://example.org/L2")});
}

// On one computer Ada rewrites the hall's title, adds a welcome and a homepage to it, publishes none of it and signs
// out. Whoever is signed in then, nobody or Ben, goes on the camera screen from a piece to its hall and reads and hears
// the hall as the server holds it: under the aim, in the counts and in the list of what it offers. Signed in again,
// Ada finds her draft there as she left it.
TEST_F(CameraActionsTest, AnotherAuthorsDraftIsNeitherShownNorSpokenOnTheCameraScreen) {
  const QString draftTitle = "Hall, as Ada rewrites it";
  const QString welcomeTitle = "Ada's welcome";
  signIn();
  // A new entry's id sorts before the published speak's, so that the welcome would be the first heard.
  addObject(hallId, titled("Hall"), {{"ZM", titled("Hall intro")}});
  addObject("SEL", titled("Selected", {{parentTag, hallId}}), {{"M", titled("Intro")}});
  const auto hall = CameraWorld::localCopy(hallId);
  hall->setTagValue(TaggableData::descriptionKey, draftTitle);
  CameraWorld::writeTextFile("T-WELCOME");
  const auto welcome = MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, std::nullopt, "T-WELCOME");
  welcome->setTagValue(TaggableData::languageKey, "en");
  welcome->setTagValue(TaggableData::descriptionKey, welcomeTitle);
  hall->mediaContainer()->addMediaEntry(welcome);
  const auto homepage = MediaEntryLocalData::initNew(MediaEntryData::MediaType::webLink, std::nullopt, std::nullopt);
  homepage->setTagValue(MediaEntryData::linkUrlKey, "https://example.org/ada");
  homepage->setTagValue(MediaEntryData::linkTypeKey, "homepage");
  hall->mediaContainer()->addMediaEntry(homepage);
  ASSERT_EQ(hall->authorId(), userId);

  struct Step {
    const char* who;
    std::optional<QString> userId;
    bool showsDraft;
  };
  const std::vector<Step> steps{{"nobody", std::nullopt, false}, {"Ben", "U2", false}, {"Ada again", userId, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.who);
    SettingsManager::shared()->userData()->setUserId(step.userId);
    screen = CameraViewController::create();
    show();
    select("SEL");
    audio->played.clear();
    screen->universalPlayButton()->click();
    drainMainQueue();
    ASSERT_EQ(screen->selectedObjectInfo()->objectId, hallId) << "the universal button goes to the parent";

    const QString heard = step.showsDraft ? QString("T-WELCOME") : QString("T-" + hallId + "-ZM");
    EXPECT_EQ(audio->played, QStringList{heard});
    EXPECT_EQ(screen->matchedLabel()->text(), step.showsDraft ? draftTitle : "Hall");
    EXPECT_EQ(screen->extendedTextLabel()->text(), step.showsDraft ? welcomeTitle : "Hall intro");
    EXPECT_EQ(screen->listSoundtrackBadgeLabel()->text(), step.showsDraft ? "2" : "1");
    EXPECT_EQ(screen->specialActionBadgeLabel()->text(), step.showsDraft ? "1" : "0");

    screen->listSelectionButton()->click();
    drainMainQueue();
    ASSERT_EQ(shownDialogs().size(), 1u);
    QDialog* list = shownDialogs().front();
    const QString listed = ShownText::inSight(*list).join(" | ");
    EXPECT_EQ(listed.contains(draftTitle), step.showsDraft) << listed.toStdString();
    EXPECT_EQ(listed.contains(welcomeTitle), step.showsDraft) << listed.toStdString();
    EXPECT_TRUE(listed.contains("Hall intro")) << listed.toStdString();
    for (auto* button : list->findChildren<QPushButton*>())
      if (button->text() == localized("dismiss", "Localizable")) button->click();
    drainMainQueue();
    EXPECT_TRUE(shownDialogs().empty());
    EXPECT_EQ(hall->tagValue(TaggableData::descriptionKey), draftTitle) << "the draft stays on the device";
  }
}

TEST_F(CameraActionsTest, TheFavouriteHeadTogglesTheFavouriteAndSaysSo) {
  buildMuseum();
  show();
  select("SEL");
  for (const bool on : {true, false}) {
    const auto sheet = screen->makeObjectListMenu();
    const auto head = std::dynamic_pointer_cast<FavouriteSetHeaderController>(sheet->contentViewController());
    ASSERT_TRUE(head);
    EXPECT_EQ(head->isFavourite(), !on);
    head->toggleFavourite();
    EXPECT_EQ(screen->localObject()->isFavourite(), on);
    EXPECT_EQ(SettingsManager::shared()->pendingFavObjectIds().count("SEL"), on ? 1u : 0u);
    EXPECT_EQ(screen->matchedLabel()->text(), localized(on ? "favouriteAdded" : "favouriteRemoved", "HomeView"));
    EXPECT_FALSE(screen->areAimLayersHidden());
  }
}

TEST_F(CameraActionsTest, TheStopButtonEndsTheSpeakWithoutGoingOnAndClearsTheTexts) {
  buildMuseum();
  show();
  select("SEL");
  screen->performAction(actionOf(ActionRole::playMainSpeek, "M2"));
  screen->applyFavouriteFeedback(FavouriteSetHeaderController::FeedbackType::favouriteOn, screen->localObject());
  ASSERT_EQ(screen->tryContinueSpeekId(), "M2");
  ASSERT_FALSE(screen->matchedLabel()->text().isEmpty());
  const int stops = audio->stops;
  screen->stopButton()->click();
  EXPECT_GT(audio->stops, stops);
  EXPECT_FALSE(screen->tryContinueSpeekId());
  EXPECT_TRUE(screen->matchedLabel()->text().isEmpty());
  EXPECT_TRUE(screen->extendedTextLabel()->text().isEmpty());
}

TEST_F(CameraActionsTest, LikesAndDislikesAreKeptUnderThePathsTheServerCopyHasToo) {
  buildMuseum();
  show();
  const auto server = WorldServerData::shared()->findObject("SEL");
  const QString speakPath = server->mediaContainer()->mediaEntry("M")->path(*WorldServerData::shared())->join('/');
  struct Case {
    const char* name;
    std::optional<QString> activatorId;
    bool played;
    bool like;
    QStringList rows;
    std::map<QString, bool> recorded;
  };
  const std::vector<Case> cases{
      {"like with recognition and speak",
       "ACT1",
       true,
       true,
       {"likeRecognition", "likeDescription", "likeSpeek", "cancel"},
       {{"object:SEL/activator:ACT1", true}, {"object:SEL", true}, {speakPath, true}}},
      {"dislike chosen from a list before anything played",
       std::nullopt,
       false,
       false,
       {"dislikeDescription", "cancel"},
       {{"object:SEL", false}}},
      {"an activator the object does not have",
       "ACT7",
       true,
       true,
       {"likeDescription", "likeSpeek", "cancel"},
       {{"object:SEL", true}, {speakPath, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerCommunicationManager::shared()->persistentData().userExperienceData.clear();
    screen = CameraViewController::create();
    show();
    // Selected straight away nothing plays; put in focus its first main speak does.
    if (c.played) {
      select("SEL", c.activatorId);
    } else {
      ASSERT_TRUE(screen->selectObject({"SEL", c.activatorId, true, {}}));
    }
    const auto selection = *screen->selectedObjectInfo();
    const auto sheet = c.like ? screen->makeLikeMenu("Selected", selection, screen->localObject())
                              : screen->makeDislikeMenu("Selected", selection, screen->localObject());
    EXPECT_EQ(sheet->title(), "Selected");
    EXPECT_EQ(sheet->message(), localized(c.like ? "likeReasonHeader" : "dislikeReasonHeader", "HomeView"));
    EXPECT_EQ(sheet->tintColor(), c.like ? QColor(0, 128, 0) : QColor(128, 0, 0));
    QStringList expectedRows;
    for (const QString& key : c.rows)
      expectedRows << localizedString(key,
                                      key == "cancel" ? QStringLiteral("Localizable") : QStringLiteral("HomeView"));
    EXPECT_EQ(titles(*sheet), expectedRows);
    for (const auto& row : sheet->actions()) row->perform();
    EXPECT_EQ(likes(), c.recorded);
    EXPECT_FALSE(screen->areAimLayersHidden()) << "the reason sheets leave the aim alone";
  }
}

TEST_F(CameraActionsTest, ADislikeReplacesTheLikeAndItemsOutsideTheWorldRecordNothing) {
  buildMuseum();
  const auto local = CameraWorld::localCopy("SEL");
  const auto server = ServerCommunicationManager::shared();
  EXPECT_TRUE(server->recordUserFeedback(*local, true));
  EXPECT_TRUE(server->recordUserFeedback(*local, false));
  // The server copy does not lie in the local world.
  EXPECT_FALSE(server->recordUserFeedback(*WorldServerData::shared()->findObject("C1"), true));
  const auto likes = ServerCommunicationManager::shared()->persistentData().userExperienceData;
  ASSERT_EQ(likes.size(), 1u);
  EXPECT_EQ(likes.begin()->first, "object:SEL");
  EXPECT_EQ(likes.begin()->second.userFeedback, false);
}

TEST_F(CameraActionsTest, TheExtendedListHeadLeadsToTheLikeSheetOnceTheListHasGone) {
  buildMuseum();
  show();
  select("SEL", "ACT1");
  // Pressed twice before the sheet is on screen, the button opens one sheet.
  screen->specialActionButton()->click();
  screen->specialActionButton()->click();
  drainMainQueue();
  ASSERT_EQ(shownDialogs().size(), 1u);
  Screenshots::saveAtPhoneSizes(window, "CameraViewController", "extended-list");
  EXPECT_TRUE(screen->areAimLayersHidden());
  const auto headButtons = shownDialogs().front()->findChildren<QToolButton*>();
  ASSERT_EQ(headButtons.size(), 2);
  // Like, then dislike.
  headButtons[0]->click();
  drainMainQueue();
  const auto dialogs = shownDialogs();
  ASSERT_EQ(dialogs.size(), 1u);
  Screenshots::saveAtPhoneSizes(window, "CameraViewController", "like-reasons");
  QPushButton* description = nullptr;
  for (auto* button : dialogs.front()->findChildren<QPushButton*>())
    if (button->text() == localized("likeDescription", "HomeView")) description = button;
  ASSERT_TRUE(description);
  description->click();
  drainMainQueue();
  EXPECT_TRUE(shownDialogs().empty());
  EXPECT_EQ(likes(), (std::map<QString, bool>{{"object:SEL", true}}));
  EXPECT_FALSE(AlertQueue::sequenced().isPending(CameraViewController::extendedListMenuId));
  EXPECT_FALSE(AlertQueue::sequenced().isPending(CameraViewController::likeMenuId));
}

TEST_F(CameraActionsTest, TheSettingsMenuLeadsToThePlayingFilterTheSettingsAndTheObjects) {
  using Check = bool (*)(const std::shared_ptr<ViewController>&);
  // The rows read as words, not as the keys of their texts.
  const std::vector<std::pair<QString, Check>> rows{
      {"Playing filter",
       [](const auto& shown) { return std::dynamic_pointer_cast<PlayingFilterViewController>(shown) != nullptr; }},
      {"Settings", [](const auto& shown) { return std::dynamic_pointer_cast<SettingsTabBarController>(shown) != nullptr; }},
      {"Objects", [](const auto& shown) { return std::dynamic_pointer_cast<ObjectsScreenStandIn>(shown) != nullptr; }},
  };
  show();
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].first.toStdString());
    const auto sheet = screen->makeSettingsMenu();
    EXPECT_EQ(sheet->actions()[i]->title(), rows[i].first);
    EXPECT_FALSE(sheet->actions()[i]->image().isNull());
    sheet->actions()[i]->perform();
    EXPECT_FALSE(screen->areAimLayersHidden());
    // Without a stack of its own the screen shows them over itself.
    EXPECT_TRUE(rows[i].second(screen->presentedViewController()));
    screen->dismiss(false);
  }
}

TEST_F(CameraActionsTest, ALeftSwipeOpensTheObjectsScreen) {
  struct Case {
    QPoint moved;
    bool opens;
  };
  show();
  QWidget* view = screen->view();
  for (const Case& c : {Case{{0, 120}, false}, Case{{60, 0}, false}, Case{{-60, 10}, true}}) {
    const QPoint start(view->width() / 2 + 40, view->height() / 3);
    QTest::mousePress(view, Qt::LeftButton, {}, start);
    QTest::mouseMove(view, start + c.moved);
    QTest::mouseRelease(view, Qt::LeftButton, {}, start + c.moved);
    EXPECT_EQ(presentedObjects() != nullptr, c.opens) << c.moved.x() << "," << c.moved.y();
  }
}

TEST_F(CameraActionsTest, WithoutTheObjectsScreenHandedInTheObjectsRowSaysSoAndOpensNothing) {
  CameraViewController::setObjectsScreenFactory({});
  LogCapture log;
  show();
  screen->makeSettingsMenu()->actions()[2]->perform();
  EXPECT_TRUE(log.contains("Unknown transition: CameraToObjectsSegue"));
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(CameraActionsTest, CloseDismissesTheScreenOrTheStackItIsTheRootOf) {
  const auto underneath = std::make_shared<ViewController>();
  window.setRootViewController(underneath);
  window.show();
  underneath->present(screen, ViewController::Presentation::fullScreen, false);
  screen->closeButton()->click();
  EXPECT_TRUE(waitUntil([&] { return !underneath->presentedViewController(); }));

  const auto stack = NavigationController::create(screen);
  underneath->present(stack, ViewController::Presentation::fullScreen, false);
  screen->closeButton()->click();
  EXPECT_TRUE(waitUntil([&] { return !underneath->presentedViewController(); }));
  EXPECT_FALSE(screen->isVisible());
}

TEST_F(CameraActionsTest, APinchZoomsFromTheFactorItBeganWith) {
  show();
  auto* preview = screen->previewView();
  // No pinch began: nothing to scale from.
  emit preview->zoomScaled(3);
  EXPECT_DOUBLE_EQ(camera->zoomFactor(), 1);
  emit preview->zoomBegan();
  emit preview->zoomScaled(2);
  EXPECT_DOUBLE_EQ(camera->zoomFactor(), 2);
  emit preview->zoomBegan();
  emit preview->zoomScaled(1.5);
  EXPECT_DOUBLE_EQ(camera->zoomFactor(), 3);
  emit preview->zoomScaled(100);
  EXPECT_DOUBLE_EQ(camera->zoomFactor(), 8) << "the camera keeps to its range";
}

TEST_F(CameraActionsTest, ASnapshotIsSavedOnlyInDeveloperModeWithTheRightAndNoCreationWaiting) {
  struct Case {
    const char* name;
    bool developerMode;
    bool developerRight;
    bool creationWaiting;
    int files;
  };
  const std::vector<Case> cases{
      {"developer", true, true, false, 1},
      {"switch off", false, true, false, 0},
      {"no right", true, false, false, 0},
      {"an object is to be made from the frame", true, true, true, 0},
  };
  signIn();
  SettingsManager::shared()->setObjectCreationEnabled(true);
  show();
  screen->startCameraButton()->click();
  ASSERT_TRUE(camera->isCameraActive());
  const QDir temp(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::temp));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& name : temp.entryList({"*.test.jpg"}, QDir::Files)) QFile::remove(temp.filePath(name));
    SettingsManager::shared()->setDeveloperMode(c.developerMode);
    SettingsManager::shared()->userData()->setGeneralRights(
        UserData::RightData(c.developerRight ? QSet<QString>{"developer"} : QSet<QString>{}));
    if (c.creationWaiting) screen->requestObjectFromImage();
    screen->requestFrameSnapshot();
    // The first frame would make the object, the second is the snapshot's, had it been asked for.
    pushFrame(TestPictures::frame(11));
    pushFrame(TestPictures::frame(12));
    const auto files = temp.entryList({"*.test.jpg"}, QDir::Files);
    ASSERT_EQ(files.size(), c.files);
    if (c.files) {
      EXPECT_TRUE(QRegularExpression("^[0-9A-F-]{36}\\.test\\.jpg$").match(files.front()).hasMatch())
          << files.front().toStdString();
      EXPECT_FALSE(QImage(temp.filePath(files.front())).isNull());
    }
  }
}

TEST_F(CameraActionsTest, TheRightToCreateIsCheckedAtThePressAndAgainAtTheFrame) {
  show();
  screen->startCameraButton()->click();
  const int objects = localObjectCount();
  LogCapture log;
  // Without the right the press asks for nothing.
  screen->requestObjectFromImage();
  EXPECT_TRUE(log.contains("Object creation is not allowed"));
  pushFrame(TestPictures::frame(11));

  // With the right at the press, but not any longer when the frame comes: playback goes on, nothing is made.
  signIn();
  SettingsManager::shared()->setObjectCreationEnabled(true);
  screen->requestObjectFromImage();
  SettingsManager::shared()->setObjectCreationEnabled(false);
  const int lines = log.lines().size();
  const int stops = audio->stops;
  pushFrame(TestPictures::frame(11));
  EXPECT_EQ(log.lines().mid(lines), QStringList{"Object creation is not allowed"});
  EXPECT_EQ(audio->stops, stops);
  EXPECT_EQ(localObjectCount(), objects);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
}

}  // namespace

}  // namespace camera_view_controller_actions_test
