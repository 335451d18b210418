/*
 * Checks two ways in which an object is held back: a lock that needs an unlocking activator, and
 * an exclusive spot that asks before it is entered. In both, focusing the object queues an alert
 * instead of presenting it, and a tapped row decides what follows. For spots the request is posted
 * to the main queue, so a test must drain that queue before it looks for the alert. Once a spot is
 * in force it affects the downloads, going back and the scanner until an object outside it is
 * focused.
 */
#include "playback/AlertsOnScreen.h"
#include "playback/PreviewFixture.h"

#include "model/UserData.h"
#include "model/UserServerData.h"
#include "platform/app/UrlOpener.h"
#include "sensing/PhysicalObjectsManager.h"
#include "server/ServerCommunicationManager.h"
#include "support/RecordingUrlOpener.h"

namespace locked_objects_and_spots_test {

namespace {

// Counts notices without looking at who sent them or which key changed, so the expected number
// must cover everything the manager reports.
class CountingObserver : public Observer {
 public:
  void objectChanged(const std::shared_ptr<Observable>&, const QString&, bool) override { ++notices; }
  int notices = 0;
};

// Differs from the plain activator in "UnlockObject", not in type: both are reached by a code.
const QJsonObject unlocking{{"ActivatorType", "code"}, {"ForeignCode", "u"}, {"UnlockObject", "true"}};
const QJsonObject plain{{"ActivatorType", "code"}, {"ForeignCode", "p"}};

class LockedObjectsTest : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    addServerObject("LOCKED", {{"NeedUnlock", "true"}}, {{"UNLOCK", unlocking}, {"PLAIN", plain}});
  }
  // Sets a user id along with the right and replaces the general rights held before.
  static void grantGeneralRights(const QString& rights) {
    const auto user = SettingsManager::shared()->userData();
    user->setUserId(QStringLiteral("U1"));
    user->setGeneralRights(UserData::RightData(QSet<QString>{rights}));
  }
  // One alert id serves all locked objects, so this does not tell which object was refused.
  bool lockedAlertPending() const { return AlertQueue::custom().isPending(MainPreviewManager::objectLockedAlertId); }
};

TEST_F(LockedObjectsTest, OnlyTheActivatorItWasReachedThroughOrElseANearOneUnlocksAnObject) {
  struct Case {
    const char* name;
    std::optional<QString> activatorId;
    QStringList nearActivatorIds;
    bool unlocked;
  };
  // A given activator decides alone: through "PLAIN" the object stays locked even with "UNLOCK"
  // near. The near ones count only when no activator is given, and then one that unlocks is
  // enough, wherever it stands in the list. "GONE" is not an activator of this object and is
  // passed over.
  const std::vector<Case> cases{{"reached through the unlocking activator", "UNLOCK", {}, true},
                                {"reached through another, the unlocking one near", "PLAIN", {"UNLOCK"}, false},
                                {"no activator, the unlocking one near", std::nullopt, {"PLAIN", "UNLOCK"}, true},
                                {"no activator, only another near", std::nullopt, {"PLAIN", "GONE"}, false},
                                {"no activator, nothing near", std::nullopt, {}, false}};
  const auto object = localObject("LOCKED");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MainPreviewManager::isUnlockedByNearActivator(*object, c.activatorId, c.nearActivatorIds), c.unlocked);
  }
}

TEST_F(LockedObjectsTest, ALockedObjectIsRefusedWithOneAlertAndShownThroughItsUnlockingActivator) {
  addServerObject("LOCKED2", {{"NeedUnlock", "true"}});
  manager()->focus(selection("LOCKED", "PLAIN", true));
  manager()->focus(selection("LOCKED2", std::nullopt, true));
  EXPECT_TRUE(screen->presentations.empty());
  EXPECT_TRUE(lockedAlertPending());
  EXPECT_EQ(AlertQueue::custom().count(), 1u) << "the second locked object raises no second alert";
  EXPECT_FALSE(manager()->focusedObjectInfo());
  // Each refusal closes the camera, including the second one that raises no alert of its own.
  EXPECT_EQ(screen->cameraClosings, 2);

  // The waiting alert does not stand in the way of the right activator, and the unlocking is
  // remembered on the object.
  manager()->focus(selection("LOCKED", "UNLOCK"));
  EXPECT_EQ(screen->presentedIds(), QStringList{"LOCKED"});
  EXPECT_TRUE(localObject("LOCKED")->wasUnlocked());
}

