#include "platform/app/SharedInstance.h"
#include "platform/audio/AudioFileDecoder.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/ManualClock.h"
#include "platform/audio/WavFileAudioOutput.h"
#include "platform/ui/Animations.h"
#include "platform/ui/NavigationController.h"
#include "playback/AudioDataManager.h"
#include "playback/PreviewFixture.h"
#include "support/TestSupport.h"
#include "support/UserGestures.h"
#include "model/MediaEntryLocalData.h"
#include "ui/components/PlayRecordView.h"
#include "ui/medialist/MediaListModel.h"
#include "ui/objecteditor/MediaContainerViewController.h"
#include "ui/objecteditor/MediaEntryListCell.h"
#include "ui/objecteditor/ObjectTabBarController.h"
#include "ui/preview/HomeRow.h"
#include "ui/preview/HomeWindow.h"
#include "ui/preview/ObjectPlayerCell.h"
#include "ui/preview/PreviewDataSource.h"
#include "ui/preview/PreviewObjects.h"
#include "ui/preview/PreviewViewController.h"

#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

namespace player_acts_test {

namespace {

using SectionType = PreviewDataModel::SectionType;
using State = AudioDataManager::State;

const QString forNow = QStringLiteral("This content cannot be loaded for now. Try again later.");
const QString refused = QStringLiteral("This content cannot be played.");

// Recordings as authors' recorders and editors leave them (scripts/make-audio-fixtures.sh): a staircase of tones, a
// step each half second, 100 Hz higher each step from 400 Hz on; the MP3 plays a second of noise before it.
const QString recorderWebm = QStringLiteral("audio/staircase-3s-recorder.webm");
const QString pipedWav = QStringLiteral("audio/staircase-3s-pipe.wav");
const QString vbrMp3 = QStringLiteral("audio/noise-then-staircase-3s-vbr-without-header.mp3");

constexpr qint64 rate = AudioOutput::sampleRate;
constexpr int bytesPerFrame = AudioOutput::channelCount * PcmAudio::bytesPerSample;

QByteArray fixture(const QString& name) { return AudioFiles::fileContent(fixturePath(name)); }

// The frequency of the tone heard in the 50 ms from that frame on, by its zero crossings.
double toneAt(const QByteArray& samples, qint64 frame) {
  const auto* sample = reinterpret_cast<const qint16*>(samples.constData()) + frame;
  const qint64 frames = std::min<qint64>(rate / 20, samples.size() / bytesPerFrame - frame - 1);
  int crossings = 0;
  for (qint64 i = 0; i < frames; ++i) crossings += (sample[i] < 0) != (sample[i + 1] < 0);
  return crossings * 10.0;
}

// Where two sounds first part, in seconds of the first: a lost stretch shows as the moment it began.
double firstDifference(const QByteArray& heard, const QByteArray& expected) {
  const qsizetype common = std::min(heard.size(), expected.size());
  qsizetype at = 0;
  while (at < common && heard[at] == expected[at]) ++at;
  return double(at / bytesPerFrame) / rate;
}

// The guide's own audio manager, its sound going into a WAV file on a clock of the test's; it remembers what it was
// asked to play.
class HeardAudio : public AudioDataManager {
 public:
  using AudioDataManager::AudioDataManager;
  bool play(const QString& name, bool isUtterance, const QString& languageId, bool playingMode) override {
    played.append(name);
    return AudioDataManager::play(name, isUtterance, languageId, playingMode);
  }
  QStringList played;
};

// The link to the server as the scheduler sees it, and the scheduler's clock, which moves only when the test says.
struct Link {
  bool up = true;
  std::chrono::steady_clock::time_point now;
};

// An act of the visitor, what it plays (the files the audio manager was asked for, in order) and what the player
// shows after it.
struct Row {
  const char* act;
  std::function<void()> perform;
  QStringList plays;
  QString shows;
};

// The home in a phone-sized window over the real scheduler, whose requests stay on their way until the test answers
// them, and the real audio manager with real speech. Its objects speak as real content does, each text file ending
// with a line break: "STOP" a main text in English followed by one more, and two main texts in German; "SIGN" one text
// of no particular language; "BELLS" a recording followed by a text; "HALL" nothing.
class PlayerActsTest : public PreviewFixture {
 protected:
  void SetUp() override {
    PreviewFixture::SetUp();
    SettingsManager::shared()->setLanguages({{"en", "en-US"}, {"de", "de-DE"}});
    SettingsManager::shared()->setCurrentLanguageId("en");
    for (const char* language : {"en", "de"})
      SettingsManager::shared()->playingFilter()->setLanguageEnabled(language, true);
    downloads = DownloadsManager::create(
        downloadRequests, [link = link] { return link->up; }, false, [link = link] { return link->now; });
    SharedInstance<DownloadsManager>::replace(downloads);
    audio = std::make_shared<HeardAudio>(std::make_shared<AudioSession>(), output);
    SharedInstance<AudioDataManager>::replace(audio);
    ASSERT_NO_FATAL_FAILURE(publishTour());
    homeWindow.open();
  }
  void TearDown() override {
    homeWindow.close();
    SharedInstance<AudioDataManager>::reset();
    // A request never answered holds the scheduler, which holds the requests.
    downloadRequests->calls.clear();
  }

