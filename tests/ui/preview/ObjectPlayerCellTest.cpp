#include "core/AlertQueue.h"
#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioFiles.h"
#include "platform/location/ReplayDeviceSensors.h"
#include "platform/ui/FittedTextView.h"
#include "playback/PreviewFixture.h"
#include "sensing/DevicePositionManager.h"
#include "settings/SettingsManager.h"
#include "support/Screenshots.h"
#include "support/ShownText.h"
#include "support/TestSupport.h"
#include "ui/components/SmartCell.h"
#include "ui/preview/ChainAudio.h"
#include "ui/preview/ObjectPlayerCell.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/FailingText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <gtest/gtest.h>

namespace object_player_cell_test {

namespace {

// The player row of a painting with two spoken texts, one of them read by a known lector.
class ObjectPlayerCellTest : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    cell = SmartCell::make<ObjectPlayerCell>();
    SharedInstance<AudioDataManager>::replace(audio);
    SettingsManager::shared()->setCurrentLanguageId("en");
    PreviewObjects::writeText("T-1", "First.");
    PreviewObjects::writeText("T-2", "Second.");
    PreviewObjects::add("LECTOR", {{"Description", "Anna"}});
    object = PreviewObjects::add("PAINTING", {{"Description", "The night watch"}, {"Comment", "1642"}},
                                 {{"S1", {{"MediaType", "speak"}, {"Description", "Welcome"}}, "T-1"},
                                  {"S2", {{"MediaType", "speak"}, {"Description", "Details"}}, "T-2"}});
    player = ObjectPlayerCellData::create(object, model, true);
    audio->setPlayingDelegate(player);
    cell->bind(player);
  }
  void TearDown() override {
    delete cell;
    SharedInstance<AudioDataManager>::reset();
  }
  void setIds(const QStringList& ids) {
    player->setIds(ids);
    player->markChanged(false, false);
    drainMainQueue();
  }
  // A row of its own, made after the downloads, whose play button is pressed on the two texts, the first one the main
  // text.
  std::unique_ptr<ObjectPlayerCell> pressPlayOnARowOfItsOwn() {
    std::unique_ptr<ObjectPlayerCell> row(SmartCell::make<ObjectPlayerCell>());
    model->setSelectedMainSpeakId("S1");
    model->setSpeakToPlayId(std::nullopt);
    row->bind(player);
    setIds({"S1", "S2"});
    row->playPauseButton()->click();
    return row;
  }

  TemporaryHome home;
  std::shared_ptr<ChainAudio> audio = std::make_shared<ChainAudio>();
  std::shared_ptr<ObjectLocalData> object;
  std::shared_ptr<PreviewDataModel> model = PreviewDataModel::create();
  std::shared_ptr<ObjectPlayerCellData> player;
  ObjectPlayerCell* cell = nullptr;
};

}  // namespace

TEST_F(ObjectPlayerCellTest, WithoutTextsItShowsTheObject) {
  EXPECT_EQ(cell->soundtrackIndicatorLabel()->text(), "1/0");
  EXPECT_FALSE(cell->playNextButton()->isEnabled());
  EXPECT_EQ(cell->majorLabel()->text(), "The night watch");
  EXPECT_EQ(cell->progressSlider()->maximum(), ObjectPlayerCell::sliderScale) << "a duration of 0 counts as 1";
}

// Where in the chain the player stands, and how far the text has come, is shown only where there is a chain.
TEST_F(ObjectPlayerCellTest, ThePositionShowsOnlyWhereTheChainHasTexts) {
  struct Step {
    const char* name;
    QStringList ids;
  };
  const std::vector<Step> steps{{"none", {}}, {"two", {"S1", "S2"}}, {"none again", {}}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    setIds(step.ids);
    for (const QWidget* position : std::initializer_list<const QWidget*>{
             cell->soundtrackIndicatorLabel(), cell->currentTimeLabel(), cell->progressSlider(), cell->maxTimeLabel()})
      EXPECT_EQ(position->isHidden(), step.ids.isEmpty()) << position->metaObject()->className();
    EXPECT_FALSE(cell->majorLabel()->isHidden());
  }
}

