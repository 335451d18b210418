/*
 * Follows a focus through the preview manager: what keeps it pending, what brings it to the
 * screen, and what it leaves in the back history, the settings, the usage counts and the alerts.
 * Data reaches the shared server world first; then the scheduler's readiness check or a completed
 * request lets the manager present the object on the recording screen. The fixtures build on each
 * other, adding a server link for the root object and the counts, then an audio manager that
 * counts stops. Tests that loop over cases share one world between passes, so they rebuild or
 * clear what must not carry over.
 */
#include "playback/PreviewFixture.h"

#include "core/AlertQueue.h"
#include "playback/AudioDataManager.h"
#include "playback/MainPreviewFocus.h"
#include "server/ServerCommunicationManager.h"

namespace preview_focus_test {

namespace {

class PreviewFocusTest : public PreviewFixture {};

TEST_F(PreviewFocusTest, APendingFocusIsPresentedOnceTheObjectAndItsGroupAreKnown) {
  manager()->focus(selection("OBJ", std::nullopt, false, true));
  EXPECT_TRUE(screen->presentations.empty());
  // The map is keyed by purpose, not by object. The focus has one slot under focusedDownloadKey,
  // so a later focus takes the place of an earlier one.
  const auto entry = DownloadsManager::shared()->priorityObjectsMap().at(MainPreviewManager::focusedDownloadKey);
  EXPECT_EQ(entry->id, "OBJ");
  EXPECT_EQ(entry->priority, 0);
  EXPECT_EQ(entry->mode, DownloadsManager::DownloadMode::objectRecursive);

  addServerObject("OBJ", {{"UserGroupId", "G2"}});
  // No request is answered in this test, so the check that would follow a download is called by
  // hand each time data is added.
  DownloadsManager::shared()->checkPriorityObjectsReady();
  EXPECT_TRUE(screen->presentations.empty()) << "the group is not known yet";
  EXPECT_TRUE(manager()->focusedObjectInfo());

  addGroup("G2", quietly);
  DownloadsManager::shared()->checkPriorityObjectsReady();
  // Stops the test here on a mismatch, since the next lines index the first presentation.
  ASSERT_EQ(screen->presentedIds(), QStringList{"OBJ"});
  EXPECT_FALSE(screen->presentations[0].keepSheet);
  EXPECT_TRUE(screen->presentations[0].allowAutoPlay);
  // Being focused and being presented are separate states: the presentation empties the first and
  // fills the second.
  EXPECT_FALSE(manager()->focusedObjectInfo());
  EXPECT_EQ(manager()->presentedObjectData(), localObject("OBJ"));
  EXPECT_EQ(SettingsManager::shared()->lastShownObjectId(), "OBJ");
  EXPECT_TRUE(localObject("OBJ")->wasUnlocked());
  EXPECT_TRUE(localObject("OBJ")->lastAccessTime());
  // Unlocking and the access time changed the local object, so it must no longer count as equal to
  // its file.
  EXPECT_FALSE(localObject("OBJ")->isSyncWithFile());
}

// Sensing trains the pictures of what the visitor looks at first: the object on its way to the screen, else the one on
// it.
TEST_F(PreviewFocusTest, TheFocusSensingSeesIsTheObjectOnItsWayElseTheOneOnScreen) {
  // One instance is used throughout and its answers change with the manager's state, so it keeps
  // no focus of its own.
  const MainPreviewFocus focus;
  EXPECT_FALSE(focus.focusedObjectId()) << "nothing focused yet";
  addServerObject("A", {{"UserGroupId", "G2"}});
  manager()->focus(selection("A"));
  EXPECT_EQ(focus.focusedObjectId(), "A") << "on its way, its group not known yet";
  addGroup("G2", quietly);
  DownloadsManager::shared()->checkPriorityObjectsReady();
  ASSERT_EQ(screen->presentedIds(), QStringList{"A"});
  EXPECT_EQ(focus.focusedObjectId(), "A") << "on screen";
  // B is not in the server world and stays pending while A is still on screen, which shows that
  // the pending object takes precedence.
  manager()->focus(selection("B"));
  EXPECT_EQ(focus.focusedObjectId(), "B") << "another on its way";
}

TEST_F(PreviewFocusTest, WithoutAPreviewScreenOnlyTheLastFocusWaitsAndIsShownWhenTheScreenComes) {
  addServerObject("A");
  addServerObject("B");
  // Both objects and their group are known, so it is the missing screen that holds the focus back.
  manager()->setDelegate(nullptr);
  manager()->focus(selection("A"));
  manager()->focus(selection("B"));
  EXPECT_EQ(DownloadsManager::shared()->priorityObjectsMap().at(MainPreviewManager::focusedDownloadKey)->id, "B");

  manager()->setDelegate(screen);
  // Attaching a screen does not present by itself: the pending focus is still there for this call,
  // whose result tells whether something was presented.
  EXPECT_TRUE(manager()->presentFocusedObject());
  EXPECT_EQ(screen->presentedIds(), QStringList{"B"});
  EXPECT_FALSE(manager()->presentFocusedObject()) << "nothing is pending any more";
}

TEST_F(PreviewFocusTest, FocusingTheObjectOnScreenAgainClosesTheCameraButPresentsNothingNew) {
  addServerObject("A");
  addServerObject("B");
  manager()->focus(selection("A"));
  manager()->focus(selection("B"));
  // The two presentations before may close the camera as well, so the count is compared with this
  // baseline.
  const int closings = screen->cameraClosings;

  manager()->focus(selection("B"));
  EXPECT_EQ(screen->cameraClosings, closings + 1);
  EXPECT_EQ(screen->presentedIds(), (QStringList{"A", "B"}));
  // The one entry is A. Focusing B while it is on screen must not push B into its own history.
  ASSERT_EQ(manager()->prevObjectInfos().size(), 1u);
}

// The visitor's choice of an object asks at once for what of it waits after a failure, the group its presentation
// waits for among it; a sensed focus leaves the waits alone. Each wait is cut short once at most, however often the
// visitor asks during it.
TEST_F(PreviewFocusTest, TheVisitorsChoiceAsksAtOnceForTheObjectAndItsGroupWhereTheyWaitASensedFocusDoesNot) {
  // The event is the fake's name for the request and askedId the id it must carry. In the second
  // case C itself is known, so the request to watch is the one for its group GW.
  struct Case {
    const char* name;
    QString objectId;
    QString event;
    QString askedId;
  };
  const std::vector<Case> cases{
      {"the object", "A", "objectData", "A"},
      {"its group", "C", "getGroupData", "GW"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scheduler for each case drops the waits of the case before, and the cleared call list
    // lets the counts start from zero.
    const auto downloads = useSchedulerOnAStoppedClock();
    addServerObject("B");
    addServerObject("C", {{"UserGroupId", "GW"}});
    // Not a plain query: each call first runs the scheduler once, failing what it sends, and then
    // returns the total number of requests so far.
    const auto asked = [&] {
      runFailingEveryRequest(*downloads);
      return downloadRequests->calledIds(c.event).count(c.askedId);
    };
    manager()->focusChosen(selection(c.objectId));
    ASSERT_EQ(asked(), 1);
    // The first request failed and the clock stands still, so a second run sends nothing and the
    // total remains 1.
    EXPECT_EQ(asked(), 1) << "it waits";
    // The camera's aim wavering between the two.
    for (int waver = 0; waver < 3; ++waver) {
      manager()->focus(selection("B"));
      manager()->focus(selection(c.objectId));
    }
    EXPECT_EQ(asked(), 1) << "a sensed focus keeps the wait";

    // B comes in between so that the object is chosen anew. That cuts the wait short, and the
    // total goes from 1 to 2.
    manager()->focusChosen(selection("B"));
    manager()->focusChosen(selection(c.objectId));
    EXPECT_EQ(asked(), 2);
    // The second failure started another wait. The object is chosen twice during it, yet the total
    // rises by one, from 2 to 3.
    manager()->focusChosen(selection(c.objectId));
    manager()->focusChosen(selection("B"));
    manager()->focusChosen(selection(c.objectId));
    EXPECT_EQ(asked(), 3) << "asked once in its next wait";
  }
}

// The visitor chose an object that is not on the device yet, and it arrives naming a group whose request waits after a
// failure: the group is asked for at once, so that the object is not kept off the screen for the group's wait.
TEST_F(PreviewFocusTest, AChosenObjectThatArrivesLaterHasItsWaitingGroupAskedAtOnce) {
  const auto downloads = useSchedulerOnAStoppedClock();
  const auto groupAsked = [&] { return downloadRequests->calledIds("getGroupData").count("GW"); };
  // KNOWN is already in the world, so its group is what has to be requested; failing that request
  // puts GW into its wait.
  addServerObject("KNOWN", {{"UserGroupId", "GW"}});
  manager()->focusChosen(selection("KNOWN"));
  runFailingEveryRequest(*downloads);
  // The second run sends no further group request, which proves that GW is waiting and not merely
  // unanswered.
  runFailingEveryRequest(*downloads);
  ASSERT_EQ(groupAsked(), 1) << "the group waits";

  manager()->focusChosen(selection("NEW"));
  // Drained and ticked by hand, because runFailingEveryRequest() would also fail the request for
  // NEW, which has to succeed here.
  drainMainQueue();
  downloads->tick();
  const auto asked = downloadRequests->pending("NEW");
  ASSERT_NE(asked, nullptr);
  // The object is stored before its request completes, so that the completion finds it together
  // with the name of its group.
  addServerObject("NEW", {{"UserGroupId", "GW"}});
  std::exchange(asked->complete, nullptr)(DataRequestStatus::success);
  // Sends and fails the group request that the arrival brought forward; the total goes from 1 to 2
  // although the clock has not moved.
  runFailingEveryRequest(*downloads);
  EXPECT_EQ(groupAsked(), 2);
}

// The camera's aim may waver between the object on screen and one whose request ends the connection. That one is
// asked for, lost, asked once more when the link is back, and then waits; no focus shortens the wait.
TEST_F(PreviewFocusTest, ASensedFocusWaveringToAnObjectThatEndsTheConnectionAsksForItTwiceAtMost) {
  // Shared with the scheduler, which may outlive the test.
  const auto approved = std::make_shared<bool>(true);
  const auto downloads = DownloadsManager::create(
      downloadRequests, [approved] { return *approved; }, false, [] { return std::chrono::steady_clock::time_point(); });
  SharedInstance<DownloadsManager>::replace(downloads);
  addServerObject("ON-SCREEN");
  manager()->focus(selection("ON-SCREEN"));
  ASSERT_EQ(screen->presentedIds(), QStringList{"ON-SCREEN"});
  // Stands in for runFailingEveryRequest(), which fails requests without touching the link. Here
  // the approval is withdrawn while the answer for ENDS is handled, so the scheduler sees a lost
  // connection; other requests end with nothingToDo on a link that is up.
  const auto run = [&] {
    drainMainQueue();
    downloads->tick();
    for (auto& call : downloadRequests->calls) {
      const auto complete = std::exchange(call.complete, nullptr);
      if (!complete) continue;
      // Its answer ends the connection, which is back at once.
      *approved = call.id != "ENDS";
      complete(*approved ? DataRequestStatus::nothingToDo : DataRequestStatus::failed);
      *approved = true;
    }
    drainMainQueue();
  };
  // Ten rounds give twenty scheduler runs, and ENDS is focused anew in each round. The total of 2
  // is the first request and the one repeat after the link came back.
  for (int waver = 0; waver < 10; ++waver) {
    manager()->focus(selection("ENDS"));
    run();
    manager()->focus(selection("ON-SCREEN"));
    run();
  }
  EXPECT_EQ(downloadRequests->calledIds("objectData").count("ENDS"), 2);
  EXPECT_TRUE(downloads->isDownloadPending(DownloadEntryType::object, "ENDS", false)) << "never given up";
}

TEST_F(PreviewFocusTest, TheBackHistoryGrowsWithEachPresentationAndIsCutAtAnObjectShownBefore) {
  for (const char* id : {"A", "B", "C"}) addServerObject(id);
  const auto historyIds = [] {
    QStringList ids;
    for (const auto& entry : manager()->prevObjectInfos()) ids.append(entry.objectId);
    return ids;
  };
  for (const char* id : {"A", "B", "C"}) manager()->focus(selection(id));
  // The history runs from the oldest to the newest and leaves out C, which is still on screen.
  EXPECT_EQ(historyIds(), (QStringList{"A", "B"}));

  // A is found at the front of [A, B], so the cut there leaves nothing. C, which was on screen, is
  // not added either.
  manager()->focus(selection("A"));
  EXPECT_EQ(historyIds(), QStringList{}) << "A and everything after it leave the history";

  for (const char* id : {"B", "C"}) manager()->focus(selection(id));
  ASSERT_EQ(historyIds(), (QStringList{"A", "B"}));
  // This focus stays pending and is not meant for the history. Going back works all the same: it
  // takes B from [A, B], leaves [A], and does not add C.
  manager()->focus(selection("D-unknown", std::nullopt, false, true, false));
  manager()->goBack(false);
  EXPECT_EQ(screen->presentedIds().last(), "B");
  EXPECT_EQ(historyIds(), QStringList{"A"}) << "going back adds nothing";
}

TEST_F(PreviewFocusTest, GoingBackKeepsTheEntrysActivatorAndManualFlagButNeverPlaysByItself) {
  addServerObject("A", {}, {{"ACT", {{"ActivatorType", "code"}, {"ForeignCode", "a"}}}});
  addServerObject("B");
  // The two entries differ in their manual flag, so the result shows whether going back takes it
  // from A's entry or from the object being left. Both ask for autoplay, which going back has to
  // switch off.
  manager()->focus(selection("A", "ACT", false, true));
  manager()->focus(selection("B", std::nullopt, true, true));
  ASSERT_TRUE(manager()->canGoBack(false));
  manager()->goBack(false);

  const auto& shown = manager()->presentedObjectInfo();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->objectId, "A");
  EXPECT_EQ(shown->activatorId, "ACT");
  EXPECT_FALSE(shown->isManualMode);
  EXPECT_FALSE(shown->allowAutoPlay);
  // An entry reached by going back is marked as not for the history, and with A taken out nothing
  // is left to go back to.
  EXPECT_FALSE(shown->useForBack);
  EXPECT_FALSE(screen->presentations.back().allowAutoPlay);
  EXPECT_FALSE(manager()->canGoBack(false));
}

TEST_F(PreviewFocusTest, ThePlayingFilterLetsThroughUnratedAndPositiveObjectsOnly) {
  addGroup("OFF", quietly);
  SettingsManager::shared()->playingFilter()->setGroupEnabled("OFF", false);
  addServerObject("SHOWN");
  addServerObject("FILTERED", {{"UserGroupId", "OFF"}});

  // The object and its group are both known, so the filter is what refuses it. The focus is
  // dropped rather than left pending.
  manager()->focus(selection("FILTERED"));
  EXPECT_TRUE(screen->presentations.empty());
  EXPECT_FALSE(manager()->focusedObjectInfo()) << "a refused focus does not block the home button";

  manager()->focus(selection("SHOWN"));
  EXPECT_EQ(screen->presentedIds(), QStringList{"SHOWN"});
}

TEST_F(PreviewFocusTest, TheLanguageChoiceOpensOnlyForAnObjectWithoutTheCurrentLanguage) {
  struct Case {
    const char* name;
    QJsonObject tags;
    std::map<QString, QJsonObject> media;
    bool opens;
  };
  const QJsonObject italian{{"MediaType", "speak"}, {"Language", "it"}};
  // The choice opens when the media name a language and neither the media nor a description covers
  // the current one. Media without a language do not count as foreign, and the suffix of
  // Description_en is enough to cover "en".
  const std::vector<Case> cases{
      {"no languages", {}, {{"M1", {{"MediaType", "speak"}}}}, false},
      {"the current language", {}, {{"M1", italian}, {"M2", {{"MediaType", "speak"}, {"Language", "en"}}}}, false},
      {"a description in the current language", {{"Description_en", "Hi"}}, {{"M1", italian}}, false},
      {"another language only", {}, {{"M1", italian}}, true}};
  // Fixed here so that the expectations do not depend on the language of the machine.
  SettingsManager::shared()->setCurrentLanguageId("en");
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The queue is shared by the cases, so an alert left by an earlier one would be taken for this
    // one's.
    AlertQueue::custom().clear();
    // Each case needs a new id, OBJ0 to OBJ3, since focusing the object already on screen would
    // present nothing.
    const QString id = QStringLiteral("OBJ%1").arg(index++);
    addServerObject(id, c.tags, {}, c.media);
    manager()->focus(selection(id));
    EXPECT_EQ(screen->presentedIds().last(), id);
    EXPECT_EQ(AlertQueue::custom().isPending(MainPreviewManager::languageSelectionAlertId), c.opens);
  }
}

TEST_F(PreviewFocusTest, RequiresHeadsetFollowsSilentModeTheObjectItsParentAndTheSpotsActivator) {
  struct Case {
    const char* name;
    bool silent;
    QJsonObject tags;
    std::optional<QString> spotActivatorId;
    bool required;
  };
  // "PARENT" has 6 characters and 30 dashes follow, which makes 36. The case below appends "/more"
  // for 41 characters, and only the cut back to 36 yields the id of this parent again.
  const QString longParent = "PARENT" + QString(30, QLatin1Char('-'));
  ASSERT_EQ(longParent.size(), 36);
  addServerObject(longParent, {{"RequireHeadset", "true"}});
  addServerObject("OFFPARENT", {{"RequireHeadset", "true"}, {"IsEnabled", "false"}});
  addServerObject("HEADSETSPOT", {{"RequireHeadset", "true"}});
  // The spot itself asks for no headset, so the answer depends on the activator it was reached
  // through: HEADSET has the tag, PLAIN has not, and INSPOT gets it from the object it points to.
  addServerObject(
      "SPOT", {},
      {{"HEADSET", {{"ActivatorType", "code"}, {"ForeignCode", "h"}, {"RequireHeadset", "true"}}},
       {"PLAIN", {{"ActivatorType", "code"}, {"ForeignCode", "p"}}},
       {"INSPOT", {{"ActivatorType", "code"}, {"ForeignCode", "s"}, {"ActivationObjectId", "HEADSETSPOT"}}}});
  const std::vector<Case> cases{
      {"plain", false, {}, std::nullopt, false},
      {"silent mode", true, {}, std::nullopt, true},
      {"own tag", false, {{"RequireHeadset", "true"}}, std::nullopt, true},
      {"own tag not exactly true", false, {{"RequireHeadset", "True"}}, std::nullopt, false},
      {"parent, its id cut to 36 characters", false, {{"ParentObjectId", longParent + "/more"}}, std::nullopt, true},
      {"disabled parent", false, {{"ParentObjectId", "OFFPARENT"}}, std::nullopt, false},
      {"spot reached through a headset activator", false, {}, QString("HEADSET"), true},
      {"spot reached through a plain activator", false, {}, QString("PLAIN"), false},
      {"spot reached through an activator of a headset spot", false, {}, QString("INSPOT"), true}};
  SettingsManager::shared()->setSilentModeEnabled(true);
  // Silent mode was switched on first, so it is the empty screen that gives false.
  EXPECT_FALSE(manager()->requiresHeadset()) << "nothing on screen, even in silent mode";
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsManager::shared()->setSilentModeEnabled(c.silent);
    const QString id = QStringLiteral("OBJ%1").arg(index++);
    addServerObject(id, c.tags);
    manager()->focus(selection(id, std::nullopt, true));
    ASSERT_EQ(screen->presentedIds().last(), id);
    // Set in each pass, also to nothing, so that the spot of the case before does not influence
    // this one.
    manager()->setExclusiveSpotInfo(c.spotActivatorId ? std::optional(selection("SPOT", c.spotActivatorId))
                                                      : std::nullopt);
    EXPECT_EQ(manager()->requiresHeadset(), c.required);
  }
}