TEST_F(LockedObjectsTest, DeveloperModeOpensALockForADeveloperOnlyAndOnlyThisOnce) {
  SettingsManager::shared()->setDeveloperMode(true);
  manager()->focus(selection("LOCKED", std::nullopt, true));
  EXPECT_TRUE(screen->presentations.empty()) << "the stored switch alone grants nothing";
  EXPECT_TRUE(lockedAlertPending());

  grantGeneralRights("developer");
  manager()->focus(selection("LOCKED", std::nullopt, true));
  EXPECT_EQ(screen->presentedIds(), QStringList{"LOCKED"});
  // The developer's pass is not stored on the object, so its lock stays in force for the next
  // time.
  EXPECT_FALSE(localObject("LOCKED")->wasUnlocked());
}

TEST_F(LockedObjectsTest, TheAlertListsTheHintsAndAnAdministratorCanUnlockByHandForGood) {
  SettingsManager::shared()->setCurrentLanguageId("en");
  // Both activators have a description and so give a hint, although neither has "UnlockObject".
  // The activators of "LOCKED" have no description, which is why that object shows none. Only the
  // first has coordinates to lead to.
  addServerObject("HINTED", {{"NeedUnlock", "true"}},
                  {{"AT-FOUNTAIN",
                    {{"ActivatorType", "location"},
                     {"ObjectCoords", "lat:48.100000,lon:11.500000,rad:20.000000"},
                     {"Description", "At the fountain"}}},
                   {"SECRET", {{"ActivatorType", "code"}, {"ForeignCode", "s"}, {"Description", "Ask at the desk"}}}});
  grantGeneralRights("admin");
  AlertsOnScreen screenAlerts;
  manager()->focus(selection("HINTED"));
  auto* alert = screenAlerts.customAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->alertStyle(), AlertStyle::sheet);
  EXPECT_EQ(alert->titleLabel()->text(), "Locked object");
  EXPECT_EQ(alert->subtitleLabel()->text(), "Find one of these to unlock this object:");
  // The two hints come first in an order that is not checked; the fixed rows start at index 2.
  const QStringList titles = AlertsOnScreen::cellTitles(alert);
  EXPECT_EQ(titles.size(), 4);
  EXPECT_TRUE(titles.contains("At the fountain"));
  EXPECT_TRUE(AlertsOnScreen::cell(alert, "At the fountain")->isActive());
  EXPECT_FALSE(AlertsOnScreen::cell(alert, "Ask at the desk")->isActive()) << "a hint without a place";
  EXPECT_EQ(titles.mid(2), (QStringList{"Unlock as administrator", "Cancel"}));
  screenAlerts.saveAlert("ObjectLocked-hints");

  // A hint with a place offers the navigation apps with the way there, and opens nothing by itself.
  const auto urls = std::make_shared<RecordingUrlOpener>();
  // Records opened addresses, so that the test can show that none was opened.
  SharedInstance<UrlOpener>::replace(urls);
  AlertsOnScreen::tap(AlertsOnScreen::cell(alert, "At the fountain"));
  // Latitude first, then longitude, as in "lat:48.100000,lon:11.500000"; the radius plays no part
  // in the way there.
  EXPECT_EQ(screen->navigations, (std::vector<std::pair<double, double>>{{48.1, 11.5}}));
  EXPECT_TRUE(urls->opened.isEmpty());
  EXPECT_TRUE(screen->presentations.empty());
  // Showing the way unlocks nothing, so focusing the object again must raise the alert anew.
  manager()->focus(selection("HINTED"));
  alert = screenAlerts.customAlert();
  ASSERT_NE(alert, nullptr);

  AlertsOnScreen::tap(AlertsOnScreen::cell(alert, "Unlock as administrator"));
  EXPECT_EQ(screen->presentedIds(), QStringList{"HINTED"});
  EXPECT_TRUE(localObject("HINTED")->wasUnlocked());

  // Another object is shown in between, so that the return to "HINTED" is a new presentation and
  // proves that the unlocking lasts.
  manager()->focus(selection("LOCKED", "UNLOCK", true));
  manager()->focus(selection("HINTED"));
  EXPECT_EQ(screen->presentedIds(), (QStringList{"HINTED", "LOCKED", "HINTED"})) << "no alert the second time";
}

