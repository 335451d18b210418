#include "ui/camera/CameraSelectionModel.h"

#include "core/AlertQueue.h"
#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
#include "playback/MainPreviewManager.h"
#include "server/DownloadsManager.h"
#include "server/FakeDataRequest.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"
#include "ui/camera/CameraWorld.h"

#include <gtest/gtest.h>

namespace camera_selection_model_test {

namespace {

using State = AudioDataManager::State;
const QString parentSoundtrack = MediaEntryData::parentSoundtrackKey;
const QString autoPlay = MediaEntryData::allowAutoPlayKey;

// Records what is handed to playback, in a state the test sets.
class RecordingAudio : public AudioDataManager {
 public:
  State state() const override { return current; }
  bool play(const QString& name, bool /*isUtterance*/, const QString& /*languageId*/, bool headsetOnly) override {
    played << name;
    earpiece << headsetOnly;
    return true;
  }
  void stop() override { ++stops; }

  State current = State::idle;
  QStringList played;
  QList<bool> earpiece;
  int stops = 0;
};

class RecordingScreen : public CameraSelectionModel {
 public:
  QStringList calls;
  bool headsetConnected = false;

 protected:
  void redrawOverlays() override { calls << "redrawOverlays"; }
  void updateControls() override { calls << "updateControls"; }
  void refreshAvatar(bool showSilentWarning) override {
    calls << (showSilentWarning ? "refreshAvatar(warning)" : "refreshAvatar");
  }
  void updateMatchedLabels(double delay, bool keepVisible) override {
    calls << QString("updateMatchedLabels(%1,%2)").arg(delay).arg(keepVisible);
  }
  void stopCamera() override { calls << "stopCamera"; }
  bool isHeadsetConnected() const override { return headsetConnected; }
};

// The spoken text file of an entry of "SEL", as the test world names it.
QString text(const QString& mediaId) { return "T-SEL-" + mediaId; }

class CameraSelectionModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CameraWorld::prepare();
    SharedInstance<AudioDataManager>::replace(audio);
    // No server here: the priorities are only recorded.
    SharedInstance<DownloadsManager>::replace(
        DownloadsManager::create(std::make_shared<FakeDataRequest>(), [] { return false; }));
  }

  // "SEL" with the main speak "M" and its sub speaks "S1" (not for autoplay), "S2" and "S3"; the activator "ACT".
  void addSelectable(CameraWorld::Tags tags = {}) {
    CameraWorld::addObject("SEL", tags,
                           {{"M", {}},
                            {"S1", {{parentSoundtrack, "M"}, {autoPlay, "false"}}},
                            {"S2", {{parentSoundtrack, "M"}}},
                            {"S3", {{parentSoundtrack, "M"}}}},
                           {{"ACT", {}}});
  }

  static std::optional<QString> priorityObject(const QString& key) {
    const auto& map = DownloadsManager::shared()->priorityObjectsMap();
    const auto found = map.find(key);
    return found == map.end() ? std::nullopt : std::optional(found->second->id);
  }

  std::shared_ptr<RecordingAudio> audio = std::make_shared<RecordingAudio>();
  RecordingScreen screen;
};

TEST_F(CameraSelectionModelTest, FocusIsRefusedForThePlayingOrAlreadyPendingObject) {
  screen.setCurrentPlayedObjectId("PLAYING");
  EXPECT_FALSE(screen.focusObject("PLAYING", std::nullopt, false));
  EXPECT_FALSE(screen.focusedObjectInfo());

  EXPECT_TRUE(screen.focusObject("SEL", "ACT", true));
  EXPECT_EQ(priorityObject(CameraSelectionModel::focusedPriorityKey), "SEL");
  EXPECT_FALSE(screen.focusObject("SEL", std::nullopt, false));
  EXPECT_EQ(screen.focusedObjectInfo()->activatorId, "ACT");

  // Leaving the screen withdraws the priority but keeps the focus for the next appearance.
  screen.removeDownloadPriorities();
  EXPECT_EQ(priorityObject(CameraSelectionModel::focusedPriorityKey), std::nullopt);
  EXPECT_EQ(screen.focusedObjectInfo()->objectId, "SEL");
}

TEST_F(CameraSelectionModelTest, APendingFocusWaitsWhileAnythingPlaysOrItsObjectIsMissing) {
  addSelectable();
  for (const auto state : {State::playing, State::paused, State::recording}) {
    audio->current = state;
    screen.focusObject("SEL", std::nullopt, false);
    EXPECT_FALSE(screen.applyFocusedObject(false));
    EXPECT_TRUE(screen.calls.isEmpty());
  }
  audio->current = State::idle;
  screen.focusObject("NOT-YET-HERE", std::nullopt, false);
  EXPECT_FALSE(screen.applyFocusedObject(false));
  EXPECT_EQ(screen.focusedObjectInfo()->objectId, "NOT-YET-HERE");
  EXPECT_EQ(screen.calls, QStringList({"redrawOverlays", "updateControls"}));
}