// The server link holds the root object id and the usage counts; it is made here without a server to reach.
// The server's approval hands the root object to the main queue; whatever came on screen or on its way there in
// between stays.
TEST_F(PreviewFocusTest, TheRootObjectOfAnApprovalNeverReplacesWhatCameMeanwhile) {
  addServerObject("SHOWN");
  struct Case {
    const char* name;
    std::function<void()> meanwhile;
    std::optional<QString> focused;
    QStringList presented;
  };
  // SCANNED is not in the server world, so it stays pending and nothing is presented. SHOWN is
  // known and goes straight to the screen, which leaves no focus.
  const std::vector<Case> cases{
      {"nothing", [] {}, "ROOT", {}},
      {"a scan on its way", [this] { manager()->focus(selection("SCANNED")); }, "SCANNED", {}},
      {"an object shown", [this] { manager()->focus(selection("SHOWN")); }, std::nullopt, {"SHOWN"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The check is about what arrives in between, so each case starts with a manager that has
    // nothing pending and nothing on screen.
    SharedInstance<MainPreviewManager>::replace(MainPreviewManager::create(requests));
    screen->presentations.clear();
    manager()->setDelegate(screen);
    // This only queues the root focus; it takes effect in drainMainQueue(). The case's action has
    // to run between the two.
    MainPreviewFocus().focusRootObject("ROOT");
    c.meanwhile();
    drainMainQueue();
    const auto focused = manager()->focusedObjectInfo();
    EXPECT_EQ(focused ? std::optional(focused->objectId) : std::nullopt, c.focused);
    EXPECT_EQ(screen->presentedIds(), c.presented);
  }
}

// Makes the link the shared one and also keeps it in a member, so that tests can write the root
// object id and read the counts straight from persistentData().
class PreviewWithServerLinkTest : public PreviewFocusTest {
 protected:
  void SetUp() override {
    PreviewFocusTest::SetUp();
    link = ServerCommunicationManager::create(false);
    SharedInstance<ServerCommunicationManager>::replace(link);
  }
  void TearDown() override {
    // The shared reference goes first and the member second. What the link still has on the main
    // queue then runs in the drain instead of reaching into the next test.
    SharedInstance<ServerCommunicationManager>::reset();
    link.reset();
    drainMainQueue();
  }
  std::shared_ptr<ServerCommunicationManager> link;
};

TEST_F(PreviewWithServerLinkTest, AnAutomaticPresentationCountsTheObjectAndItsActivatorAManualOneNothing) {
  addServerObject("A", {}, {{"ACT", {{"ActivatorType", "code"}, {"ForeignCode", "a"}}}});
  addServerObject("B");
  // The two objects alternate because a sensed focus on the object already on screen counts
  // nothing. A is presented twice automatically and ends at 2; B, shown twice in manual mode, gets
  // no entry at all.
  manager()->focus(selection("B", std::nullopt, true));
  manager()->focus(selection("A", "ACT"));
  manager()->focus(selection("B", std::nullopt, true));
  manager()->focus(selection("A", "ACT"));

  const auto& counts = link->persistentData().userExperienceData;
  ASSERT_TRUE(counts.count("object:A"));
  EXPECT_EQ(counts.at("object:A").callCounter, 2);
  EXPECT_FALSE(counts.count("object:B"));
  // The activator is counted under a longer key below the object's. The search uses its prefix and
  // the activator id, so the test does not depend on the exact format.
  const auto activatorCounts = std::find_if(counts.begin(), counts.end(), [](const auto& entry) {
    return entry.first.startsWith("object:A/") && entry.first.contains("ACT");
  });
  ASSERT_NE(activatorCounts, counts.end());
  EXPECT_EQ(activatorCounts->second.callCounter, 2);
}

// Plays nothing and counts the stops.
class StopCountingAudio : public AudioDataManager {
 public:
  void stop() override { ++stops; }
  int stops = 0;
};

class ObjectOnScreenTest : public PreviewWithServerLinkTest {
 protected:
  void SetUp() override {
    PreviewWithServerLinkTest::SetUp();
    SharedInstance<AudioDataManager>::replace(audio);
  }
  void TearDown() override {
    // Undone in the reverse order of the set-up: the audio manager goes before the link.
    SharedInstance<AudioDataManager>::reset();
    PreviewWithServerLinkTest::TearDown();
  }

  // An object that was never counted has no entry and gives 0. The lookup takes the exact key, so
  // counts of the object's activators are not included.
  int uses(const QString& objectId) const {
    const auto& counts = link->persistentData().userExperienceData;
    const auto count = counts.find("object:" + objectId);
    return count == counts.end() ? 0 : count->second.callCounter;
  }

  std::shared_ptr<StopCountingAudio> audio = std::make_shared<StopCountingAudio>();
};

// "T" is on screen, shown after "A". A scan is the visitor's act: one that brings "T" presents it again with the
// scan's autoplay, so that it is heard again, and counts its use, but "T" does not become its own way back. Sensing
// that brings it again starts and stops nothing. Another object stops what plays, scanned or sensed, and "T" is the
// way back to it.
TEST_F(ObjectOnScreenTest, AScanPresentsItAgainToBeHeardSensingLeavesItAndItsSoundAlone) {
  // An empty presented value means that the act must bring nothing new to the screen. The stops
  // are those caused by the act alone, while history is the full length afterwards.
  struct Case {
    const char* name;
    std::function<void()> act;
    std::optional<QString> presented;
    bool autoPlay;
    int stops;
    std::size_t history;
  };
  Info aimed = selection("T", std::nullopt, false, true);
  // The scan flag is what sets this apart from a sensed focus, which would leave the object on
  // screen alone.
  aimed.isScan = true;
  // Each case starts with T on screen and [A] as history. Bringing T again keeps the length at 1;
  // showing B adds T, giving [A, T] and a length of 2.
  const std::vector<Case> cases{
      {"its code scanned", [] { MainPreviewFocus().focusScannedObject("T", QString("CODE")); }, "T", false, 1, 1},
      {"its picture in the scan screen's aim", [&] { manager()->focus(aimed); }, "T", true, 1, 1},
      {"its code read again while the scan screen stays open",
       [] { MainPreviewFocus().focusSensedObject("T", QString("CODE")); }, std::nullopt, false, 0, 1},
      {"a sensed focus of it", [this] { manager()->focus(selection("T")); }, std::nullopt, false, 0, 1},
      {"another object's code scanned", [] { MainPreviewFocus().focusScannedObject("B", std::nullopt); }, "B", false, 1,
       2},
      {"a sensed focus of another object", [this] { manager()->focus(selection("B")); }, "B", false, 1, 2},
  };
  const QString autoPlaying = " with autoplay";
  // Joins id and autoplay into one text such as "T with autoplay", so a single comparison covers
  // both along with the number of presentations.
  const auto presentations = [&] {
    QStringList shown;
    for (const auto& shownOnce : screen->presentations)
      shown.append(shownOnce.objectId + (shownOnce.allowAutoPlay ? autoPlaying : ""));
    return shown;
  };
  addServerObject("A");
  addServerObject("B");
  addServerObject("T", {}, {{"CODE", {{"ActivatorType", "code"}, {"ForeignCode", "t"}}}});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The case before may have left B on screen and a longer history, so the manager is rebuilt.
    // The link is not, which is why the uses are compared with a baseline.
    SharedInstance<MainPreviewManager>::replace(MainPreviewManager::create(requests));
    manager()->setDelegate(screen);
    manager()->focus(selection("A"));
    manager()->focus(selection("T"));
    ASSERT_EQ(manager()->prevObjectInfos().size(), 1u);
    // The two focuses of the set-up also presented objects and may have stopped sound, so both
    // records restart just before the act.
    screen->presentations.clear();
    audio->stops = 0;
    // When nothing is to be presented, the count of T is watched, to show that it stays unchanged.
    const QString counted = c.presented.value_or("T");
    const int usesBefore = uses(counted);

    c.act();
    const QString expected = c.presented.value_or(QString()) + (c.autoPlay ? autoPlaying : "");
    EXPECT_EQ(presentations(), c.presented ? QStringList{expected} : QStringList{});
    EXPECT_EQ(audio->stops, c.stops);
    EXPECT_EQ(manager()->prevObjectInfos().size(), c.history);
    EXPECT_EQ(uses(counted), usesBefore + (c.presented ? 1 : 0));
  }
}

TEST_F(PreviewWithServerLinkTest, TheHomeButtonGoesToTheSpotOrTheRootObjectUnlessAFocusIsPending) {
  struct Case {
    const char* name;
    bool pending;
    bool evenIfPending;
    bool clearHistory;
    bool inSpot;
    std::optional<QString> focused;
    bool manual;
  };
  // A pending focus wins unless the call is forced. A spot comes before the root object, but not
  // when the history is cleared as well.
  const std::vector<Case> cases{{"pending", true, false, false, false, "PENDING", false},
                                {"pending, forced", true, true, false, false, "ROOT", true},
                                {"idle", false, false, false, false, "ROOT", true},
                                {"in a spot", false, false, false, true, "SPOT", false},
                                {"in a spot, history cleared", false, false, true, true, "ROOT", true}};
  // ROOT, SPOT and PENDING are never added to the server world, so a focus on them stays pending
  // and its target can be read afterwards.
  link->persistentData().rootObjectId = "ROOT";
  for (const char* id : {"A", "B"}) addServerObject(id);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the focus left pending by the case before and restores a history of [A] with B on
    // screen, also after a case that cleared it.
    manager()->focus(selection("A"));
    manager()->focus(selection("B"));
    manager()->setExclusiveSpotInfo(c.inSpot ? std::optional(selection("SPOT")) : std::nullopt);
    // Comes after A and B, since a focus on either would take its place.
    if (c.pending) manager()->focus(selection("PENDING", std::nullopt, false));
    manager()->goToRootObject(c.evenIfPending, c.clearHistory);
    ASSERT_TRUE(manager()->focusedObjectInfo());
    EXPECT_EQ(manager()->focusedObjectInfo()->objectId, c.focused);
    EXPECT_EQ(manager()->focusedObjectInfo()->isManualMode, c.manual);
    EXPECT_EQ(manager()->prevObjectInfos().empty(), c.clearHistory);
  }
}

