#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/preview/ChainAudio.h"
#include "ui/preview/ObjectPlayerCellData.h"
#include "ui/preview/PreviewObjects.h"

#include <gtest/gtest.h>

namespace object_player_cell_data_test {

namespace {

// A tour stop with a chain of three spoken texts, the middle one not allowed to start by itself.
class ObjectPlayerCellDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SharedInstance<AudioDataManager>::replace(audio);
    for (const char* id : {"T-1", "T-2", "T-3", "T-4"}) PreviewObjects::writeText(id, "Some words.");
    object = PreviewObjects::add("STOP", {{"Description", "Tour stop"}},
                                 {{"S1", {{"MediaType", "speak"}, {"Language", "en"}}, "T-1"},
                                  {"S2", {{"MediaType", "speak"}, {"AllowAutoPlay", "false"}}, "T-2"},
                                  {"S3", {{"MediaType", "speak"}}, "T-3"},
                                  {"OTHER", {{"MediaType", "speak"}}, "T-4"}});
    player = ObjectPlayerCellData::create(object, model, true);
    player->setIds({"S1", "S2", "S3"});
    audio->setPlayingDelegate(player);
    model->setSelectedMainSpeakId("S1");
  }
  void TearDown() override { SharedInstance<AudioDataManager>::reset(); }

  void start(const std::optional<QString>& id) {
    player->setSpeakToPlay(id);
    player->playMainSpeak(true);
  }

  TemporaryHome home;
  std::shared_ptr<ChainAudio> audio = std::make_shared<ChainAudio>();
  std::shared_ptr<ObjectLocalData> object;
  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  std::shared_ptr<ObjectPlayerCellData> player;
};

}  // namespace

TEST_F(ObjectPlayerCellDataTest, NextAndPreviousFollowTheChain) {
  struct Case {
    std::optional<QString> current;
    std::optional<QString> next;
    std::optional<QString> previous;
  };
  const Case cases[] = {
      {std::nullopt, "S1", std::nullopt}, {"S1", "S2", std::nullopt}, {"S2", "S3", "S1"},
      {"S3", std::nullopt, "S2"},         {"OTHER", "S1", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current.value_or("none").toStdString());
    model->setSpeakToPlayId(c.current);
    EXPECT_EQ(player->nextSpeakId(), c.next);
    EXPECT_EQ(player->previousSpeakId(), c.previous);
  }
}

TEST_F(ObjectPlayerCellDataTest, TheChainGoesOnUntilItsEndAndWaitsWhereAutoPlayIsRefused) {
  start("S1");
  EXPECT_EQ(audio->played, QStringList({"T-1"}));
  EXPECT_EQ(player->playedMainSpeakId(), "S1");

  audio->finish();
  EXPECT_EQ(model->speakToPlayId(), "S2");
  EXPECT_EQ(audio->played, QStringList({"T-1"})) << "S2 may not start by itself";

  player->playMainSpeak(true);
  audio->finish();
  EXPECT_EQ(model->speakToPlayId(), "S3");
  EXPECT_EQ(audio->played, QStringList({"T-1", "T-2", "T-3"}));

  audio->finish();
  EXPECT_EQ(model->speakToPlayId(), std::nullopt);
  EXPECT_EQ(player->currentSpeakId(), "S1");
  EXPECT_EQ(audio->played.size(), 3);
}

TEST_F(ObjectPlayerCellDataTest, AStoppedTextMovesOnSilentlyAndANewMainTextEndsTheChain) {
  start("S1");
  audio->stop();
  drainMainQueue();
  EXPECT_EQ(model->speakToPlayId(), "S2");
  EXPECT_EQ(audio->played, QStringList({"T-1"}));

  start("S1");
  model->setSelectedMainSpeakId("OTHER");
  audio->finish();
  EXPECT_EQ(model->speakToPlayId(), "S1");
  EXPECT_EQ(audio->played, QStringList({"T-1", "T-1"}));
}

TEST_F(ObjectPlayerCellDataTest, PreviousRestartsALongPlayedTextAndTheFirstTextInsteadOfFallingSilent) {
  struct Case {
    QString current;
    double position;
    QString expected;
  };
  const Case cases[] = {{"S2", 1.0, "S1"}, {"S3", 4.5, "S3"}, {"S1", 1.0, "S1"}, {"S1", 30.0, "S1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current.toStdString());
    start(c.current);
    drainMainQueue();
    audio->played.clear();
    player->progressData()->setPlayingPosition(c.position);
    player->movePrevious(true);
    EXPECT_EQ(model->speakToPlayId(), c.expected);
    EXPECT_EQ(audio->played.size(), 1);
  }
}

TEST_F(ObjectPlayerCellDataTest, NextWhilePausedMovesOneStepAndStaysSilent) {
  model->setSpeakToPlayId("S1");
  player->moveNext(false);
  drainMainQueue();
  EXPECT_EQ(model->speakToPlayId(), "S2");
  EXPECT_TRUE(audio->played.isEmpty());
  EXPECT_EQ(player->playedMainSpeakId(), std::nullopt);
}

TEST_F(ObjectPlayerCellDataTest, AMissingFileIsAwaitedAndPlaysWhenItArrives) {
  object->mediaContainer()->mediaEntry("S3")->setTagValue("Language", "en");
  QFile::remove(*MediaEntryData::textFileURL("T-3"));
  start("S3");
  EXPECT_EQ(player->isWaitingForFile(), "T-3");
  EXPECT_TRUE(audio->played.isEmpty());

  PreviewObjects::writeText("T-3", "Now it is here.");
  player->fileArrived("T-OTHER");
  EXPECT_TRUE(audio->played.isEmpty());
  player->fileArrived("T-3");
  EXPECT_EQ(audio->played, QStringList({"T-3"}));
  EXPECT_EQ(player->isWaitingForFile(), std::nullopt);
}

TEST_F(ObjectPlayerCellDataTest, AFileThatCanNeverArriveEndsTheWaitAndIsSaidOnce) {
  QFile::remove(*MediaEntryData::textFileURL("T-3"));
  start("S3");
  player->fileFailed("T-OTHER");
  EXPECT_EQ(player->isWaitingForFile(), "T-3");
  player->fileFailed("T-3");
  EXPECT_EQ(player->isWaitingForFile(), std::nullopt);
  EXPECT_EQ(player->unavailableFileId(), "T-3");
  start("S1");
  EXPECT_EQ(player->unavailableFileId(), std::nullopt);
  EXPECT_EQ(audio->played, QStringList({"T-1"}));
}

TEST_F(ObjectPlayerCellDataTest, ProgressReachesTheRowOnTheMainQueue) {
  start("S1");
  player->playingProgress({}, 12.5);
  EXPECT_EQ(player->progressData()->playingPosition(), 12.5);
  EXPECT_EQ(player->progressData()->playingDuration(), 100);
  EXPECT_TRUE(player->progressData()->isSynthMode());
  const auto before = player->progressData()->changeCounter();
  drainMainQueue();
  EXPECT_GT(player->progressData()->changeCounter(), before);
}

}  // namespace object_player_cell_data_test