  static void publish(const QString& objectId, const QString& description,
                      const std::vector<PreviewObjects::Entry>& entries) {
    auto object = ObjectServerData::create();
    object->decode(PreviewObjects::objectJson(objectId, {{"Description", description}, {"UserGroupId", "G1"}}, entries, {}),
                   CodingContext::serverMessage());
    WorldServerData::shared()->addObject(object);
  }
  static PreviewObjects::Entry spoken(const QString& mediaId, const QString& language, const QString& title,
                                      const QString& textFileId, const std::optional<QString>& mainText = {}) {
    TaggableData::Tags tags{{"MediaType", "speak"}, {"Language", language}, {"Description", title}};
    if (mainText) tags.emplace("ParentSoundtrack", *mainText);
    return {mediaId, tags, textFileId};
  }

  static void publishTour() {
    PreviewObjects::writeText("T-MAIN", "Welcome to the house of the painter.\n");
    PreviewObjects::writeText("T-MORE", "He lived here for twenty years and painted the river.\n");
    PreviewObjects::writeText("T-DE-1", "Willkommen im Haus.\n");
    PreviewObjects::writeText("T-DE-2", "Der Maler lebte hier.\n");
    PreviewObjects::writeText("T-SIGN", "Eighteen eighty nine.\n");
    PreviewObjects::writeText("T-RINGERS", "The bells ring at noon.\n");
    const QString recording = *AudioDataManager::recordingFileUrl("F-BELLS");
    QFile::remove(recording);
    ASSERT_TRUE(QFile::copy(fixturePath("audio/tone-12000Hz-stereo-1s.m4a"), recording));
    publish("STOP", "Tour stop",
            {spoken("MAIN", "en", "Introduction", "T-MAIN"), spoken("MORE", "en", "More", "T-MORE", "MAIN"),
             spoken("DE-1", "de", "Erster", "T-DE-1"), spoken("DE-2", "de", "Zweiter", "T-DE-2")});
    publish("SIGN", "Sign", {spoken("YEAR", "independent", "Year", "T-SIGN")});
    auto bells = spoken("R1", "en", "Bells", {});
    bells.fileId = "F-BELLS";
    publish("BELLS", "Bells", {bells, spoken("R2", "en", "Ringers", "T-RINGERS", "R1")});
    publish("HALL", "Hall", {});
  }

  // A new object "FAR-n" whose main text's file "T-FAR-n" is not on the device yet, followed by a text that is
  // ("T-NEAR-n"); its main text in German ("T-FERN-n") is here too. The visitor chooses it, and the scheduler asks for
  // the missing file. Before the player stands a page of text: the player's row lies out of sight.
  void showFarObject(bool behindAPage = false) {
    far = QString::number(++farObjects);
    PreviewObjects::writeText("T-NEAR-" + far, "Look at the river.\n");
    PreviewObjects::writeText("T-FERN-" + far, "Sieh den Fluss.\n");
    std::vector<PreviewObjects::Entry> entries{spoken("FAR", "en", "Far away", farFile()),
                                               spoken("NEAR", "en", "Nearer", "T-NEAR-" + far, "FAR"),
                                               spoken("FERN", "de", "Fern", "T-FERN-" + far)};
    if (behindAPage) {
      PreviewObjects::writeText("T-PAGE-" + far, QString("A line of the page.\n").repeated(300));
      entries.push_back({"PAGE", {{"MediaType", "textDoc"}, {"Language", "en"}}, "T-PAGE-" + far});
    }
    publish("FAR-" + far, "Far", entries);
    show("FAR-" + far, behindAPage);
    runScheduler();
  }
  QString farFile() const { return "T-FAR-" + far; }