// A focus whose object or group the server refused no longer holds the home button; the visitor who chose or scanned
// it is told, sensing is not. A focus waiting for a link that is down keeps waiting, and the home button waits too.
TEST_F(PreviewWithServerLinkTest, AFocusThatCannotComeLetsTheHomeButtonGoAndOnlyTheVisitorsOwnIsTold) {
  struct Case {
    const char* name;
    std::function<void()> act;
    QString askedId;
    DataRequestStatus answer;
    bool linkStaysUp;
    bool dropped;
    bool told;
  };
  Info scanned = selection("HELD");
  scanned.isScan = true;
  // A damaged answer stands for a refusal and drops the focus. A failed one with the link down
  // leaves it waiting, so nobody is told yet.
  const std::vector<Case> cases{
      {"a tile chosen, the object refused", [this] { manager()->focusChosen(selection("NEW")); }, "NEW",
       DataRequestStatus::damaged, true, true, true},
      {"a code scanned, its group refused", [&] { manager()->focus(scanned); }, "GW", DataRequestStatus::damaged, true,
       true, true},
      {"sensed, the object refused", [this] { manager()->focus(selection("NEW")); }, "NEW", DataRequestStatus::damaged,
       true, true, false},
      {"a tile chosen, the link down", [this] { manager()->focusChosen(selection("NEW")); }, "NEW",
       DataRequestStatus::failed, false, false, false},
  };
  link->persistentData().rootObjectId = "ROOT";
  // HELD itself is known, which leaves its group GW as the request that the scanned case has to
  // answer.
  addServerObject("HELD", {{"UserGroupId", "GW"}});
  // Shared with the scheduler, which may outlive the test.
  const auto approved = std::make_shared<bool>(true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AlertQueue::sequenced().clear();
    // NEW and GW are each asked for in more than one case, so a new scheduler makes sure that an
    // earlier refusal or wait does not suppress the request.
    const auto downloads = DownloadsManager::create(downloadRequests, [approved] { return *approved; });
    SharedInstance<DownloadsManager>::replace(downloads);
    *approved = true;
    c.act();
    drainMainQueue();
    downloads->tick();
    const auto call = downloadRequests->pending(c.askedId);
    ASSERT_NE(call, nullptr);
    *approved = c.linkStaysUp;
    // The link state was set just before, because the scheduler has to see it while it handles the
    // answer.
    std::exchange(call->complete, nullptr)(c.answer);
    drainMainQueue();
    EXPECT_EQ(!manager()->focusedObjectInfo(), c.dropped);
    EXPECT_EQ(AlertQueue::sequenced().isPending(MainPreviewManager::objectUnavailableAlertId), c.told);

    // Not forced, so a focus that is still pending keeps its place; ROOT appears only where the
    // focus was dropped.
    manager()->goToRootObject(false, false);
    ASSERT_TRUE(manager()->focusedObjectInfo());
    EXPECT_EQ(manager()->focusedObjectInfo()->objectId, c.dropped ? "ROOT" : c.askedId);
    // A request never answered holds the scheduler, which holds the requests.
    downloadRequests->calls.clear();
  }
}