// No right is granted here and the activators have no descriptions, so both sources of further
// rows are absent.
TEST_F(LockedObjectsTest, WithoutHintsAndWithoutTheAdministratorRightOnlyCancelIsOffered) {
  AlertsOnScreen screenAlerts;
  manager()->focus(selection("LOCKED", "PLAIN"));
  auto* alert = screenAlerts.customAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->subtitleLabel()->text(), "This object is still locked. Keep exploring to unlock it.");
  EXPECT_EQ(AlertsOnScreen::cellTitles(alert), QStringList{"Cancel"});
  screenAlerts.saveAlert("ObjectLocked-noHints");
  AlertsOnScreen::tap(AlertsOnScreen::cell(alert, "Cancel"));
  EXPECT_TRUE(screen->presentations.empty());
  EXPECT_FALSE(lockedAlertPending());
}

// "INSIDE" belongs to the spot through its parent id, and "OUTSIDE" has no tie to it. Staying in
// the spot or leaving it depends on this difference.
class ExclusiveSpotsTest : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    addServerObject("SPOT", {{"ActivationRole", "exclusive"}, {"Description", "Old town"}});
    addServerObject("INSIDE", {{"ParentObjectId", "SPOT"}});
    addServerObject("OUTSIDE");
  }
  // True only while the request waits in the queue or is otherwise pending; the id is shared by
  // all spots.
  bool requestPending() const { return AlertQueue::custom().isPending(MainPreviewManager::exclusiveRequestAlertId); }
  // The queue is drained between focus and alert because the request is posted there. A failed
  // ASSERT ends this helper alone, not the test that called it.
  void enterSpot(AlertsOnScreen& screenAlerts) {
    manager()->focus(selection("SPOT"));
    drainMainQueue();
    auto* alert = screenAlerts.customAlert();
    ASSERT_NE(alert, nullptr);
    AlertsOnScreen::tap(AlertsOnScreen::cell(alert, "Enter spot"));
  }
};

TEST_F(ExclusiveSpotsTest, AnAutomaticActivationAsksOnceAndEnteringPresentsTheSpotWithItsPriority) {
  AlertsOnScreen screenAlerts;
  manager()->focus(selection("SPOT"));
  EXPECT_FALSE(requestPending()) << "asked only after the activation has finished";
  drainMainQueue();
  EXPECT_TRUE(requestPending());
  // Focused again while the first request is still unanswered, which must not lead to a second
  // one.
  manager()->focus(selection("SPOT"));
  drainMainQueue();
  // Adds the alert on screen to those waiting, so the sum is 1 wherever the single request happens
  // to be.
  EXPECT_EQ(AlertQueue::custom().count() + (AlertQueue::custom().currentId() ? 1u : 0u), 1u);
  EXPECT_TRUE(screen->presentations.empty());

  auto* alert = screenAlerts.customAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->titleLabel()->text(), "Enter spot");
  EXPECT_EQ(alert->subtitleLabel()->text(), "Only the content of “Old town” will play until you leave the spot.");
  EXPECT_EQ(AlertsOnScreen::cellTitles(alert), (QStringList{"Enter spot", "Cancel"}));
  screenAlerts.saveAlert("ExclusiveRequest");
  AlertsOnScreen::tap(AlertsOnScreen::cell(alert, "Enter spot"));

  ASSERT_TRUE(manager()->exclusiveSpotInfo());
  EXPECT_EQ(manager()->exclusiveSpotInfo()->objectId, "SPOT");
  // Entering also registers the spot for download under a fixed key, with everything below it, at
  // priority 10.
  const auto entry = DownloadsManager::shared()->priorityObjectsMap().at(MainPreviewManager::exclusiveDownloadKey);
  EXPECT_EQ(entry->id, "SPOT");
  EXPECT_EQ(entry->priority, 10);
  EXPECT_EQ(entry->mode, DownloadsManager::DownloadMode::objectRecursive);
  EXPECT_EQ(screen->exclusiveModeChanges, 1);
  EXPECT_EQ(screen->presentedIds(), QStringList{"SPOT"});

  // The spot is already in force, so focusing it once more must pass without a question.
  manager()->focus(selection("SPOT", std::nullopt, false, false, false));
  drainMainQueue();
  EXPECT_FALSE(requestPending()) << "the spot in force is not asked for again";
}