  // The visitor chooses the object, as from a tile; what played before stops.
  void show(const QString& objectId, bool autoplay = false) {
    manager()->focusChosen(selection(objectId, std::nullopt, true, autoplay));
    drainMainQueue();
  }
  // A beacon or the location brings the object to be heard.
  void sense(const QString& objectId) {
    manager()->focus(selection(objectId, std::nullopt, false, true));
    drainMainQueue();
  }
  // The visitor presses Scan, and the scan screen finds the object's picture in its aim.
  void scan(const QString& objectId) {
    home->scanButton()->click();
    drainMainQueue();
    ASSERT_NE(home->presentedViewController(), nullptr);
    EXPECT_EQ(audio->state(), State::idle) << "the scan screen covers the home, which falls silent";
    auto found = selection(objectId, std::nullopt, false, true);
    found.isScan = true;
    manager()->focus(found);
    drainMainQueue();
    ASSERT_EQ(home->presentedViewController(), nullptr);
  }

  // One run of the scheduler on its clock, moved on by that much.
  void runScheduler(std::chrono::seconds later = std::chrono::seconds(0)) {
    link->now += later;
    drainMainQueue();
    downloads->tick();
    drainMainQueue();
  }

  void touchPlayer(const std::function<void(ObjectPlayerCell&)>& touch) {
    touchHomeRow<ObjectPlayerCell>(*home, SectionType::player, touch);
    drainMainQueue();
  }
  void pressPlay() {
    touchPlayer([](ObjectPlayerCell& row) { row.playPauseButton()->click(); });
  }
  void pressNext() {
    touchPlayer([](ObjectPlayerCell& row) { row.playNextButton()->click(); });
  }
  void pressPrevious() {
    touchPlayer([](ObjectPlayerCell& row) { row.playPrevButton()->click(); });
  }
  // A tap on a spoken text in the list below the player.
  void tap(const QString& mediaId) {
    home->openMediaEntry(mediaId);
    drainMainQueue();
  }
  // The visitor opens History, goes back to the camera screen below it and closes that: back on the home.
  void visitHistory() {
    ASSERT_NE(homeWindow.pressHistory(), nullptr);
    homeWindow.leaveHistory();
    ASSERT_EQ(home->presentedViewController(), nullptr);
  }

  // The visitor opens the editor of the object shown, plays a main spoken text in its media tab to its end and goes
  // back to the home.
  void playInTheEditor(const QString& mediaId) {
    ASSERT_TRUE(home->performSegue(PreviewViewController::objectEditorSegue));
    drainMainQueue();
    const auto editor = std::dynamic_pointer_cast<ObjectTabBarController>(homeWindow.navigation->topViewController());
    ASSERT_NE(editor, nullptr);
    editor->tabButtons()[ObjectTabBarController::mediaTab]->click();
    drainMainQueue();
    auto& media = *std::static_pointer_cast<MediaContainerViewController>(
        editor->viewControllers()[ObjectTabBarController::mediaTab]);
    media.table()->layoutRows();
    MediaEntryListCell* cell = nullptr;
    for (int section = 0; section < media.model().numberOfSections(); ++section) {
      if (const auto entry = media.model().entry({section, 0}); entry && entry->mediaId() == mediaId)
        cell = dynamic_cast<MediaEntryListCell*>(media.table()->cellForRow({section, 0}));
    }
    ASSERT_NE(cell, nullptr);
    QTest::mouseClick(cell->contentArea(), Qt::LeftButton);
    ASSERT_EQ(audio->state(), State::playing);
    listenToTheEnd();
    homeWindow.navigation->popViewController(false);
    drainMainQueue();
    ASSERT_EQ(homeWindow.navigation->topViewController(), home);
  }

  void listen(qint64 milliseconds) {
    clock.advance(*output, milliseconds);
    drainMainQueue();
  }
  // Until what plays has ended and the chain has taken its next step.
  void listenToTheEnd() {
    for (int step = 0; step < 3000 && audio->state() == State::playing; ++step) clock.advance(*output, 10);
    drainMainQueue();
  }

  // What the player row shows: where in the chain it stands, the text's title, whether its button pauses (something
  // plays), and the spinner and the message where they show.
  QString shown() {
    QString text;
    touchPlayer([&text](ObjectPlayerCell& row) {
      text = QStringLiteral("%1 %2, %3")
                 .arg(row.soundtrackIndicatorLabel()->text(), row.majorLabel()->text(),
                      row.playPauseButton()->isChecked() ? "playing" : "not playing");
      if (row.activityIndicator()) text += ", waiting";
      if (!row.unavailableLabel()->isHidden()) text += ", says: " + row.unavailableLabel()->text();
    });
    return text;
  }
  // Each row starts on the home showing "HALL", in English, on a link that is up, with nothing heard yet.
  void runRows(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.act);
      SettingsManager::shared()->setCurrentLanguageId("en");
      link->up = true;
      show("HALL");
      audio->played.clear();
      row.perform();
      EXPECT_EQ(audio->played, row.plays);
      EXPECT_EQ(shown(), row.shows);
    }
  }