// Nothing that leads to the server left outlives a switch: neither the focus on its way, nor the back history, nor the
// spot, nor the object shown last; the object on screen never becomes a way back to it.
TEST_F(PreviewWithServerLinkTest, ASwitchOfServerForgetsTheFocusOnItsWayTheBackHistoryTheSpotAndTheObjectShownLast) {
  for (const char* id : {"A", "B"}) addServerObject(id);
  manager()->focus(selection("A"));
  manager()->focus(selection("B"));
  manager()->setExclusiveSpotInfo(selection("B"));
  // Unknown to the server world, so it stays pending while B remains on screen with A behind it.
  // The switch thus finds all the states it has to clear.
  manager()->focus(selection("ON-ITS-WAY"));
  ASSERT_TRUE(manager()->canGoBack(true));

  MainPreviewManager::switchServerMode(true);
  EXPECT_FALSE(manager()->focusedObjectInfo());
  EXPECT_FALSE(manager()->canGoBack(true));
  EXPECT_FALSE(manager()->exclusiveSpotInfo());
  EXPECT_FALSE(SettingsManager::shared()->lastShownObjectId());

  // The groups from the set-up belonged to the server that was left, so the group is added again
  // for the new object to be presented.
  addGroup(QString(), quietly);
  addServerObject("NEW-SERVERS");
  manager()->focus(selection("NEW-SERVERS"));
  EXPECT_EQ(screen->presentedIds().last(), "NEW-SERVERS");
  // B was on screen before the switch and would normally become the way back from this object.
  EXPECT_FALSE(manager()->canGoBack(true));
}