TEST_F(ObjectPlayerCellTest, ThePlayButtonStartsTheChainAndTheRowFollowsIt) {
  setIds({"S1", "S2"});
  EXPECT_EQ(cell->soundtrackIndicatorLabel()->text(), "1/2");
  EXPECT_EQ(cell->majorLabel()->text(), "Welcome");
  EXPECT_TRUE(cell->playNextButton()->isEnabled());
  EXPECT_FALSE(cell->playPrevButton()->isEnabled());

  cell->playPauseButton()->click();
  EXPECT_EQ(audio->played, QStringList({"T-1"}));
  EXPECT_TRUE(cell->playPauseButton()->isChecked());
  player->playingProgress("T-1", 30);
  drainMainQueue();
  EXPECT_EQ(cell->progressSlider()->value(), 30 * ObjectPlayerCell::sliderScale);

  cell->playNextButton()->click();
  drainMainQueue();
  EXPECT_EQ(audio->played, QStringList({"T-1", "T-2"}));
  EXPECT_EQ(cell->soundtrackIndicatorLabel()->text(), "2/2");
  EXPECT_EQ(cell->majorLabel()->text(), "Details");
  EXPECT_FALSE(cell->playNextButton()->isEnabled());
}

// Before anything plays, the times show how long the current text takes once it is on the device: speech by
// its words, a recording by its file; a recording still on its way shows its length when it has come.
TEST_F(ObjectPlayerCellTest, TheTimesShowTheLengthBeforePlayingAndThePositionWhilePlaying) {
  QStringList words;
  for (int i = 0; i < 350; ++i) words.append("word");
  PreviewObjects::writeText("T-1", words.join(' '));
  const auto recordingPath = [](const QString& fileId) {
    const QString path = *AudioDataManager::recordingFileUrl(fileId);
    QDir().mkpath(QFileInfo(path).path());
    return path;
  };
  const QString tone = fixturePath("audio/tone-12000Hz-stereo-1s.m4a");
  ASSERT_TRUE(QFile::copy(tone, recordingPath("F-1")));
  const auto recorded = PreviewObjects::add("RECORDED", {{"Description", "Bells"}},
                                            {{"R1", {{"MediaType", "speak"}}, {}, "F-1"},
                                             {"R2", {{"MediaType", "speak"}}, {}, "F-2"}});
  const auto recordedPlayer = ObjectPlayerCellData::create(recorded, model, true);
  struct Case {
    std::shared_ptr<ObjectPlayerCellData> player;
    QString speakId;
    QString length;
  };
  const Case cases[] = {{player, "S1", "2:00"}, {recordedPlayer, "R1", "0:01"}, {recordedPlayer, "R2", "0:00"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.speakId.toStdString());
    cell->bind(c.player);
    c.player->setIds({c.speakId});
    c.player->markChanged(false, false);
    drainMainQueue();
    EXPECT_EQ(cell->currentTimeLabel()->text(), "0:00");
    EXPECT_EQ(cell->maxTimeLabel()->text(), c.length);
  }
  ASSERT_TRUE(QFile::copy(tone, recordingPath("F-2")));
  cell->updateView();
  EXPECT_EQ(cell->maxTimeLabel()->text(), "0:01") << "the recording has come";

  cell->bind(player);
  setIds({"S1"});
  cell->playPauseButton()->click();
  player->playingProgress("T-1", 65);
  drainMainQueue();
  EXPECT_EQ(cell->currentTimeLabel()->text(), "1:05");
  EXPECT_EQ(cell->maxTimeLabel()->text(), "1:40");
}