TEST_F(ExclusiveSpotsTest, ADescendantKeepsTheSpotAndAnyOtherObjectLeavesIt) {
  AlertsOnScreen screenAlerts;
  enterSpot(screenAlerts);
  const auto watcher = std::make_shared<CountingObserver>();
  // Added after the spot was entered, so entering is not part of the count. The three notices are
  // the presentation of "INSIDE", that of "OUTSIDE", and the leaving of the spot.
  manager()->addObserver("test", watcher);

  manager()->focus(selection("INSIDE"));
  EXPECT_TRUE(manager()->exclusiveSpotInfo());
  EXPECT_TRUE(manager()->canGoBack(false)) << "back leads to the spot itself";
  manager()->focus(selection("OUTSIDE", std::nullopt, true));
  drainMainQueue();
  EXPECT_FALSE(manager()->exclusiveSpotInfo());
  // One change for entering and one for leaving.
  EXPECT_EQ(screen->exclusiveModeChanges, 2);
  // The download entry made on entering has to go with the spot, or its content would keep its
  // priority.
  EXPECT_FALSE(DownloadsManager::shared()->priorityObjectsMap().count(MainPreviewManager::exclusiveDownloadKey));
  EXPECT_EQ(watcher->notices, 3) << "each presentation, and the spot's leaving on its own";
}

TEST_F(ExclusiveSpotsTest, InsideASpotBackIsBarredOnlyWhereItWouldLeaveTheSpot) {
  manager()->focus(selection("OUTSIDE"));
  manager()->focus(selection("INSIDE"));
  // Puts the spot in force directly, without presenting it. The history then leads from "INSIDE"
  // back to "OUTSIDE", which would leave the spot, whereas in the test above it leads back to the
  // spot itself. Passing true lifts the bar.
  manager()->setExclusiveSpotInfo(selection("SPOT"));
  EXPECT_FALSE(manager()->canGoBack(false));
  EXPECT_TRUE(manager()->canGoBack(true));
}

TEST_F(ExclusiveSpotsTest, AManualChoiceOfASpotSkipsTheRequestAndABackgroundObjectBecomesAnActiveSpot) {
  addServerObject("BACKGROUND", {{"ActivationRole", "background"}});
  // The third argument marks a choice made by hand, and the user who made it need not be asked
  // again.
  manager()->focus(selection("SPOT", std::nullopt, true));
  drainMainQueue();
  EXPECT_FALSE(requestPending());
  EXPECT_EQ(screen->presentedIds(), QStringList{"SPOT"});

  manager()->focus(selection("BACKGROUND"));
  EXPECT_EQ(screen->presentedIds().last(), "BACKGROUND");
  // A background object is presented without a request, and its id joins the active entered spots.
  EXPECT_TRUE(PhysicalObjectsManager::shared()->activeEnteredSpotIds().contains("BACKGROUND"));
}

TEST_F(ExclusiveSpotsTest, CancellingTheRequestEmptiesTheHistoryAndFocusesTheRootObject) {
  const auto link = ServerCommunicationManager::create(false);
  SharedInstance<ServerCommunicationManager>::replace(link);
  // "ROOT" is never added as an object, so the test looks at the focus and not at the
  // presentations.
  link->persistentData().rootObjectId = "ROOT";
  AlertsOnScreen screenAlerts;
  // Fills the history first, as an empty one after "Cancel" would otherwise prove nothing.
  manager()->focus(selection("OUTSIDE"));
  manager()->focus(selection("INSIDE"));
  manager()->focus(selection("SPOT"));
  drainMainQueue();
  auto* alert = screenAlerts.customAlert();
  ASSERT_NE(alert, nullptr);
  AlertsOnScreen::tap(AlertsOnScreen::cell(alert, "Cancel"));

  EXPECT_FALSE(manager()->exclusiveSpotInfo());
  EXPECT_TRUE(manager()->prevObjectInfos().empty());
  ASSERT_TRUE(manager()->focusedObjectInfo());
  EXPECT_EQ(manager()->focusedObjectInfo()->objectId, "ROOT");
  // The replaced instance would carry its root object into later tests.
  SharedInstance<ServerCommunicationManager>::reset();
}

TEST_F(ExclusiveSpotsTest, TheScannerIsOffOnlyInsideASpotThatAsksForIt) {
  // The tag alone matters here: "QUIET" has no exclusive role and is made the spot in force by
  // hand. "SPOT" lacks the tag, so being inside it leaves the scanner on.
  addServerObject("QUIET", {{"TryDisableScanner", "true"}});
  EXPECT_TRUE(manager()->isScannerEnabled());
  manager()->setExclusiveSpotInfo(selection("SPOT"));
  EXPECT_TRUE(manager()->isScannerEnabled());
  manager()->setExclusiveSpotInfo(selection("QUIET"));
  EXPECT_FALSE(manager()->isScannerEnabled());
}

}  // namespace

}  // namespace locked_objects_and_spots_test