TEST_F(CameraSelectionModelTest, AppliedFocusSelectsAndPlaysTheFirstMainSpeak) {
  addSelectable();
  screen.focusObject("SEL", std::nullopt, false);
  EXPECT_TRUE(screen.applyFocusedObject(true));

  EXPECT_FALSE(screen.focusedObjectInfo());
  EXPECT_EQ(screen.selectedObjectInfo()->objectId, "SEL");
  EXPECT_EQ(screen.lastPlayedMainSpeekId(), "M");
  EXPECT_EQ(screen.lastPlayedLanguageId(), "en");
  EXPECT_EQ(screen.tryContinueSpeekId(), "M");
  EXPECT_EQ(audio->played, QStringList{text("M")});
  EXPECT_EQ(priorityObject(CameraSelectionModel::focusedPriorityKey), std::nullopt);
  EXPECT_EQ(priorityObject(CameraSelectionModel::selectedPriorityKey), "SEL");
  EXPECT_EQ(screen.calls, QStringList({"refreshAvatar", "updateControls", "redrawOverlays", "updateControls"}));
}

TEST_F(CameraSelectionModelTest, AnObjectWithoutAutoplayableSpeakShowsItsLabelsAndPlaysNothing) {
  CameraWorld::addObject("SEL", {}, {{"M", {{autoPlay, "false"}}}});
  screen.focusObject("SEL", std::nullopt, false);
  EXPECT_FALSE(screen.applyFocusedObject(false));
  EXPECT_EQ(screen.selectedObjectInfo()->objectId, "SEL");
  EXPECT_TRUE(audio->played.isEmpty());
  EXPECT_EQ(screen.calls, QStringList({"updateMatchedLabels(2,0)", "redrawOverlays", "updateControls"}));
}

TEST_F(CameraSelectionModelTest, SelectionCountsOnlyAutomaticSelectionsOfPublishedObjects) {
  struct Case {
    const char* name;
    bool manual;
    std::optional<QString> activatorId;
    int objectCount;
    int activatorCount;
  };
  addSelectable();
  CameraWorld::localCopy("SEL");
  auto& usage = ServerCommunicationManager::shared()->persistentData().userExperienceData;
  for (const auto& test : std::vector<Case>{{"manual", true, "ACT", 0, 0},
                                            {"automatic without activator", false, std::nullopt, 1, 0},
                                            {"automatic with activator", false, "ACT", 1, 1},
                                            {"automatic with an unknown activator", false, "OTHER", 1, 0}}) {
    SCOPED_TRACE(test.name);
    usage.clear();
    EXPECT_TRUE(screen.selectObject({"SEL", test.activatorId, test.manual, {}}));
    EXPECT_EQ(usage["object:SEL"].callCounter, test.objectCount);
    EXPECT_EQ(usage["object:SEL/activator:ACT"].callCounter, test.activatorCount);
  }
}

TEST_F(CameraSelectionModelTest, AnObjectOfNeitherWorldClearsTheSelection) {
  addSelectable();
  ASSERT_TRUE(screen.selectObject({"SEL", std::nullopt, true, {}}));
  EXPECT_FALSE(screen.selectObject({"GONE", std::nullopt, true, {}}));
  EXPECT_FALSE(screen.selectedObjectInfo());
  EXPECT_EQ(priorityObject(CameraSelectionModel::selectedPriorityKey), std::nullopt);
}

TEST_F(CameraSelectionModelTest, TheHistoryKeepsTheNewestSelectionsWithinItsLimit) {
  addSelectable();
  for (int n = 0; n < 150; ++n) screen.selectObject({"SEL", QString::number(n), true, {}});
  ASSERT_EQ(screen.prevObjectInfos().size(), CameraSelectionModel::maxPrevObjectInfos);
  EXPECT_EQ(screen.prevObjectInfos().back().activatorId, "149");
  EXPECT_EQ(screen.prevObjectInfos().front().activatorId, "50");
}

