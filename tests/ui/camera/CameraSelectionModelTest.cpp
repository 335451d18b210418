#include "ui/camera/CameraSelectionModel.h"

#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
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

  screen.headsetConnected = true;
  screen.playMainSpeek("M", 0, false);
  EXPECT_EQ(audio->played, QStringList{text("M")});
  EXPECT_EQ(audio->earpiece, QList<bool>{false});
}

}  // namespace

}  // namespace camera_selection_model_test