  // "REC-n", whose main spoken text is a recording of those bytes, followed by the text of the bells' ringers. The
  // visitor chooses it.
  void showRecording(const QByteArray& bytes) {
    const QString number = QString::number(++recordings);
    recording = "F-REC-" + number;
    ASSERT_TRUE(AudioFiles::writeFile(*AudioDataManager::recordingFileUrl(recording), bytes));
    auto entry = spoken("R1", "en", "Recording", {});
    entry.fileId = recording;
    publish("REC-" + number, "Recording", {entry, spoken("R2", "en", "Ringers", "T-RINGERS", "R1")});
    show("REC-" + number);
    // Where the length must be measured, the row learns it off the main thread while the visitor looks at it.
    ASSERT_TRUE(waitUntil([this] { return !times().endsWith(" 0:00"); })) << times().toStdString();
  }
  // The recording as it sounds played whole, in the guide's format.
  QByteArray recordingSound() const {
    QString error;
    const auto decoded = AudioFileDecoder::decode(*AudioDataManager::recordingFileUrl(recording), rate,
                                                  AudioOutput::channelCount, &error);
    EXPECT_TRUE(decoded) << error.toStdString();
    return decoded ? decoded->audio.samples : QByteArray();
  }
  static QByteArray stretch(const QByteArray& sound, double fromSecond, double seconds) {
    return sound.mid(std::llround(fromSecond * rate) * bytesPerFrame, std::llround(seconds * rate) * bytesPerFrame);
  }
  // Everything the guide has said and played so far.
  QByteArray heard() const { return AudioFiles::fileContent(temporaryHome.filePath("guide.wav")).mid(44); }

  // The row's times, "0:01 / 0:03".
  QString times() {
    QString text;
    touchPlayer([&text](ObjectPlayerCell& row) {
      text = row.currentTimeLabel()->text() + " / " + row.maxTimeLabel()->text();
    });
    return text;
  }
  // The visitor moves the slider one way or another; it answers where the slider came to.
  int moveSlider(const std::function<void(QSlider&)>& move) {
    int value = -1;
    touchPlayer([&](ObjectPlayerCell& row) {
      move(*row.progressSlider());
      value = row.progressSlider()->value();
    });
    return value;
  }
  // Until the recording plays from there, a moment after the slider came to rest.
  bool playsFrom(double seconds) {
    return waitUntil([&] { return audio->state() == State::playing && std::abs(output->position() - seconds) < 1e-6; });
  }
  // The slider shows where the recording plays, as the visitor sees it before touching it.
  void seeTheSliderAt(int value) {
    EXPECT_TRUE(waitUntil([&] {
      int shown = -1;
      touchPlayer([&shown](ObjectPlayerCell& row) { shown = row.progressSlider()->value(); });
      return shown == value;
    }));
  }

  std::shared_ptr<ObjectPlayerCellData> player() const { return home->dataSource()->mainPlayerSectionData(); }
  std::shared_ptr<PreviewDataModel> model() const { return home->dataSource()->previewDataModel(); }

  const Animations::Disabled noAnimations;
  TemporaryHome temporaryHome;
  const std::shared_ptr<Link> link = std::make_shared<Link>();
  std::shared_ptr<DownloadsManager> downloads;
  ManualClock clock;
  const std::shared_ptr<WavFileAudioOutput> output =
      WavFileAudioOutput::create(temporaryHome.filePath("guide.wav"), clock.clock());
  std::shared_ptr<HeardAudio> audio;
  HomeWindow homeWindow;
  const std::shared_ptr<PreviewViewController>& home = homeWindow.home;
  int farObjects = 0;
  QString far;
  int recordings = 0;
  QString recording;
};

}  // namespace

