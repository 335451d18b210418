/*
 * Runs a tour stop's player row against the real audio manager and judges the result by the
 * samples in the WAV file and by the manager's state. A click on the row starts the speech, a
 * manual clock moves it on, and the main queue is drained so that the chain can take its next
 * step. The size of the recording at a given moment serves as a bookmark: what comes after it
 * belongs to the later text.
 */
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/ManualClock.h"
#include "platform/audio/WavFileAudioOutput.h"
#include "playback/AudioDataManager.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"
#include "ui/components/SmartCell.h"
#include "ui/preview/ObjectPlayerCell.h"
#include "ui/preview/PreviewObjects.h"

#include <QFile>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace object_player_speech_test {

namespace {

constexpr qint64 wavHeaderBytes = 44;

// The player row over the real audio manager, whose speech goes into a WAV file instead of a loudspeaker:
// a tour stop with a main text and its follow-up, whose files end in a line break as written files do.
class ObjectPlayerSpeechTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SettingsManager::shared()->setLanguages({{"en", "en-US"}});
    SettingsManager::shared()->setCurrentLanguageId("en");
    // Replaced before the player data is made, so whoever asks for the shared manager from here on
    // gets the one that writes to the file.
    SharedInstance<AudioDataManager>::replace(audio);
    PreviewObjects::writeText("T-1", "Welcome to the museum.\n");
    PreviewObjects::writeText("T-2", "The painter lived in this house.\n");
    const auto object = PreviewObjects::add(
        "STOP", {{"Description", "Tour stop"}},
        {{"S1", {{"MediaType", "speak"}, {"Language", "en"}}, "T-1"},
         {"S2", {{"MediaType", "speak"}, {"Language", "en"}, {"ParentSoundtrack", "S1"}}, "T-2"}});
    player = ObjectPlayerCellData::create(object, model, true);
    player->setIds({"S1", "S2"});
    model->setSelectedMainSpeakId("S1");
    audio->setPlayingDelegate(player);
    cell->bind(player);
  }
  void TearDown() override {
    // The cell is a plain pointer that the fixture owns. It goes while the manager and the player
    // data still exist.
    delete cell;
    SharedInstance<AudioDataManager>::reset();
  }

  // Lets the clock run until the text being spoken has ended, then lets the chain take its next step.
  void listenToTheEnd() {
    // At most 3000 steps of 10, so a text that never ends cannot hang the test.
    for (int step = 0; step < 3000 && audio->state() == AudioDataManager::State::playing; ++step)
      clock.advance(*output, 10);
    drainMainQueue();
  }
  QByteArray heard() const {
    // EXPECT and not ASSERT, because ASSERT needs a function that returns void. A file with
    // nothing after its header gives an empty array.
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll().mid(wavHeaderBytes);
  }
  static qint16 loudest(const QByteArray& samples) {
    const auto* begin = reinterpret_cast<const qint16*>(samples.constData());
    // Whole samples only: 7 bytes count as 3 samples.
    const auto* end = begin + samples.size() / qsizetype(sizeof(qint16));
    // With no samples there is no largest element to read, so silence and an empty recording both
    // give 0.
    return begin == end ? 0 : *std::max_element(begin, end);
  }

  // The order of the members matters: the path needs the home, the output needs path and clock,
  // and the manager needs the output.
  TemporaryHome home;
  ManualClock clock;
  const QString path = home.filePath("guide.wav");
  const std::shared_ptr<WavFileAudioOutput> output = WavFileAudioOutput::create(path, clock.clock());
  const std::shared_ptr<AudioDataManager> audio =
      std::make_shared<AudioDataManager>(std::make_shared<AudioSession>(), output);
  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  std::shared_ptr<ObjectPlayerCellData> player;
  ObjectPlayerCell* cell = SmartCell::make<ObjectPlayerCell>();
};

}  // namespace

TEST_F(ObjectPlayerSpeechTest, ThePlayButtonSpeaksTheMainTextAndThenItsFollowUpByItself) {
  cell->playPauseButton()->click();
  ASSERT_EQ(audio->state(), AudioDataManager::State::playing);
  EXPECT_EQ(cell->soundtrackIndicatorLabel()->text(), "1/2");
  listenToTheEnd();
  const QByteArray first = heard();
  EXPECT_GT(loudest(first), 3000) << "the main text was spoken";

  // No second click came before this, so only the drained queue can have started S2.
  ASSERT_EQ(audio->state(), AudioDataManager::State::playing) << "the chain went on by itself";
  EXPECT_EQ(model->speakToPlayId(), "S2");
  EXPECT_EQ(cell->soundtrackIndicatorLabel()->text(), "2/2");
  listenToTheEnd();
  const QByteArray both = heard();
  ASSERT_GT(both.size(), first.size());
  // Measured from the end of the first recording, so that the loud main text cannot pass for the
  // follow-up.
  EXPECT_GT(loudest(both.mid(first.size())), 3000) << "its follow-up was spoken after it";

  EXPECT_EQ(audio->state(), AudioDataManager::State::idle);
  EXPECT_EQ(model->speakToPlayId(), std::nullopt) << "the chain ends after its last text";
  EXPECT_EQ(cell->soundtrackIndicatorLabel()->text(), "1/2");
}

TEST_F(ObjectPlayerSpeechTest, NextWhileSpeakingMovesTheVoiceToTheFollowingText) {
  cell->playPauseButton()->click();
  clock.advance(*output, 200);
  // Marks where the recording stood when S1 was cut into after 200 on the clock.
  const qsizetype beforeNext = heard().size();
  cell->playNextButton()->click();
  drainMainQueue();
  EXPECT_EQ(model->speakToPlayId(), "S2");
  ASSERT_EQ(audio->state(), AudioDataManager::State::playing);
  listenToTheEnd();
  EXPECT_GT(loudest(heard().mid(beforeNext)), 3000);
  EXPECT_EQ(audio->state(), AudioDataManager::State::idle) << "nothing after the last text";
}

}  // namespace object_player_speech_test