TEST_F(CameraSelectionModelTest, PlaybackGoesOnThroughTheAutoplayableSubSpeaksThenStops) {
  addSelectable();
  screen.selectObject({"SEL", std::nullopt, true, {}});
  screen.playMainSpeek("M", 0, true);
  EXPECT_TRUE(screen.continueAfterPlayback(screen.tryContinueSpeekId()));
  EXPECT_TRUE(screen.continueAfterPlayback(screen.tryContinueSpeekId()));
  EXPECT_EQ(screen.lastPlayedSubSpeekIndex(), 2);
  EXPECT_FALSE(screen.continueAfterPlayback(screen.tryContinueSpeekId()));
  EXPECT_EQ(audio->played, QStringList({text("M"), text("S2"), text("S3")}));
  EXPECT_FALSE(screen.tryContinueSpeekId());

  // Playing more wraps around and ignores the autoplay rule.
  EXPECT_TRUE(screen.playNextSpeak(true, false));
  EXPECT_EQ(audio->played.last(), text("S1"));
  EXPECT_EQ(screen.calls.count("stopCamera"), 3);
}

TEST_F(CameraSelectionModelTest, ARequiredHeadsetThatIsMissingShowsTheWarningInsteadOfPlaying) {
  addSelectable({{TaggableData::requireHeadsetKey, "true"}});
  screen.selectObject({"SEL", std::nullopt, false, {}});
  screen.playMainSpeek("M", 0, false);
  EXPECT_TRUE(audio->played.isEmpty());
  EXPECT_EQ(screen.calls, QStringList({"refreshAvatar(warning)", "updateControls"}));

  // With the headset there, the speak keeps off the loudspeaker; a speak that needs none may use it.
  screen.headsetConnected = true;
  screen.playMainSpeek("M", 0, false);
  EXPECT_EQ(audio->played, QStringList{text("M")});
  EXPECT_EQ(audio->earpiece, QList<bool>{true});
  CameraWorld::addObject("LOUD", {}, {{"M", {}}});
  screen.selectObject({"LOUD", std::nullopt, false, {}});
  screen.playMainSpeek("M", 0, false);
  EXPECT_EQ(audio->earpiece, QList<bool>({true, false}));
}

// The camera's lists reach objects the home would not show: each passes the home's checks before it plays.
TEST_F(CameraSelectionModelTest, AFocusPassesTheChecksOfTheHomeBeforeItPlays) {
  struct Case {
    const char* name;
    CameraWorld::Tags tags;
    bool developer;
    bool plays;
    bool keepsFocus;
    QString alertId;
  };
  const auto asking = UserGroupServerData::initWithGroupId("ASK");
  asking->setTagValue(UserGroupData::accessibilityKey, "public");
  WorldServerData::shared()->groups()->insert(asking);
  const auto filtered = UserGroupServerData::initWithGroupId("OFF");
  filtered->setTagValue(UserGroupData::subscribeQuietKey, "true");
  WorldServerData::shared()->groups()->insert(filtered);
  SettingsManager::shared()->playingFilter()->setGroupEnabled("OFF", false);
  const QString locked = TaggableData::needUnlockKey;
  const std::vector<Case> cases{
      {"a group not subscribed to: the visitor is asked", {{ObjectData::userGroupIdTag, "ASK"}}, false, false, true,
       MainPreviewManager::presetSelectionAlertPrefix + "ASK"},
      {"a group the playing filter leaves out", {{ObjectData::userGroupIdTag, "OFF"}}, false, false, false, {}},
      {"locked", {{locked, "true"}}, false, false, false, MainPreviewManager::objectLockedAlertId},
      {"locked, for a developer", {{locked, "true"}}, true, true, false, {}},
      {"open", {}, false, true, false, {}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AlertQueue::custom().clear();
    audio->played.clear();
    SettingsManager::shared()->setDeveloperMode(c.developer);
    SettingsManager::shared()->userData()->setGeneralRights(
        UserData::RightData(c.developer ? QSet<QString>{"developer"} : QSet<QString>{}));
    const QString objectId = QString("OBJ%1").arg(++n);
    CameraWorld::addObject(objectId, c.tags, {{"M", {}}});
    ASSERT_TRUE(screen.focusObject(objectId, std::nullopt, true));
    EXPECT_EQ(screen.applyFocusedObject(false), c.plays);
    EXPECT_EQ(audio->played.size(), c.plays ? 1 : 0);
    EXPECT_EQ(screen.focusedObjectInfo().has_value(), c.keepsFocus);
    EXPECT_EQ(priorityObject(CameraSelectionModel::focusedPriorityKey).has_value(), c.keepsFocus);
    if (!c.alertId.isEmpty()) {
      EXPECT_TRUE(AlertQueue::custom().isPending(c.alertId));
    }
  }
}

}  // namespace

}  // namespace camera_selection_model_test