// Each act of the visitor plays the text it names, the chain goes on after it by itself, and the player shows it.
TEST_F(PlayerActsTest, EachActOfTheVisitorPlaysWhatItNames) {
  const std::vector<Row> rows{
      {"Scan, and the picture of the object shown is found",
       [this] {
         show("STOP");
         pressPlay();
         listen(1000);
         scan("STOP");
         listen(500);
       },
       {"T-MAIN", "T-MAIN"},
       "1/2 Introduction, playing"},
      {"a beacon brings the object shown while it speaks",
       [this] {
         show("STOP");
         pressPlay();
         listen(1000);
         sense("STOP");
         listen(500);
       },
       {"T-MAIN"},
       "1/2 Introduction, playing"},
      {"Play after a visit to History",
       [this] {
         show("STOP");
         visitHistory();
         pressPlay();
         listen(1500);
         touchPlayer([](ObjectPlayerCell& row) {
           EXPECT_GT(row.progressSlider()->value(), 0) << "the slider follows the voice";
         });
         listenToTheEnd();
       },
       {"T-MAIN", "T-MORE"},
       "2/2 More, playing"},
      {"Play after the editor's recording panel played a text",
       [this] {
         show("STOP");
         playInTheEditor("MAIN");
         pressPlay();
         listen(1500);
         touchPlayer([](ObjectPlayerCell& row) {
           EXPECT_GT(row.progressSlider()->value(), 0) << "the slider follows the voice";
         });
         listenToTheEnd();
       },
       {"T-MAIN", "T-MAIN", "T-MORE"},
       "2/2 More, playing"},
      {"the playing main text tapped",
       [this] {
         show("STOP");
         pressPlay();
         listen(1000);
         tap("MAIN");
         listenToTheEnd();
       },
       {"T-MAIN", "T-MAIN", "T-MORE"},
       "2/2 More, playing"},
      {"a main text in another language tapped, not that language's first",
       [this] {
         show("STOP");
         tap("DE-2");
         listen(500);
         EXPECT_EQ(model()->selectedMainSpeakId(), "DE-2");
         EXPECT_EQ(SettingsManager::shared()->currentLanguageId(), "de");
       },
       {"T-DE-2"},
       "1/1 Zweiter, playing"},
      {"Play on a text of no particular language",
       [this] {
         show("SIGN");
         pressPlay();
         listen(500);
       },
       {"T-SIGN"},
       "1/1 Year, playing"},
      {"the slider of a paused recording moved, then Play",
       [this] {
         show("BELLS");
         pressPlay();
         listen(300);
         pressPlay();
         ASSERT_EQ(audio->state(), State::paused);
         touchPlayer([](ObjectPlayerCell& row) {
           row.progressSlider()->setSliderDown(true);
           row.progressSlider()->setSliderPosition(7 * ObjectPlayerCell::sliderScale / 10);
           row.progressSlider()->setSliderDown(false);
         });
         // The seek follows the release a moment later.
         EXPECT_TRUE(waitUntil([this] { return std::abs(player()->progressData()->playingPosition() - 0.7) < 0.01; }));
         EXPECT_EQ(audio->state(), State::paused);
         EXPECT_EQ(model()->speakToPlayId(), "R1");
         pressPlay();
         listen(100);
         EXPECT_NEAR(output->position(), 0.8, 0.05) << "on from the chosen time";
       },
       {"F-BELLS"},
       "1/2 Bells, playing"},
      {"Previous a moment into the second text",
       [this] {
         show("STOP");
         pressPlay();
         listen(300);
         pressNext();
         listen(1500);
         pressPrevious();
         listen(300);
       },
       {"T-MAIN", "T-MORE", "T-MAIN"},
       "1/2 Introduction, playing"},
  };
  runRows(rows);
}

// A main text whose file cannot come now is not waited for: the player says why and goes on at once with the text
// that follows it, which is here. A file on its way is waited for, and the visitor's Play sends it on its way.
TEST_F(PlayerActsTest, AMainTextThatCannotComeIsNotWaitedFor) {
  const QString waiting = "1/2 Far away, not playing, waiting";
  const QString saysRefused = "2/2 Nearer, playing, says: " + refused;
  const QString saysForNow = "2/2 Nearer, playing, says: " + forNow;
  const std::vector<Row> rows{
      {"refused while awaited",
       [&] {
         showFarObject();
         pressPlay();
         EXPECT_EQ(shown(), waiting);
         answerText(farFile(), DataRequestStatus::damaged);
         listen(300);
       },
       {"T-NEAR-1"},
       saysRefused},
      {"given up while awaited, its answers never whole",
       [&] {
         showFarObject();
         pressPlay();
         answerText(farFile(), DataRequestStatus::notWhole);
         EXPECT_EQ(shown(), waiting) << "it is asked again in a moment";
         runScheduler(std::chrono::seconds(1));
         answerText(farFile(), DataRequestStatus::notWhole);
         runScheduler(std::chrono::seconds(2));
         answerText(farFile(), DataRequestStatus::notWhole);
         listen(300);
       },
       {"T-NEAR-2"},
       saysRefused},
      {"the link lost while awaited",
       [&] {
         showFarObject();
         pressPlay();
         link->up = false;
         runScheduler();
         listen(300);
       },
       {"T-NEAR-3"},
       saysForNow},
      {"Play while the link is down",
       [&] {
         showFarObject();
         link->up = false;
         runScheduler();
         pressPlay();
         listen(300);
       },
       {"T-NEAR-4"},
       saysForNow},
      {"a beacon presents it while its download waits after a failure",
       [&] {
         showFarObject();
         answerText(farFile(), DataRequestStatus::failed);
         show("HALL");
         sense("FAR-" + far);
         listen(300);
       },
       {"T-NEAR-5"},
       saysForNow},
      {"Play while the link is down and nothing after it is here",
       [&] {
         showFarObject();
         QFile::remove(*MediaEntryData::textFileURL("T-NEAR-" + far));
         link->up = false;
         runScheduler();
         pressPlay();
       },
       {},
       "1/2 Far away, not playing, says: " + forNow},
      {"Play while its download waits after a failure",
       [&] {
         showFarObject();
         answerText(farFile(), DataRequestStatus::failed);
         pressPlay();
         EXPECT_EQ(downloadRequests->calledIds("getTextData").count(farFile()), 1) << "asked again at once";
       },
       {},
       waiting},
  };
  runRows(rows);
}

