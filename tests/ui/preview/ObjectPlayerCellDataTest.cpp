/*
 * Drives the data behind the player row without any widget: which text of a chain comes next or
 * before, when the next one starts by itself, and how a missing text file is awaited or given up.
 * ChainAudio takes the audio manager's place and records the file ids it is asked to play, so a
 * test reads the result from that list and from the model's current text. Its finish() and stop()
 * play the part of a text ending, and drainMainQueue() lets the steps queued on the main thread
 * run.
 */
#include "platform/app/SharedInstance.h"
#include "playback/AudioDataManager.h"
#include "server/DownloadsManager.h"
#include "server/FakeDataRequest.h"
#include "support/TestSupport.h"
#include "ui/preview/ChainAudio.h"
#include "ui/preview/ObjectPlayerCellData.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/FailingText.h"

#include <gtest/gtest.h>

namespace object_player_cell_data_test {

namespace {

// A tour stop with a chain of three spoken texts, the middle one not allowed to start by itself.
class ObjectPlayerCellDataTest : public ::testing::Test {
 protected:
  // The shared managers are replaced before the player is made, so that it meets the fakes. OTHER
  // belongs to the object but is left out of the ids, which gives the tests a text outside the
  // chain.
  void SetUp() override {
    SharedInstance<AudioDataManager>::replace(audio);
    SharedInstance<DownloadsManager>::replace(DownloadsManager::create(requests, [] { return true; }));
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

  // As the play button starts it.
  void start(const std::optional<QString>& id) {
    player->setSpeakToPlay(id);
    player->playAtVisitorsRequest();
  }

  // The scheduler on an approved link: a missing file is on its way.
  const std::shared_ptr<FakeDataRequest> requests = std::make_shared<FakeDataRequest>();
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
  // A text outside the chain is treated like none: from OTHER the next is the head S1 and there is
  // no previous.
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

  // S2 needs this explicit call, but S3 does not: when S2 finishes, S3 starts by itself, so the
  // list grows by both T-2 and T-3.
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

  // This time the main text changes while S1 plays. Its end then leaves the model on S1 instead of
  // moving on to S2.
  start("S1");
  model->setSelectedMainSpeakId("OTHER");
  audio->finish();
  EXPECT_EQ(model->speakToPlayId(), "S1");
  EXPECT_EQ(audio->played, QStringList({"T-1", "T-1"}));
}

// Back from the first text, before it has played for long, leads nowhere: the playback stops and the player
// falls back on the first text without starting it.
TEST_F(ObjectPlayerCellDataTest, PreviousRestartsALongPlayedTextAndFallsSilentBeforeTheFirst) {
  struct Case {
    QString current;
    double position;
    std::optional<QString> target;
    qsizetype started;
  };
  // The limit lies between 4.0 and 4.5 seconds: at 4.0 the first text still counts as barely
  // played and leads nowhere, at 4.5 S3 starts over. At 1.0 S2 goes back to S1.
  const Case cases[] = {{"S2", 1.0, "S1", 1}, {"S3", 4.5, "S3", 1}, {"S1", 4.0, std::nullopt, 0}, {"S1", 30.0, "S1", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.current.toStdString());
    start(c.current);
    drainMainQueue();
    // Drops the start just made, so that only what movePrevious() starts is counted.
    audio->played.clear();
    player->progressData()->setPlayingPosition(c.position);
    player->movePrevious(true);
    drainMainQueue();
    EXPECT_EQ(model->speakToPlayId(), c.target);
    EXPECT_EQ(audio->played.size(), c.started);
    EXPECT_EQ(audio->state() == AudioDataManager::State::playing, c.started > 0);
    EXPECT_EQ(player->currentSpeakId(), c.target.value_or("S1"));
  }
}

TEST_F(ObjectPlayerCellDataTest, NextWhilePausedMovesOneStepAndStaysSilent) {
  // Set on the model alone, not through start(), so S1 is current while nothing plays.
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
  // T-3 is already on the device here, but the report names another file. The wait ends on the
  // report for the awaited file and not on the mere presence of one.
  player->textFileDownloaded("STOP", "OTHER", "T-OTHER");
  drainMainQueue();
  EXPECT_TRUE(audio->played.isEmpty());
  player->textFileDownloaded("STOP", "S3", "T-3");
  drainMainQueue();
  EXPECT_EQ(audio->played, QStringList({"T-3"}));
  EXPECT_EQ(player->isWaitingForFile(), std::nullopt);
}

TEST_F(ObjectPlayerCellDataTest, AFileThatCanNeverArriveEndsTheWaitAndIsSaidOnce) {
  QFile::remove(*MediaEntryData::textFileURL("T-3"));
  start("S3");
  player->fileDownloadFailed(DownloadEntryType::textFile, "T-OTHER");
  drainMainQueue();
  EXPECT_EQ(player->isWaitingForFile(), "T-3");
  player->fileDownloadFailed(DownloadEntryType::textFile, "T-3");
  drainMainQueue();
  EXPECT_EQ(player->isWaitingForFile(), std::nullopt);
  EXPECT_EQ(player->unavailableFileId(), "T-3");
  // Starting another text clears the note about the unavailable one.
  start("S1");
  EXPECT_EQ(player->unavailableFileId(), std::nullopt);
  EXPECT_EQ(audio->played, QStringList({"T-1"}));
}

// The server ended the connection each time the text was asked for, so the downloads wait long before they ask
// again. Meanwhile the text cannot be played for now, and pressing play asks for it at once.
TEST_F(ObjectPlayerCellDataTest, PressingPlayAsksAtOnceForAFileWaitingAfterItEndedTheConnection) {
  FailingText server("T-3", FailingText::Failure::endsTheConnection);
  server.runTwoMinutes();
  ASSERT_EQ(server.textAsked(), 4) << "then it waits ten minutes";
  EXPECT_FALSE(server.downloads->hasFailedForGood(DownloadEntryType::textFile, "T-3"));

  player->setSpeakToPlay("S3");
  // Without the visitor's request the text is only marked as unavailable and the count stays at 4;
  // start() goes through playAtVisitorsRequest(), which puts the player back to waiting and brings
  // the fifth request.
  player->playMainSpeak(false);
  EXPECT_EQ(player->isWaitingForFile(), std::nullopt);
  EXPECT_EQ(player->unavailableFileId(), "T-3");
  server.runTwoMinutes();
  EXPECT_EQ(server.textAsked(), 4) << "only the user asks at once";
  start("S3");
  EXPECT_EQ(player->unavailableFileId(), std::nullopt);
  EXPECT_EQ(player->isWaitingForFile(), "T-3");
  server.runTwoMinutes();
  EXPECT_EQ(server.textAsked(), 5);
}

TEST_F(ObjectPlayerCellDataTest, ProgressReachesTheRowOnTheMainQueue) {
  start("S1");
  player->playingProgress("T-1", 12.5);
  EXPECT_EQ(player->progressData()->playingPosition(), 12.5);
  EXPECT_EQ(player->progressData()->playingDuration(), 100);
  EXPECT_TRUE(player->progressData()->isSynthMode());
  // The position is readable at once, but the row is told through the main queue, so the counter
  // is noted before the drain and must have risen after it.
  const auto before = player->progressData()->changeCounter();
  drainMainQueue();
  EXPECT_GT(player->progressData()->changeCounter(), before);
}

}  // namespace object_player_cell_data_test