TEST_F(PreviewWithServerLinkTest, TheFirstUseFocusesTheLastShownObjectElseTheRootObjectElseNothing) {
  struct Case {
    std::optional<QString> lastShown;
    std::optional<QString> root;
    std::optional<QString> focused;
  };
  const std::vector<Case> cases{
      {"LAST", "ROOT", "LAST"}, {std::nullopt, "ROOT", "ROOT"}, {std::nullopt, std::nullopt, std::nullopt}};
  for (const auto& c : cases) {
    SettingsManager::shared()->setLastShownObjectId(c.lastShown);
    link->persistentData().rootObjectId = c.root;
    // Settings and root id are in place before the shared manager is dropped, because the next
    // shared() call makes a new one that takes its first focus from them.
    SharedInstance<MainPreviewManager>::reset();
    const auto focused = MainPreviewManager::shared()->focusedObjectInfo();
    EXPECT_EQ(focused ? std::optional(focused->objectId) : std::nullopt, c.focused);
    if (focused) {
      // An object focused at the start was not chosen by the visitor just now: it must not play by
      // itself, but it may enter the back history.
      EXPECT_TRUE(focused->isManualMode);
      EXPECT_FALSE(focused->allowAutoPlay);
      EXPECT_TRUE(focused->useForBack);
      EXPECT_FALSE(focused->activatorId);
    }
  }
}

}  // namespace

}  // namespace preview_focus_test