// Going to another text ends the wait for the text left, and its message.
TEST_F(PlayerActsTest, MovingToAnotherTextEndsTheWaitOfTheTextLeft) {
  const std::vector<Row> rows{
      {"Next while waiting",
       [&] {
         showFarObject();
         pressPlay();
         pressNext();
         listen(300);
       },
       {"T-NEAR-1"},
       "2/2 Nearer, playing"},
      {"the guide's language switched while waiting",
       [&] {
         showFarObject();
         pressPlay();
         SettingsManager::shared()->setCurrentLanguageId("de");
         SettingsManager::shared()->markChanged(false, false);
         drainMainQueue();
       },
       {},
       "1/1 Fern, not playing"},
      {"another main text tapped after the message",
       [&] {
         showFarObject();
         link->up = false;
         runScheduler();
         pressPlay();
         tap("FERN");
         listen(300);
       },
       {"T-NEAR-3", "T-FERN-3"},
       "1/1 Fern, playing"},
  };
  runRows(rows);
}

// The file of a main text said not to come arrives while the text after it plays: the message goes, what plays goes on,
// and the visitor's next Play starts with the main text.
TEST_F(PlayerActsTest, AMainTextThatComesLaterTakesItsMessageAndPlayStartsWithIt) {
  showFarObject();
  link->up = false;
  runScheduler();
  pressPlay();
  listen(300);
  ASSERT_EQ(shown(), "2/2 Nearer, playing, says: " + forNow);

  // The request on its way when the link went down was lost with it; back up, the link brings the file.
  answerText(farFile(), DataRequestStatus::failed);
  link->up = true;
  runScheduler();
  answerText(farFile(), DataRequestStatus::success);
  EXPECT_EQ(shown(), "2/2 Nearer, playing");
  EXPECT_EQ(audio->played, QStringList({"T-NEAR-1"})) << "nothing playing is cut off";

  listenToTheEnd();
  EXPECT_EQ(shown(), "1/2 Far away, not playing");
  pressPlay();
  listen(300);
  EXPECT_EQ(audio->played, QStringList({"T-NEAR-1", "T-FAR-1"}));
  EXPECT_EQ(shown(), "1/2 Far away, playing");
}

// The player hears of its file while its row lies out of sight below a page of text: presented to be heard, the main
// text starts when its file comes, and when it is refused the text after it plays.
TEST_F(PlayerActsTest, ThePlayerHearsOfItsFileWhileItsRowIsOutOfSight) {
  const std::vector<std::pair<DataRequestStatus, QString>> answers{{DataRequestStatus::success, "T-FAR-1"},
                                                                   {DataRequestStatus::damaged, "T-NEAR-2"}};
  for (const auto& [status, plays] : answers) {
    SCOPED_TRACE(plays.toStdString());
    show("HALL");
    audio->played.clear();
    showFarObject(true);
    const auto& sections = model()->sections();
    const auto found = std::find_if(sections.begin(), sections.end(),
                                    [](const auto& section) { return section->type() == SectionType::player; });
    ASSERT_NE(found, sections.end());
    ASSERT_EQ(home->tableView()->cellForRow({static_cast<int>(found - sections.begin()), 0}), nullptr);
    ASSERT_EQ(player()->isWaitingForFile(), farFile());

    answerText(farFile(), status);
    listen(300);
    EXPECT_EQ(audio->played, QStringList({plays}));
  }
}