// A recording whose header tells no length shows it once it is measured, before it plays; while it plays before its
// length is known, the time counts on alone and the slider has nothing to move within.
TEST_F(ObjectPlayerCellTest, ARecordingsLengthThatMustBeMeasuredShowsOnceItIs) {
  const QString path = *AudioDataManager::recordingFileUrl("F-QUIET");
  QDir().mkpath(QFileInfo(path).path());
  ASSERT_TRUE(AudioFiles::writeFile(path, AudioFiles::silentWebm(90)));
  const auto recorded =
      PreviewObjects::add("QUIET", {{"Description", "Quiet"}}, {{"R1", {{"MediaType", "speak"}}, {}, "F-QUIET"}});
  const auto recordedPlayer = ObjectPlayerCellData::create(recorded, model, true);
  cell->bind(recordedPlayer);
  recordedPlayer->setIds({"R1"});
  recordedPlayer->markChanged(false, false);
  EXPECT_TRUE(waitUntil([&] { return cell->maxTimeLabel()->text() == "1:30"; }))
      << cell->maxTimeLabel()->text().toStdString();
  EXPECT_EQ(cell->currentTimeLabel()->text(), "0:00");

  audio->setPlayingDelegate(recordedPlayer);
  cell->playPauseButton()->click();
  recordedPlayer->didStartPlaying("F-QUIET", false, 0);
  recordedPlayer->playingProgress("F-QUIET", 65);
  drainMainQueue();
  EXPECT_EQ(cell->currentTimeLabel()->text(), "1:05");
  EXPECT_EQ(cell->maxTimeLabel()->text(), "");
  EXPECT_EQ(cell->progressSlider()->value(), 0);
  EXPECT_TRUE(cell->progressSlider()->testAttribute(Qt::WA_TransparentForMouseEvents)) << "no length to move within";

  recordedPlayer->didMeasureDuration("F-QUIET", 90);
  drainMainQueue();
  EXPECT_EQ(cell->currentTimeLabel()->text(), "1:05");
  EXPECT_EQ(cell->maxTimeLabel()->text(), "1:30");
  EXPECT_EQ(cell->progressSlider()->value(), 65 * ObjectPlayerCell::sliderScale);
  EXPECT_FALSE(cell->progressSlider()->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// The page below the player shows what is being spoken; text mode moves it up in place of the pictures, so
// it is never shown twice, and without a text nothing is left of it.
TEST_F(ObjectPlayerCellTest, TheSpokenTextIsReadBelowThePlayerUnlessTextModeShowsIt) {
  setIds({"S1", "S2"});
  cell->resize(360, cell->heightForWidth(360));
  const int withoutText = cell->heightForWidth(360);
  EXPECT_TRUE(cell->spokenTextView()->isHidden());

  AttributedText spoken;
  spoken.append("Welcome\n\n", AttributedText::Attributes::description);
  spoken.append(QString("The watchman walked the streets with his lantern. ").repeated(12),
                AttributedText::Attributes::text);
  model->setCurrentSpeakAltText(spoken);
  model->markChanged(false, false);
  drainMainQueue();
  EXPECT_FALSE(cell->spokenTextView()->isHidden());
  EXPECT_EQ(cell->spokenTextView()->toPlainText().trimmed(), spoken.plainText().trimmed());
  EXPECT_GT(cell->heightForWidth(360), withoutText + 200) << "the whole text is in the row, nothing scrolls inside it";
  EXPECT_GT(cell->heightForWidth(360), cell->heightForWidth(430)) << "a narrower phone wraps into more lines";

  cell->textModeButton()->click();
  drainMainQueue();
  EXPECT_TRUE(model->showAltText());
  EXPECT_TRUE(cell->spokenTextView()->isHidden());
  EXPECT_EQ(cell->heightForWidth(360), withoutText);

  cell->textModeButton()->click();
  drainMainQueue();
  EXPECT_FALSE(cell->spokenTextView()->isHidden());

  model->setCurrentSpeakAltText({});
  model->markChanged(false, false);
  drainMainQueue();
  EXPECT_TRUE(cell->spokenTextView()->isHidden());
  EXPECT_EQ(cell->heightForWidth(360), withoutText);
}

// The spoken text shows on the page in both states of the text button, so its symbol stays the same and only
// its colour and its checked state say whether text mode is on.
TEST_F(ObjectPlayerCellTest, TheTextButtonSaysByItsColourWhetherTextModeIsOn) {
  setIds({"S1"});
  AttributedText spoken;
  spoken.append("Welcome to the night watch.", AttributedText::Attributes::text);
  model->setCurrentSpeakAltText(spoken);
  model->markChanged(false, false);
  drainMainQueue();
  QToolButton* button = cell->textModeButton();
  struct Look {
    QImage shape;
    QColor colour;
  };
  const auto look = [button] {
    const QImage image = button->icon().pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
    Look shown{image.convertToFormat(QImage::Format_Alpha8), Qt::transparent};
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qAlpha(image.pixel(x, y)) > shown.colour.alpha()) shown.colour = QColor::fromRgba(image.pixel(x, y));
    return shown;
  };
  ASSERT_TRUE(button->isEnabled());
  const Look off = look();
  EXPECT_FALSE(button->isChecked());
  EXPECT_EQ(off.colour.rgb(), button->palette().color(QPalette::ButtonText).rgb());
  button->click();
  drainMainQueue();
  ASSERT_TRUE(model->showAltText());
  const Look on = look();
  EXPECT_TRUE(button->isChecked());
  EXPECT_EQ(on.colour.rgb(), button->palette().color(QPalette::Highlight).rgb());
  EXPECT_EQ(on.shape, off.shape) << "the same symbol, not one crossed out";
}

TEST_F(ObjectPlayerCellTest, TheLectorShowsAsTheTextAsks) {
  struct Case {
    std::optional<QString> visibility;
    QString lectorId;
    bool shown;
    QString name;
  };
  const Case cases[] = {
      {"showAll", "LECTOR", true, "Anna"}, {"showMin", "LECTOR", true, ""},     {"invisible", "LECTOR", false, ""},
      {"loud", "LECTOR", false, ""},       {std::nullopt, "LECTOR", false, ""}, {"showAll", "NOBODY", false, ""},
  };
  setIds({"S1"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.visibility.value_or("none").toStdString());
    const auto entry = object->mediaContainer()->mediaEntry("S1");
    entry->setTagValue("LectorVisibility", c.visibility);
    entry->setTagValue("LectorObjectId", c.lectorId);
    cell->updateView();
    EXPECT_EQ(!cell->lectorFrame()->isHidden(), c.shown);
    if (c.shown) {
      EXPECT_EQ(cell->lectorLabel()->text(), c.name);
    }
  }
}

// A text that must not be overheard: the play button only asks for headphones, the phone at the ear plays it
// through the receiver and taking it away pauses it; with headphones the button plays.
TEST_F(ObjectPlayerCellTest, AHeadsetOnlyTextNeverSoundsFromTheLoudspeaker) {
  QFile script(home.filePath("sensors.jsonl"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write("{\"t\": 1, \"proximity\": true}\n{\"t\": 2, \"proximity\": false}\n");
  script.close();
  const auto sensors = ReplayDeviceSensors::create(script.fileName());
  SharedInstance<DevicePositionManager>::replace(
      DevicePositionManager::create(sensors, DevicePositionManager::defaultSpotBeaconUuid));
  object->setTagValue("RequireHeadset", "true");
  manager()->focus(selection("PAINTING", std::nullopt, true));
  drainMainQueue();
  ASSERT_TRUE(manager()->requiresHeadset());
  setIds({"S1", "S2"});
  cell->bind(player);

  const size_t queued = AlertQueue::sequenced().count();
  cell->playPauseButton()->click();
  cell->playPauseButton()->click();
  EXPECT_TRUE(audio->played.isEmpty());
  EXPECT_TRUE(AlertQueue::sequenced().isPending(ObjectPlayerCell::silentPlayAlertId));
  EXPECT_EQ(AlertQueue::sequenced().count(), queued + 1) << "one question while it waits";
  player->setSpeakToPlay("S1");
  player->playMainSpeak(true);
  EXPECT_TRUE(audio->played.isEmpty()) << "nor does the chain start it";

  sensors->deliverUntil(1);
  EXPECT_EQ(audio->played, QStringList({"T-1"})) << "held to the ear";
  EXPECT_TRUE(audio->headsetOnly);
  EXPECT_TRUE(cell->playPauseButton()->isChecked());
  sensors->deliverUntil(2);
  EXPECT_FALSE(cell->playPauseButton()->isChecked()) << "taken away";

  audio->stop();
  audio->session->headset = true;
  cell->playPauseButton()->click();
  EXPECT_EQ(audio->played, QStringList({"T-1", "T-1"})) << "with headphones";
  EXPECT_TRUE(audio->headsetOnly);
  AlertQueue::sequenced().clear();
  SharedInstance<DevicePositionManager>::reset();
}

// Previous on the first text, early in it, stops the playback; nothing else starts and the row stays on the first.
TEST_F(ObjectPlayerCellTest, PreviousOnTheFirstTextStopsThePlayback) {
  setIds({"S1", "S2"});
  cell->playPauseButton()->click();
  player->playingProgress("T-1", 2);
  drainMainQueue();
  ASSERT_TRUE(cell->playPrevButton()->isEnabled()) << "something plays";

  cell->playPrevButton()->click();
  drainMainQueue();
  EXPECT_EQ(audio->played, QStringList({"T-1"})) << "nothing new plays";
  EXPECT_EQ(audio->state(), AudioDataManager::State::idle);
  EXPECT_EQ(model->speakToPlayId(), std::nullopt);
  EXPECT_EQ(cell->soundtrackIndicatorLabel()->text(), "1/2");
  EXPECT_EQ(cell->majorLabel()->text(), "Welcome");
  EXPECT_FALSE(cell->playPauseButton()->isChecked());
}

// A text refused while the player waits for it: the spinner turns into the refusal's message, and the chain goes on at
// once with the text that is here. Moving on to another text leaves the message behind.
TEST_F(ObjectPlayerCellTest, ARefusedFileTurnsTheSpinnerIntoAMessageAndTheChainGoesOn) {
  FailingText server("T-1", FailingText::Failure::refused);
  const auto waiting = pressPlayOnARowOfItsOwn();
  EXPECT_TRUE(waiting->activityIndicator());
  EXPECT_TRUE(waiting->unavailableLabel()->isHidden());

  server.run(std::chrono::seconds(1));
  EXPECT_FALSE(waiting->activityIndicator());
  EXPECT_FALSE(waiting->unavailableLabel()->isHidden());
  EXPECT_EQ(waiting->unavailableLabel()->text(), "This content cannot be played.");
  EXPECT_EQ(audio->played, QStringList({"T-2"}));
  EXPECT_EQ(waiting->soundtrackIndicatorLabel()->text(), "2/2");

  audio->finish();
  EXPECT_FALSE(waiting->unavailableLabel()->isHidden()) << "the chain's end is no reason to forget why";
  waiting->playNextButton()->click();
  drainMainQueue();
  EXPECT_TRUE(waiting->unavailableLabel()->isHidden());
  EXPECT_EQ(audio->played, QStringList({"T-2"}));
}

// A text whose request keeps ending the connection: the spinner turns into the message once the downloads wait their
// longest wait for it, and the play button asks for it again at once.
TEST_F(ObjectPlayerCellTest, AFileThatKeepsEndingTheConnectionStopsTheSpinnerUntilPlayIsPressedAgain) {
  FailingText server("T-1", FailingText::Failure::endsTheConnection);
  const auto waiting = pressPlayOnARowOfItsOwn();
  ASSERT_TRUE(waiting->activityIndicator());

  server.runTwoMinutes();
  ASSERT_EQ(server.textAsked(), 4);
  EXPECT_FALSE(waiting->activityIndicator());
  EXPECT_FALSE(waiting->unavailableLabel()->isHidden());
  EXPECT_EQ(audio->played, QStringList({"T-2"})) << "the text that is here plays meanwhile";
  audio->finish();

  waiting->playPauseButton()->click();
  EXPECT_TRUE(waiting->activityIndicator());
  EXPECT_TRUE(waiting->unavailableLabel()->isHidden());
  server.runTwoMinutes();
  EXPECT_EQ(server.textAsked(), 5);
  EXPECT_FALSE(waiting->activityIndicator());
  EXPECT_FALSE(waiting->unavailableLabel()->isHidden());
  EXPECT_EQ(audio->played, QStringList({"T-2", "T-2"}));
}

// A text that does not come: once the downloads give it up or wait their longest wait for it, the spinner turns into a
// message that says which. Play asks at once for a text that may still come; when the scheduler's own later try brings
// it, the message goes and the row is as for any text on the device.
TEST_F(ObjectPlayerCellTest, AFileThatDoesNotComeStopsTheSpinnerWithItsReasonAndItsMessageGoesWhenItComes) {
  const QString refusedText = "This content cannot be played.";
  const QString forNowText = "This content cannot be loaded for now. Try again later.";
  struct Case {
    const char* name;
    FailingText::Failure failure;
    qsizetype askedInTwoMinutes;
    QString message;
  };
  const std::vector<Case> cases{
      {"refused", FailingText::Failure::refused, 1, refusedText},
      {"ending the connection", FailingText::Failure::endsTheConnection, 4, forNowText},
      {"failing with the link up", FailingText::Failure::failsWithTheLinkUp, 7, forNowText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingText server("T-1", c.failure);
    audio->stop();
    audio->played.clear();
    player = ObjectPlayerCellData::create(object, model, true);
    audio->setPlayingDelegate(player);
    const auto waiting = pressPlayOnARowOfItsOwn();
    ASSERT_TRUE(waiting->activityIndicator());

    server.runTwoMinutes();
    ASSERT_EQ(server.textAsked(), c.askedInTwoMinutes);
    EXPECT_FALSE(waiting->activityIndicator());
    EXPECT_FALSE(waiting->unavailableLabel()->isHidden());
    EXPECT_EQ(waiting->unavailableLabel()->text(), c.message);
    Screenshots::saveAtPhoneWidths(*waiting, "ObjectPlayerCell", c.name);
    EXPECT_EQ(ShownText::cuts(*waiting), QStringList());
    EXPECT_EQ(audio->played, QStringList({"T-2"})) << "the text that is here plays meanwhile";
    audio->finish();
    if (c.failure == FailingText::Failure::refused) continue;

    waiting->playPauseButton()->click();
    server.run(std::chrono::seconds(5));
    EXPECT_EQ(server.textAsked(), c.askedInTwoMinutes + 1) << "play asks at once";
    ASSERT_FALSE(waiting->unavailableLabel()->isHidden());
    EXPECT_EQ(audio->played, QStringList({"T-2", "T-2"}));

    server.letItCome();
    for (int round = 0; round < 66 && server.textAsked() == c.askedInTwoMinutes + 1; ++round)
      server.run(std::chrono::seconds(10));
    EXPECT_EQ(server.textAsked(), c.askedInTwoMinutes + 2);
    EXPECT_TRUE(waiting->unavailableLabel()->isHidden());
    EXPECT_FALSE(waiting->activityIndicator());
    EXPECT_EQ(audio->current, "T-2") << "what plays is not cut off";
    audio->finish();
    waiting->playPauseButton()->click();
    EXPECT_EQ(audio->played, QStringList({"T-2", "T-2", "T-1"})) << "play starts with the text that came";
  }
}

// A text said not to come for now that the downloads later refuse, or give up because its answers are never whole: the
// message turns to the refusal's.
TEST_F(ObjectPlayerCellTest, AFileSaidNotToComeForNowThatIsLaterRefusedSaysSo) {
  const QString refusedText = "This content cannot be played.";
  struct Case {
    const char* name;
    DataRequestStatus laterAnswer;
  };
  const std::vector<Case> cases{
      {"refused", DataRequestStatus::damaged},
      {"given up, its answers never whole", DataRequestStatus::notWhole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingText server("T-1", FailingText::Failure::failsWithTheLinkUp);
    audio->played.clear();
    player = ObjectPlayerCellData::create(object, model, true);
    audio->setPlayingDelegate(player);
    const auto waiting = pressPlayOnARowOfItsOwn();
    server.runTwoMinutes();
    ASSERT_EQ(waiting->unavailableLabel()->text(), "This content cannot be loaded for now. Try again later.");

    server.answerFromNow(c.laterAnswer);
    for (int round = 0; round < 60 && !server.downloads->hasFailedForGood(DownloadEntryType::textFile, "T-1"); ++round)
      server.run(std::chrono::seconds(10));
    ASSERT_TRUE(server.downloads->hasFailedForGood(DownloadEntryType::textFile, "T-1"));
    EXPECT_FALSE(waiting->unavailableLabel()->isHidden());
    EXPECT_EQ(waiting->unavailableLabel()->text(), refusedText);
    EXPECT_FALSE(waiting->activityIndicator());
    EXPECT_EQ(audio->played, QStringList({"T-2"}));
    audio->finish();
  }
}

// Play pressed while the text to start with is still on its way: the spinner shows at once, and the text starts when
// its file comes, as pressed, even where it may not start by itself.
TEST_F(ObjectPlayerCellTest, PlayPressedBeforeTheTextsFileIsHereStartsItWhenItComes) {
  struct Case {
    const char* name;
    QStringList chain;
    std::optional<QString> allowAutoPlay;
  };
  const std::vector<Case> cases{
      {"the main text, at the head of the chain while its file is on its way", {"S1", "S2"}, std::nullopt},
      {"a main text that may not start by itself", {"S1", "S2"}, TaggableData::falseValue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FailingText server("T-1", FailingText::Failure::failsWithTheLinkUp);
    audio->stop();
    audio->played.clear();
    object->mediaContainer()->mediaEntry("S1")->setTagValue(MediaEntryData::allowAutoPlayKey, c.allowAutoPlay);
    player = ObjectPlayerCellData::create(object, model, true);
    audio->setPlayingDelegate(player);
    model->setSelectedMainSpeakId("S1");
    model->setSpeakToPlayId(std::nullopt);
    std::unique_ptr<ObjectPlayerCell> row(SmartCell::make<ObjectPlayerCell>());
    row->bind(player);
    setIds(c.chain);

    row->playPauseButton()->click();
    EXPECT_TRUE(row->activityIndicator());
    server.letItCome();
    server.run(std::chrono::seconds(5));

    EXPECT_EQ(audio->played, QStringList({"T-1"}));
    EXPECT_FALSE(row->activityIndicator());
  }
}

}  // namespace object_player_cell_test