// However the slider comes to the end of a recording, the recording has been heard to its end: the chain goes on with
// the text that follows it, as after playing to the end.
TEST_F(PlayerActsTest, ASeekToOrPastTheEndFinishesTheRecordingAndTheChainGoesOn) {
  // Two seconds, a whole number of tenths: the slider's end is the recording's end. The slider of a recording shorter
  // than a second reaches a second, past its end.
  const QByteArray twoSeconds = AudioFiles::wav(AudioFiles::sineSamples(rate, 1, 2.0), rate, 1);
  const QByteArray halfASecond = AudioFiles::wav(AudioFiles::sineSamples(rate, 1, 0.5), rate, 1);
  const auto toTheEnd = [](QSlider& slider) { UserGestures::dragSlider(slider, slider.maximum()); };
  const auto untilTheChainGoesOn = [this] { EXPECT_TRUE(waitUntil([this] { return audio->played.size() == 2; })); };
  const std::vector<Row> rows{
      {"the slider let go at its end while the recording plays",
       [&] {
         showRecording(twoSeconds);
         pressPlay();
         listen(500);
         EXPECT_EQ(moveSlider(toTheEnd), 20);
         untilTheChainGoesOn();
         listen(300);
       },
       {"F-REC-1", "T-RINGERS"},
       "2/2 Ringers, playing"},
      {"the slider let go at its end while the recording is paused",
       [&] {
         showRecording(twoSeconds);
         pressPlay();
         listen(500);
         pressPlay();
         EXPECT_EQ(moveSlider(toTheEnd), 20);
         untilTheChainGoesOn();
         listen(300);
       },
       {"F-REC-2", "T-RINGERS"},
       "2/2 Ringers, playing"},
      {"End pressed on the slider",
       [&] {
         showRecording(twoSeconds);
         pressPlay();
         listen(500);
         moveSlider([](QSlider& slider) {
           slider.setFocus();
           QTest::keyClick(&slider, Qt::Key_End);
         });
         untilTheChainGoesOn();
         listen(300);
       },
       {"F-REC-3", "T-RINGERS"},
       "2/2 Ringers, playing"},
      {"the slider of a half-second recording let go at its end",
       [&] {
         showRecording(halfASecond);
         pressPlay();
         listen(200);
         EXPECT_EQ(moveSlider(toTheEnd), 10);
         untilTheChainGoesOn();
         listen(300);
       },
       {"F-REC-4", "T-RINGERS"},
       "2/2 Ringers, playing"},
  };
  runRows(rows);
  EXPECT_EQ(audio->state(), State::playing);
}

// A recording whose header gives no length (a browser's recorder writes WebM as it records; a WAV written to a pipe
// cannot go back to its sizes) shows its length, goes on from where it was paused and seeks where it is sent.
TEST_F(PlayerActsTest, ARecordingWithoutALengthInItsHeaderPlaysShowsAndSeeksAsAnyOther) {
  for (const QString& name : {recorderWebm, pipedWav}) {
    SCOPED_TRACE(name.toStdString());
    showRecording(fixture(name));
    EXPECT_EQ(times(), "0:00 / 0:03") << "its length before it plays";
    pressPlay();
    listen(1000);
    EXPECT_TRUE(waitUntil([this] { return times() == "0:01 / 0:03"; })) << times().toStdString();
    pressPlay();
    listen(1000);
    pressPlay();
    listen(500);
    EXPECT_NEAR(output->position(), 1.5, 1e-6) << "on from where it was paused";

    const qint64 before = heard().size() / bytesPerFrame;
    EXPECT_EQ(moveSlider([](QSlider& slider) { UserGestures::dragSlider(slider, 20); }), 20);
    EXPECT_TRUE(playsFrom(2.0));
    listen(200);
    EXPECT_NEAR(toneAt(heard(), before), 800, 30) << "the fifth step, two seconds in";
    listenToTheEnd();
    EXPECT_EQ(shown(), "2/2 Ringers, playing");
  }
}

// A variable-rate MP3 without the frame that tells its length says by its first frame that it lasts 2.26 s: it lasts
// 3.03 s, all of which is heard, and the row never shows a place past its length.
TEST_F(PlayerActsTest, AVariableRateMp3WithoutItsLengthFrameShowsItsRealLengthAndNoPlacePastIt) {
  showRecording(fixture(vbrMp3));
  EXPECT_EQ(times(), "0:00 / 0:03");
  pressPlay();
  const auto progress = player()->progressData();
  const double length = progress->playingDuration();
  EXPECT_NEAR(length, 3.03, 0.01);
  double latest = 0;
  bool pastItsLength = false;
  // Each step ends with the status timer's report. Until the chain goes on to the ringers' text:
  for (int step = 0; step < 100 && audio->played.size() == 1; ++step) {
    listen(50);
    audio->checkPlayingStatus();
    drainMainQueue();
    if (audio->played.size() > 1) break;
    latest = std::max(latest, progress->playingPosition());
    touchPlayer([&pastItsLength](ObjectPlayerCell& row) {
      pastItsLength = pastItsLength || row.currentTimeLabel()->text() > row.maxTimeLabel()->text() ||
                      row.progressSlider()->value() > row.progressSlider()->maximum();
    });
  }
  EXPECT_LE(latest, length);
  EXPECT_GT(latest, length - 0.1) << "the row followed the recording to its end";
  EXPECT_FALSE(pastItsLength);
  EXPECT_EQ(heard().size(), recordingSound().size()) << "all of it heard";
  EXPECT_EQ(shown(), "2/2 Ringers, playing");
}

// The MP3 decoder needs the frames before a place to sound it: neither a pause nor a seek costs the syllable there.
TEST_F(PlayerActsTest, PauseAndSeekLoseNothingOfAnMp3) {
  struct Case {
    const char* name;
    std::function<void()> act;
    // What was heard: stretches of the recording, as start and length in seconds.
    std::vector<std::pair<double, double>> heard;
  };
  const std::vector<Case> cases{
      {"paused and played on",
       [this] {
         listen(1500);
         pressPlay();
         listen(500);
         pressPlay();
         listen(1000);
       },
       {{0, 2.5}}},
      {"the slider dragged while it plays",
       [this] {
         listen(1500);
         EXPECT_EQ(moveSlider([](QSlider& slider) { UserGestures::dragSlider(slider, 22); }), 22);
         EXPECT_TRUE(playsFrom(2.2));
         listen(500);
       },
       {{0, 1.5}, {2.2, 0.5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    show("HALL");
    const qsizetype before = heard().size();
    showRecording(fixture(vbrMp3));
    pressPlay();
    c.act();
    const QByteArray sound = recordingSound();
    QByteArray expected;
    for (const auto& [from, seconds] : c.heard) expected += stretch(sound, from, seconds);
    const QByteArray got = heard().mid(before);
    EXPECT_TRUE(got == expected) << "heard " << double(got.size() / bytesPerFrame) / rate << " s, parting after "
                                 << firstDifference(got, expected) << " s";
  }
}

// Keys, the wheel and a tap on the bar move the recording as a drag does: it waits while the slider moves and plays on
// from where the slider rests, sought once, not at every step of a held key or a turning wheel.
TEST_F(PlayerActsTest, EveryWayOfMovingTheSliderMovesTheRecording) {
  struct Way {
    const char* name;
    std::function<void(QSlider&)> move;
  };
  const std::vector<Way> ways{
      {"a tap on the bar", [](QSlider& slider) { UserGestures::tapSlider(slider, 20); }},
      {"Page Up twice",
       [](QSlider& slider) {
         slider.setFocus();
         QTest::keyClick(&slider, Qt::Key_PageUp);
         QTest::keyClick(&slider, Qt::Key_PageUp);
       }},
      {"the right arrow held", [](QSlider& slider) {
         slider.setFocus();
         UserGestures::holdKey(slider, Qt::Key_Right, 9);
       }},
      {"the wheel turned", [](QSlider& slider) { UserGestures::turnWheel(slider, 4); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    show("HALL");
    showRecording(fixture(vbrMp3));
    pressPlay();
    listen(500);
    seeTheSliderAt(5);
    const qsizetype before = heard().size();
    const quint64 clip = output->clipNumber();

    const int value = moveSlider(way.move);
    EXPECT_NE(value, 5) << "the slider moved";
    EXPECT_EQ(audio->state(), State::paused) << "the recording waits while the slider moves";
    EXPECT_TRUE(playsFrom(value / 10.0));
    EXPECT_EQ(output->clipNumber(), clip + 1) << "sought once";
    listen(300);
    EXPECT_TRUE(heard().mid(before) == stretch(recordingSound(), value / 10.0, 0.3));
    EXPECT_EQ(times(), AudioDataManager::timeText(value / 10.0 + 0.3) + " / 0:03");
  }
}

// A seek waits for the slider to rest; another recording chosen meanwhile starts from its beginning.
TEST_F(PlayerActsTest, ASeekMeantForOneRecordingLeavesTheNextAlone) {
  auto first = spoken("ONE", "en", "One", {});
  first.fileId = "F-ONE";
  auto second = spoken("TWO", "en", "Two", {});
  second.fileId = "F-TWO";
  for (const auto& entry : {first, second})
    ASSERT_TRUE(AudioFiles::writeFile(*AudioDataManager::recordingFileUrl(entry.fileId), fixture(vbrMp3)));
  publish("PAIR", "Pair", {first, second});
  show("PAIR");
  ASSERT_TRUE(waitUntil([this] { return times() == "0:00 / 0:03"; })) << times().toStdString();
  pressPlay();
  listen(500);
  moveSlider([](QSlider& slider) { UserGestures::tapSlider(slider, 20); });
  tap("TWO");
  QTest::qWait(500);
  listen(300);
  EXPECT_EQ(audio->played, QStringList({"F-ONE", "F-TWO"}));
  EXPECT_NEAR(output->position(), 0.3, 1e-6);
  EXPECT_EQ(shown(), "1/1 Two, playing");
}

}  // namespace player_acts_test
