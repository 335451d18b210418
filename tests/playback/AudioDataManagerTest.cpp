/*
 * Drives an AudioDataManager through speech, recorded files and microphone recordings, and checks
 * what it reports to its playing and recording delegates. The fixture builds the manager from a
 * fake session, an output on a hand-moved clock and a temporary home; the delegates write down the
 * calls they get, and the tests compare those logs with exact strings. Sound moves on when a test
 * advances the clock, while status timers, delayed recording starts and main queue work need
 * waitUntil or drainMainQueue. A test therefore puts its files in place first, then plays or
 * records, then moves the clock or waits, and reads the log last.
 */
#include "../platform/audio/ManualClock.h"
#include "core/AlertQueue.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryData.h"
#include "model/MediaEntryLocalData.h"
#include "platform/app/IdleTimer.h"
#include "platform/app/SharedInstance.h"
#include "platform/app/MainQueue.h"
#include "platform/audio/AudioFileDecoder.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/SpeechSynthesizer.h"
#include "platform/audio/WavFileAudioOutput.h"
#include "playback/AudioDataManager.h"
#include "settings/SettingsManager.h"
#include "support/QtWarningCapture.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>

namespace audio_data_manager_test {

namespace {

// One second of sound, which is why tests that play it expect a start line with a length of about
// 1 and positions between 0 and 1.
const QString toneFixture = fixturePath(QStringLiteral("audio/tone-12000Hz-stereo-1s.m4a"));

// Passes category and activation on to the real base class, so the state it keeps stays true, and
// replaces what would depend on the machine: route, permission and the answer to a permission
// request.
class FakeAudioSession : public AudioSession {
 public:
  std::optional<QString> setCategory(bool defaultToSpeaker) override {
    ++categoryChanges;
    return AudioSession::setCategory(defaultToSpeaker);
  }
  std::optional<QString> setActive(bool active, bool notify) override {
    // The refusal comes before the base class is reached, so a refused activation leaves its state
    // as it was; switching the session off is still passed on. A returned text means failure, an
    // empty optional success.
    if (active && activationFails) return QStringLiteral("refused");
    return AudioSession::setActive(active, notify);
  }
  QList<PortType> currentRouteOutputs() const override { return outputs; }
  RecordPermission recordPermission() const override { return permission; }
  void requestRecordPermission(std::function<void(bool granted)> response) override {
    ++permissionRequests;
    // The answer comes from the main queue and not inside the call, so a test sees its effect only
    // after draining that queue. The grant is copied at the time of the request, so changing the
    // field afterwards does not alter an answer under way.
    MainQueue::async([response = std::move(response), granted = grantsOnRequest] { response(granted); });
  }

  // Counts calls, not real changes of value, so configuring the same category twice would show.
  // Building a manager already accounts for one.
  int categoryChanges = 0;
  bool activationFails = false;
  // Empty unless a test fills it, and an empty route counts as a connected headset.
  QList<PortType> outputs;
  RecordPermission permission = RecordPermission::granted;
  bool grantsOnRequest = true;
  int permissionRequests = 0;
};

// Every call of the manager as one line, so that order and arguments are checked together.
class RecordingPlayingDelegate : public AudioPlayingManagerDelegate {
 public:
  void didStartPlaying(const QString& name, bool isUtterance, double duration) override {
    // QString::arg writes a double with up to six significant digits and no trailing zeros: 600.0
    // becomes 600 and 0.3 stays 0.3. Lengths that are not round are therefore compared by their
    // beginning.
    calls.append(QStringLiteral("start %1 %2 %3").arg(name).arg(isUtterance ? "speech" : "file").arg(duration));
  }
  void didMeasureDuration(const QString& name, double duration) override {
    calls.append(QStringLiteral("length %1 %2").arg(name).arg(duration));
  }
  void didPausePlaying(const QString& name, double position) override {
    calls.append(QStringLiteral("pause %1 %2").arg(name).arg(position));
  }
  void didResumePlaying(const QString& name) override { calls.append(QStringLiteral("resume ") + name); }
  // Progress is kept out of the call log because the number of reports depends on how long a test
  // waits; mixed in, it would make the exact log strings unstable.
  void playingProgress(const QString& name, double position) override {
    progress.push_back(position);
    progressNames.append(name);
  }
  void didFinishPlaying(const QString& name, bool successfully) override {
    // The bool is written as a number, so a log ends in 1 for a playback heard to its end and in 0
    // for one cut short.
    calls.append(QStringLiteral("finish %1 %2").arg(name).arg(successfully));
  }
  void playingError(const QString& message, bool isError) override {
    calls.append(QStringLiteral("error %1 %2").arg(message).arg(isError));
  }

  std::string log() const { return calls.join(" | ").toStdString(); }

  QStringList calls;
  std::vector<double> progress;
  QStringList progressNames;
};

class RecordingRecordingDelegate : public AudioRecordingManagerDelegate {
 public:
  void didStartRecording(const QString& name, double maxDuration) override {
    calls.append(QStringLiteral("start %1 %2").arg(name).arg(maxDuration));
  }
  void recordingProgress(const QString& /*name*/, double time) override { progress.push_back(time); }
  // The duration comes from real time and differs from run to run, so it is stored beside the log
  // and the log line holds the name alone.
  void didFinishRecording(const QString& name, double duration, RecordingEnd end) override {
    calls.append(QStringLiteral("finish ") + name);
    durations.push_back(duration);
    ends.push_back(end);
  }
  std::string log() const { return calls.join(" | ").toStdString(); }

  QStringList calls;
  std::vector<double> progress;
  std::vector<double> durations;
  std::vector<RecordingEnd> ends;
};

// An ASSERT in a helper leaves the helper, not the test, so after a failed open the test goes on
// without its text. The file is flushed and closed when it goes out of scope, before the manager
// reads it.
void writeText(const QString& textId, const QByteArray& utf8) {
  QFile file(*MediaEntryData::textFileURL(textId));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(utf8);
}

void copyTone(const QString& fileId) {
  const QString path = *AudioDataManager::recordingFileUrl(fileId);
  // QFile::copy refuses to overwrite, so a file left under this id has to go first; removing one
  // that does not exist does no harm.
  QFile::remove(path);
  ASSERT_TRUE(QFile::copy(toneFixture, path));
}

class AudioDataManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table holds the awkward cases on purpose: xx names a voice that does not exist,
    // independent has an empty one, and the second en would turn English into German if a later
    // entry won.
    SettingsManager::shared()->setLanguages(
        {{"en", "en-US"}, {"de", "de-DE"}, {"xx", "xx-XX"}, {"independent", ""}, {"en", "de"}});
    // An output on the manual clock makes playing time exact and quick: twenty seconds of silence
    // cost a test no waiting.
    makeManager(SilentAudioOutput::create(clock.clock()));
  }

  // Also called by tests that need another output. It replaces the manager from SetUp but keeps
  // session and delegates, so their counts and logs carry over.
  void makeManager(std::shared_ptr<AudioOutput> newOutput) {
    output = std::move(newOutput);
    manager = std::make_shared<AudioDataManager>(session, output);
    manager->setPlayingDelegate(delegate);
    manager->setRecordingDelegate(recorded);
  }

  // A microphone in a file: a second of a tone, played over and over while a recording runs.
  void useInputFile() {
    const QString path = home.filePath("input.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AudioFiles::wav(AudioFiles::sineSamples(16000, 1, 1.0), 16000, 1));
    // The variable belongs to the whole process, so it would reach later tests too if TearDown did
    // not clear it.
    qputenv("GUIDE_AUDIO_INPUT_FILE", path.toUtf8());
  }
  void TearDown() override { qunsetenv("GUIDE_AUDIO_INPUT_FILE"); }

  // Lets the clock run until the playback ends; answers the seconds that took.
  double playToTheEnd(qint64 limitMilliseconds = 30000) {
    const qint64 start = *clock.milliseconds;
    // Steps of 10 ms make the answer exact to about one step. The loop also ends on pause, and the
    // limit is counted on the manual clock, so a playback that never ends gives 30 seconds back
    // instead of hanging the test.
    while (manager->state() == AudioDataManager::State::playing && *clock.milliseconds - start < limitMilliseconds)
      clock.advance(*output, 10);
    return double(*clock.milliseconds - start) / 1000;
  }

  // Declared first and so destroyed last, after the fixture has let go of the manager and the
  // output that run on it.
  ManualClock clock;
  std::shared_ptr<FakeAudioSession> session = std::make_shared<FakeAudioSession>();
  std::shared_ptr<RecordingPlayingDelegate> delegate = std::make_shared<RecordingPlayingDelegate>();
  std::shared_ptr<RecordingRecordingDelegate> recorded = std::make_shared<RecordingRecordingDelegate>();
  TemporaryHome home;
  std::shared_ptr<AudioOutput> output;
  std::shared_ptr<AudioDataManager> manager;
};

}  // namespace

TEST_F(AudioDataManagerTest, SpeaksATextInItsLanguageWithWordProgressInOrder) {
  struct Case {
    QString languageId;
    QString voice;
    QString text;
    QByteArray byteOrderMark;
  };
  // The third text checks how lengths are counted: with its byte order mark the file has 40 bytes,
  // yet the start must tell 32, the UTF-16 length, in which the emoji counts as two and the mark
  // not at all.
  const std::vector<Case> cases{
      {"en", "en-us", "The tower was built in the year 1889.", {}},
      {"de", "de", "Der Turm wurde im Jahr 1889 gebaut.", {}},
      {"de", "de", QString::fromUtf8("Gr\u00fc\u00dfe aus K\u00f6ln \U0001F600 und vom Rhein."), "\xEF\xBB\xBF"}};
  for (const auto& testCase : cases) {
    delegate->calls.clear();
    delegate->progress.clear();
    writeText("T-" + testCase.languageId, testCase.byteOrderMark + testCase.text.toUtf8());
    // The same text synthesised directly gives the length to compare with. It matches only as long
    // as voice and speed, here 0.8, are those the manager uses.
    const auto synthesised = SpeechSynthesizer::synthesize(testCase.text, testCase.voice, 0.8);
    ASSERT_TRUE(synthesised);

    ASSERT_TRUE(manager->play("T-" + testCase.languageId, true, testCase.languageId, false));
    EXPECT_EQ(manager->state(), AudioDataManager::State::playing);
    const double took = playToTheEnd();

    const QString name = "T-" + testCase.languageId;
    EXPECT_EQ(delegate->log(),
              QStringLiteral("start %1 speech %2 | finish %1 1").arg(name).arg(testCase.text.size()).toStdString());
    // The tolerance leaves room for the 10 ms steps of the clock, yet is far shorter than a
    // missing word.
    EXPECT_NEAR(took, synthesised->audio.duration(), 0.05);
    ASSERT_GE(delegate->progress.size(), 5u) << testCase.languageId.toStdString();
    EXPECT_TRUE(std::is_sorted(delegate->progress.begin(), delegate->progress.end()));
    // Positions are places in the text, not seconds, and each tells the middle of a word, so even
    // the last stays below the text's length.
    EXPECT_LT(delegate->progress.back(), testCase.text.size());
    EXPECT_EQ(manager->state(), AudioDataManager::State::idle);
  }
}

TEST_F(AudioDataManagerTest, SpeechWithARealClockTakesAboutAsLongAsItsSound) {
  // Without a clock argument the output runs in real time, so this test waits for the sound and
  // does not advance the manual clock.
  makeManager(SilentAudioOutput::create());
  const QString text = QStringLiteral("Welcome.");
  writeText("T1", text.toUtf8());
  const auto synthesised = SpeechSynthesizer::synthesize(text, "en-us", 0.8);
  ASSERT_TRUE(synthesised);
  QElapsedTimer timer;
  timer.start();
  ASSERT_TRUE(manager->play("T1", true, "en", false));
  ASSERT_TRUE(waitUntil([&] { return manager->state() == AudioDataManager::State::idle; }, std::chrono::seconds(20)));
  const double duration = synthesised->audio.duration();
  // The span allowed is at least one second either way: a sound of 0.6 seconds may take up to 1.6
  // on a busy machine.
  EXPECT_NEAR(double(timer.elapsed()) / 1000, duration, std::max(1.0, duration));
  EXPECT_EQ(delegate->calls.last(), "finish T1 1");
}

// Text files end as their editors leave them; whatever closes a text, a text heard to its end lets the chain go on.
// A text stopped mid-speech is unsuccessful (PausedSpeechIsSilentAtOnceAndResumesWhereItStopped).
TEST_F(AudioDataManagerTest, SpeechHeardToItsEndIsSuccessfulHoweverItsTextEnds) {
  // Each text is plain ASCII, so its byte count is also its length in characters. The closing
  // white space counts: the one ending in a carriage return and a newline must start with a length
  // of 14, not 12.
  const std::vector<QByteArray> texts{"Hello world.",       "Hello world.\n",      "Hello world.\r\n",
                                      "Hello world.      ", "Hello world.\t \n\n", "Are you there?!\n\n",
                                      "Hello world...\n",   "Hello world"};
  for (const auto& text : texts) {
    delegate->calls.clear();
    writeText("T1", text);
    ASSERT_TRUE(manager->play("T1", true, "en", false));
    playToTheEnd();
    EXPECT_EQ(delegate->log(), QStringLiteral("start T1 speech %1 | finish T1 1").arg(text.size()).toStdString())
        << QByteArray(text).replace('\n', "\\n").replace('\r', "\\r").constData();
  }
}

TEST_F(AudioDataManagerTest, PausedSpeechIsSilentAtOnceAndResumesWhereItStopped) {
  writeText("T1", "One two three four five six seven eight nine ten.");
  ASSERT_TRUE(manager->play("T1", true, "en", false));
  // Far enough to be past the first words and well short of the tenth, so the pause falls in the
  // middle of speech.
  clock.advance(*output, 600);
  manager->pause();
  EXPECT_EQ(manager->state(), AudioDataManager::State::paused);
  // Stops the test here if the pause was not reported, since reading the second call would
  // otherwise run past the end of the list.
  ASSERT_EQ(delegate->calls.size(), 2);
  EXPECT_TRUE(delegate->calls.at(1).startsWith("pause T1 ")) << delegate->calls.at(1).toStdString();
  const double pausedAt = output->position();
  const std::size_t wordsBeforePause = delegate->progress.size();
  // Longer than the whole text takes, so a pause that merely hid the progress while the sound ran
  // on would show in the position.
  clock.advance(*output, 20000);
  EXPECT_EQ(output->position(), pausedAt);
  EXPECT_EQ(delegate->progress.size(), wordsBeforePause);

  manager->resume();
  EXPECT_EQ(manager->state(), AudioDataManager::State::playing);
  EXPECT_EQ(delegate->calls.last(), "resume T1");
  clock.advance(*output, 300);
  EXPECT_GT(delegate->progress.size(), wordsBeforePause);

  manager->stop();
  EXPECT_EQ(delegate->calls.last(), "finish T1 0");
  EXPECT_EQ(manager->state(), AudioDataManager::State::idle);
  // After a stop nothing may follow. The count stays at four: start, pause, resume, finish.
  clock.advance(*output, 20000);
  EXPECT_EQ(delegate->calls.size(), 4);
}

// Speech that has ended cannot be resumed, unlike a stopped recording, which starts again from
// where it stood (AStoppedRecordingResumesAsANewStartFromWhereItStood).
TEST_F(AudioDataManagerTest, ResumingSpeechThatIsNotPausedSaysAndDoesNothing) {
  writeText("T1", "Hello world.");
  ASSERT_TRUE(manager->play("T1", true, "en", false));
  playToTheEnd();
  delegate->calls.clear();
  manager->resume();
  EXPECT_EQ(manager->state(), AudioDataManager::State::idle);
  EXPECT_TRUE(delegate->calls.isEmpty());
}

TEST_F(AudioDataManagerTest, PlaysARecordingWithProgressPauseAndResume) {
  copyTone("F1");
  ASSERT_TRUE(manager->play("F1", false, "en", false));
  ASSERT_EQ(delegate->calls.size(), 1);
  EXPECT_TRUE(delegate->calls.at(0).startsWith("start F1 file 1")) << delegate->calls.at(0).toStdString();
  // The manual clock stands still here, so a report that arrives while waiting shows that the
  // status timer runs on real time.
  EXPECT_TRUE(waitUntil([&] { return !delegate->progress.empty(); })) << "the status timer runs";

  clock.advance(*output, 300);
  // Asks for the position directly instead of waiting for the timer's next turn, so the last
  // report belongs to exactly 300 ms.
  manager->checkPlayingStatus();
  EXPECT_NEAR(delegate->progress.back(), 0.3, 0.01);
  manager->pause();
  EXPECT_EQ(delegate->calls.last(), "pause F1 0.3");
  // Five seconds is more than the tone has left; if the clock moved a paused file, it would have
  // ended before the resume.
  clock.advance(*output, 5000);
  manager->resume();
  EXPECT_EQ(delegate->calls.last(), "resume F1");
  playToTheEnd();
  EXPECT_EQ(delegate->calls.last(), "finish F1 1");
  EXPECT_EQ(delegate->calls.size(), 4);
}

// A recording whose header tells no length (a recorder's WebM, a server's of silence) plays from the press on, its
// length unknown; the length follows once it is measured, and is known from then on.
TEST_F(AudioDataManagerTest, ARecordingWithoutALengthPlaysAtOnceAndItsLengthFollows) {
  ASSERT_TRUE(AudioFiles::writeFile(*AudioDataManager::recordingFileUrl("QUIET"), AudioFiles::silentWebm(600)));
  ASSERT_TRUE(manager->play("QUIET", false, "en", false));
  EXPECT_EQ(manager->state(), AudioDataManager::State::playing);
  // A length of 0 stands for unknown. The start is reported without waiting for the measurement,
  // which comes later as a call of its own.
  EXPECT_EQ(delegate->log(), "start QUIET file 0");
  ASSERT_TRUE(waitUntil([&] { return delegate->calls.size() == 2; }));
  EXPECT_EQ(delegate->calls.last(), "length QUIET 600");
  manager->pause();
  // The manual clock was not advanced, so the position is still 0 although the measurement took
  // real time.
  EXPECT_EQ(delegate->calls.last(), "pause QUIET 0");

  ASSERT_TRUE(manager->play("QUIET", false, "en", false));
  EXPECT_EQ(delegate->calls.last(), "start QUIET file 600") << "measured once";
  // A second measurement would report its length from the queue; draining it first makes the
  // unchanged last call mean something.
  drainMainQueue();
  EXPECT_EQ(delegate->calls.last(), "start QUIET file 600");
}

// The object's page asks how long a recording takes before it plays: a length that must be measured is not waited for.
TEST_F(AudioDataManagerTest, TheExpectedLengthOfARecordingToMeasureIsToldOnceMeasured) {
  ASSERT_TRUE(AudioFiles::writeFile(*AudioDataManager::recordingFileUrl("QUIET"), AudioFiles::silentWebm(600)));
  copyTone("TONE");
  int told = 0;
  const auto tell = [&told] { ++told; };
  // The empty answer and the callback belong together: no length yet, and tell is called once
  // there is one. A length known at once, as for TONE, must not call it.
  EXPECT_EQ(AudioDataManager::expectedSeconds("QUIET", false, tell), std::nullopt);
  EXPECT_NEAR(AudioDataManager::expectedSeconds("TONE", false, tell).value_or(0), 1.0, 0.1) << "its header tells it";
  ASSERT_TRUE(waitUntil([&] { return told > 0; }));
  // Runs what is still queued, so that a second call, or one for TONE, would be counted before the
  // check for exactly one.
  drainMainQueue();
  EXPECT_EQ(told, 1);
  EXPECT_NEAR(AudioDataManager::expectedSeconds("QUIET", false, tell).value_or(0), 600, 0.05);
}

TEST_F(AudioDataManagerTest, TheScreenStaysAwakeOnlyWhileSomethingPlays) {
  // Without a bus the timer keeps only its flag, which is what is watched here.
  const auto idleTimer = IdleTimer::create(QStringLiteral("no bus"));
  // The manager is watched through the shared timer, so the replacement has to be in place before
  // the first step plays anything.
  SharedInstance<IdleTimer>::replace(idleTimer);
  copyTone("F1");
  writeText("T1", "Good evening.");
  struct Step {
    const char* name;
    std::function<void()> action;
    bool awake;
  };
  // The steps build on each other and must keep this order: resuming needs the pause before it,
  // and playing to the end needs the resume.
  const std::vector<Step> steps{{"playing", [&] { manager->play("F1", false, "en", false); }, true},
                                {"paused", [&] { manager->pause(); }, false},
                                {"resumed", [&] { manager->resume(); }, true},
                                {"played to the end", [&] { playToTheEnd(); }, false},
                                {"speaking", [&] { manager->play("T1", true, "en", false); }, true},
                                {"stopped", [&] { manager->stop(); }, false}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.action();
    EXPECT_EQ(idleTimer->isIdleTimerDisabled(), step.awake) << delegate->log();
  }
}

TEST_F(AudioDataManagerTest, ABrokenOrMissingRecordingTakesTheErrorPath) {
  QFile broken(*AudioDataManager::recordingFileUrl("BROKEN"));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  // 800 bytes that carry a familiar file type mark but no readable audio, so the file exists and
  // opens, and fails only when decoded.
  broken.write(QByteArray("ftypM4A ").repeated(100));
  broken.close();
  // The last name would lead out of the recordings' directory and has to fail in the same way as a
  // missing file.
  for (const QString name : {"BROKEN", "MISSING", "../../escape"}) {
    delegate->calls.clear();
    // A new capture for each name, so every failure has to write its own log line and cannot pass
    // on that of the name before.
    LogCapture log;
    EXPECT_FALSE(manager->play(name, false, "en", false));
    EXPECT_EQ(manager->state(), AudioDataManager::State::idle);
    EXPECT_EQ(delegate->log(), "error This content cannot be played. 1") << name.toStdString();
    EXPECT_TRUE(log.contains("Error while trying to play audio"));
  }
}

TEST_F(AudioDataManagerTest, ATextThatCannotBeSpokenIsRefusedWithoutAnyReport) {
  writeText("T1", "Hello world.");
  // Latin-1 bytes that are not valid UTF-8. The literal is split because the e would otherwise be
  // read as a further hex digit of the escape before it.
  writeText("LATIN1", "Gr\xfc\xdf" "e");
  // Opening a FIFO for reading would wait for a writer for ever.
  ASSERT_EQ(mkfifo(MediaEntryData::textFileURL("FIFO")->toLocal8Bit().constData(), 0600), 0);
  struct Case {
    QString name;
    QString languageId;
  };
  // T1 is a good text refused for its language: a voice that does not exist, an empty voice, no
  // language id, and one that is not in the settings. The other three have a good language and a
  // text that is missing or cannot be read.
  const std::vector<Case> cases{
      {"T1", "xx"}, {"T1", "independent"}, {"T1", ""}, {"T1", "fr"}, {"NOTEXT", "en"}, {"LATIN1", "de"}, {"FIFO", "en"}};
  for (const auto& testCase : cases) {
    EXPECT_FALSE(manager->play(testCase.name, true, testCase.languageId, false)) << testCase.languageId.toStdString();
    EXPECT_EQ(manager->state(), AudioDataManager::State::idle);
  }
  // A refused text is told by the return value alone, whereas a recording that cannot be played
  // also reports an error to the delegate.
  EXPECT_TRUE(delegate->calls.isEmpty()) << delegate->calls.join(", ").toStdString();
}

TEST_F(AudioDataManagerTest, TheVoiceTableKeepsTheFirstVoiceOfAnIdAndOnlyLanguagesWithAVoice) {
  // The settings' codes become voice names here: en-US gives en-us, and de-DE, which has no voice
  // of its own, gives de. The second en is passed over, and xx and independent drop out.
  const QMap<QString, QString> expected{{"en", "en-us"}, {"de", "de"}};
  EXPECT_EQ(manager->speechVoices(), expected);
}

TEST_F(AudioDataManagerTest, FailingSessionActivationEndsSpeechWithAnError) {
  writeText("T1", "Hello world.");
  session->activationFails = true;
  EXPECT_FALSE(manager->play("T1", true, "en", false));
  // The start is reported before the session is activated, so the refusal has to close it with an
  // unsuccessful finish before the error. 12 is the length of the text.
  EXPECT_EQ(delegate->log(), "start T1 speech 12 | finish T1 0 | error This content cannot be played. 1");
  EXPECT_EQ(manager->state(), AudioDataManager::State::idle);
  clock.advance(*output, 5000);
  EXPECT_TRUE(delegate->progress.empty());
}

TEST_F(AudioDataManagerTest, FailingSessionActivationOnResumeEndsTheRecordingWithAnError) {
  copyTone("F1");
  ASSERT_TRUE(manager->play("F1", false, "en", false));
  manager->pause();
  session->activationFails = true;
  // Leaves only what the resume causes: it is reported first and then taken back by the finish and
  // the error.
  delegate->calls.clear();
  manager->resume();
  EXPECT_EQ(delegate->log(), "resume F1 | finish F1 0 | error This content cannot be played. 1");
  EXPECT_EQ(manager->state(), AudioDataManager::State::idle);
}

TEST_F(AudioDataManagerTest, OnePlaybackEndsBeforeTheNextBegins) {
  copyTone("F1");
  writeText("T1", "Hello world.");
  ASSERT_TRUE(manager->play("F1", false, "en", false));
  delegate->calls.clear();
  ASSERT_TRUE(manager->play("T1", true, "en", false));
  // The first playback's finish comes before the second one's start, so a delegate never has two
  // open at a time.
  EXPECT_EQ(delegate->log(), "finish F1 0 | start T1 speech 12");
  // A status timer still running for the file would report under F1, and the first name noted
  // would then not be T1.
  ASSERT_TRUE(waitUntil([&] { return !delegate->progressNames.isEmpty(); }));
  EXPECT_EQ(delegate->progressNames.value(0), "T1");
}

TEST_F(AudioDataManagerTest, PausingWhatIsNotPlayingEndsIt) {
  copyTone("F1");
  ASSERT_TRUE(manager->play("F1", false, "en", false));
  manager->pause();
  // The second pause finds nothing playing and ends the paused file; the third finds the manager
  // idle and reports nothing, which leaves start, pause and finish.
  manager->pause();
  EXPECT_EQ(delegate->calls.last(), "finish F1 0");
  EXPECT_EQ(manager->state(), AudioDataManager::State::idle);
  manager->pause();
  EXPECT_EQ(delegate->calls.size(), 3);
}

TEST_F(AudioDataManagerTest, TheSessionIsConfiguredAgainOnlyWhenThePlayingModeChanges) {
  writeText("T1", "Hi.");
  // This one call comes from building the manager, which sets up the session with the speaker as
  // default.
  EXPECT_EQ(session->categoryChanges, 1);
  EXPECT_EQ(session->defaultsToSpeaker(), true);
  // The playing mode passed to play, and the count expected after it. The first step asks for what
  // is already set, so the count stays at 1; the repeated true stays at 2 for the same reason.
  const std::vector<std::pair<bool, int>> steps{{false, 1}, {true, 2}, {true, 2}, {false, 3}};
  for (const auto& [playingMode, changes] : steps) {
    manager->play("T1", true, "en", playingMode);
    EXPECT_EQ(session->categoryChanges, changes);
    EXPECT_EQ(session->defaultsToSpeaker(), !playingMode);
  }
}

TEST_F(AudioDataManagerTest, TheHeadsetCountsAsConnectedUnlessTheSpeakerIsInTheRoute) {
  using Port = AudioSession::PortType;
  // The speaker decides: with headphones and speaker together the answer is no, and a route
  // without any output counts as connected.
  const std::vector<std::pair<QList<Port>, bool>> cases{{{Port::builtInSpeaker}, false},
                                                        {{Port::headphones}, true},
                                                        {{Port::headphones, Port::builtInSpeaker}, false},
                                                        {{}, true}};
  for (const auto& [outputs, connected] : cases) {
    session->outputs = outputs;
    EXPECT_EQ(manager->isHeadsetConnected(), connected);
  }
}

// The player counts in minutes and seconds, before anything played too, and also while the voice reads: places
// in the text become the time the voice takes to come there (175 words a minute), and a file's positions are
// its seconds.
TEST_F(AudioDataManagerTest, ThePositionTextIsMinutesAndSecondsForSpeechAndFiles) {
  EXPECT_EQ(manager->positionText(12), "0:12") << "nothing played yet";
  QStringList words;
  // 350 words at 175 a minute make two minutes of speech, so a quarter of the text is 30 seconds.
  for (int i = 0; i < 350; ++i) words.append(QString("w%1").arg(i % 10));
  // Three separators between two words must count as one gap; counted singly, they would lengthen
  // the time.
  const QString text = words.join("  \n");
  writeText("T1", text.toUtf8());
  manager->play("T1", true, "en", false);
  // The kind of the last playback still decides after the stop, so positions go on being read as
  // places in the text until the file is played.
  manager->stop();
  const double length = text.size();
  const std::vector<std::pair<double, QString>> speech{
      {0, "0:00"}, {length / 4, "0:30"}, {length / 2, "1:00"}, {length, "2:00"}};
  for (const auto& [position, time] : speech) EXPECT_EQ(manager->positionText(position), time) << position;
  copyTone("F1");
  manager->play("F1", false, "en", false);
  // Seconds are rounded to the nearest, with halves going up, before they are split into minutes:
  // 59.6 becomes 1:00, not 0:60. A negative position counts as 0.
  const std::vector<std::pair<double, QString>> file{
      {59.6, "1:00"}, {0.4, "0:00"}, {65.4, "1:05"}, {0.5, "0:01"}, {-1, "0:00"}};
  for (const auto& [position, time] : file) EXPECT_EQ(manager->positionText(position), time) << position;
}

// Words are what stands between ASCII white space; other spaces (no-break, em) belong to their words.
TEST(AudioDataManagerSpeakingTime, TheVoiceReads175WordsAMinute) {
  // A sign standing alone, such as the dash or the emoji, counts as a word. Six words give 6 * 60
  // / 175, about 2.06 seconds.
  const std::vector<std::pair<QString, int>> cases{
      {"", 0},
      {" \t\n ", 0},
      {"Welcome.", 1},
      {"The tower was built in 1889.", 6},
      {"  leading and trailing  ", 3},
      {"tabs\tand\r\nlines\vand\fforms", 5},
      {"a - b", 3},
      {QString::fromUtf8("Gr\u00fc\u00dfe aus K\u00f6ln, \u6771\u4eac \U0001F600 ok"), 6},
      {QString::fromUtf8("Bonjour\u00a0: le\u2003mus\u00e9e\u3000ouvre"), 2},
      {QString::fromUtf8("next\u0085line"), 1},
  };
  for (const auto& [text, words] : cases)
    EXPECT_DOUBLE_EQ(AudioDataManager::expectedSpeakingSeconds(text.toUtf8()), words * 60.0 / 175)
        << text.toStdString();
}

TEST_F(AudioDataManagerTest, ThePlayedEntrysSpeechLandsInTheWavOutputFile) {
  const QString path = home.filePath("guide.wav");
  makeManager(WavFileAudioOutput::create(path, clock.clock()));
  // The entry plays through the shared manager, so the one with the WAV output has to take its
  // place; otherwise the file would stay without sound.
  SharedInstance<AudioDataManager>::replace(manager);
  const QString text = QStringLiteral("Welcome to the museum.");
  writeText("T1", text.toUtf8());
  const auto media = MediaContainerLocalData::create();
  const auto entry = MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, std::nullopt, QStringLiteral("T1"));
  entry->setTagValue(TaggableData::languageKey, QStringLiteral("en"));
  media->addMediaEntry(entry);
  ASSERT_TRUE(media->playMedia(entry->mediaId(), false, true, true, true));
  playToTheEnd();

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray wav = file.readAll();
  // A plain WAV header takes 44 bytes, so anything beyond is sound. The sample rate stands at byte
  // 24 of it, lowest byte first.
  ASSERT_GT(wav.size(), 44);
  EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), quint32(AudioOutput::sampleRate));
  const PcmAudio heard{AudioOutput::sampleRate, AudioOutput::channelCount, wav.mid(44)};
  // espeak-ng carries a little state from one synthesis to the next, so the sound differs by a few samples.
  const auto spoken = SpeechSynthesizer::synthesize(text, "en-us", 0.8);
  EXPECT_NEAR(heard.duration(), spoken->audio.duration(), 0.02);
  const auto* samples = reinterpret_cast<const qint16*>(heard.samples.constData());
  // The loudest 16-bit sample can reach 32767; silence of the right length would pass the duration
  // check but stay at 0 here.
  EXPECT_GT(*std::max_element(samples, samples + heard.frameCount()), 3000) << "speech, not silence";
}

// The scan screen asks on its capture queue whether a recording runs, which holds the shared manager a moment. Let go
// of last there, after the main thread let go of it, the manager still ends on the main thread, with the status timer
// of the recording it plays and its output's: ended on the capture queue, they would fire on the freed manager.
TEST_F(AudioDataManagerTest, TheSharedManagerLetGoOfLastOnTheCaptureQueueEndsOnTheMainThread) {
  copyTone("F1");
  // The output is chosen when the shared manager is made, so the variable is set before the reset
  // and the new request, and cleared right after.
  qputenv("GUIDE_AUDIO_OUTPUT_FILE", home.filePath("guide.wav").toUtf8());
  SharedInstance<AudioDataManager>::reset();
  auto playing = AudioDataManager::shared();
  qunsetenv("GUIDE_AUDIO_OUTPUT_FILE");
  playing->setPlayingDelegate(delegate);
  ASSERT_TRUE(playing->play("F1", false, "en", false));
  ASSERT_TRUE(waitUntil([&] { return !delegate->progress.empty(); })) << "the status timer runs";
  // Qt only warns when a timer is stopped from a foreign thread. The capture starts before the
  // last references go, so such a warning is caught.
  const QtWarningCapture warnings;

  SharedInstance<AudioDataManager>::reset();
  // The exchange empties the main thread's pointer while handing it over, so after the reset above
  // the thread holds the last reference. The lambda is mutable so that it can let go of what it
  // captured.
  std::thread captureQueue([held = std::exchange(playing, nullptr)]() mutable { held.reset(); });
  captureQueue.join();
  // The destruction handed to the main thread runs here; checked before this, the warnings would
  // say nothing about it.
  drainMainQueue();
  EXPECT_EQ(warnings.lines(), QStringList());
}

TEST_F(AudioDataManagerTest, ARefusedMicrophoneRequestLeadsToTheSettingsAlert) {
  using Permission = AudioSession::RecordPermission;
  struct Case {
    Permission permission;
    bool grantsOnRequest;
    int requests;
    bool alert;
  };
  // Only an undetermined permission leads to a request, and only a refusal given to that request
  // raises the alert. A permission denied earlier causes neither.
  const std::vector<Case> cases{{Permission::undetermined, false, 1, true},
                                {Permission::undetermined, true, 1, false},
                                {Permission::denied, false, 0, false},
                                {Permission::granted, false, 0, false}};
  for (const auto& testCase : cases) {
    // The queue is shared, so an alert left by the case before would make this one look as if it
    // had raised its own.
    AlertQueue::sequenced().clear();
    session->permission = testCase.permission;
    session->grantsOnRequest = testCase.grantsOnRequest;
    session->permissionRequests = 0;
    manager->requestMicrophonePermission();
    // The fake answers from the main queue, so without this the alert could not be pending yet.
    drainMainQueue();
    EXPECT_EQ(session->permissionRequests, testCase.requests);
    EXPECT_EQ(AlertQueue::sequenced().isPending("RequestMicorphone"), testCase.alert);
  }
}

TEST_F(AudioDataManagerTest, ARecordingEndsAtItsLimitAndPlaysBackAsRecorded) {
  useInputFile();
  ASSERT_TRUE(manager->startRecording("REC", 1.0));
  EXPECT_EQ(manager->state(), AudioDataManager::State::recording);
  EXPECT_EQ(recorded->log(), "") << "the recording starts a moment later";
  // Recording runs on real time, not on the manual clock, so its limit of one second is really
  // waited for.
  ASSERT_TRUE(waitUntil([&] { return manager->state() == AudioDataManager::State::idle; }));
  EXPECT_EQ(recorded->log(), "start REC 1 | finish REC");
  ASSERT_FALSE(recorded->progress.empty());
  EXPECT_TRUE(std::is_sorted(recorded->progress.begin(), recorded->progress.end()));
  // The status check that finds the limit reached ends the recording, with the time it read.
  const double duration = recorded->durations.at(0);
  EXPECT_GE(duration, 1.0);
  EXPECT_EQ(duration, recorded->progress.back());

  QString error;
  // The input is 16000 Hz mono, yet the file is expected at 12000 Hz stereo: the source values
  // show the recorder's own format, not that of the input.
  const auto decoded = AudioFileDecoder::decode(*AudioDataManager::recordingFileUrl("REC"), 12000, 2, &error);
  ASSERT_TRUE(decoded) << error.toStdString();
  EXPECT_EQ(decoded->sourceSampleRate, 12000);
  EXPECT_EQ(decoded->sourceChannelCount, 2);
  EXPECT_NEAR(decoded->audio.duration(), duration, 0.15);

  ASSERT_TRUE(manager->play("REC", false, "en", false));
  ASSERT_EQ(delegate->calls.size(), 1);
  // The fourth field of the start line is the length, as in start REC file 1.02.
  const double played = delegate->calls.at(0).section(' ', 3).toDouble();
  EXPECT_NEAR(played, duration, 0.15);
}

TEST_F(AudioDataManagerTest, AStopBeforeTheRecordingStartsCancelsIt) {
  useInputFile();
  ASSERT_TRUE(manager->startRecording("REC", 60));
  // No queue has run since the start was asked for, so the delayed start is still pending. The
  // stop reports a finish with a duration of 0 and no start before it.
  manager->stop();
  EXPECT_EQ(manager->state(), AudioDataManager::State::idle);
  EXPECT_EQ(recorded->log(), "finish REC");
  EXPECT_EQ(recorded->durations, std::vector<double>({0}));
  // A condition that is never true makes this a plain wait of three start delays that keeps the
  // main queue running, so a start that was not cancelled would show up.
  waitUntil([] { return false; }, std::chrono::milliseconds(3 * AudioDataManager::recordingStartDelayMilliseconds));
  EXPECT_EQ(recorded->log(), "finish REC");
  EXPECT_EQ(manager->state(), AudioDataManager::State::idle);
}

TEST_F(AudioDataManagerTest, NothingIsPlayedWhileARecordingRuns) {
  useInputFile();
  writeText("T1", "Hello world.");
  ASSERT_TRUE(manager->startRecording("REC", 60));
  // Waits for the reported start, so that play is refused by a running recording and not by one
  // still waiting to begin.
  ASSERT_TRUE(waitUntil([&] { return !recorded->calls.isEmpty(); }));
  EXPECT_FALSE(manager->play("T1", true, "en", false));
  EXPECT_EQ(manager->state(), AudioDataManager::State::recording);
  EXPECT_TRUE(delegate->calls.isEmpty());
  manager->finishRecording();
  // The finish is in the log without draining the queue: the manager reports it within
  // finishRecording.
  EXPECT_EQ(recorded->log(), "start REC 60 | finish REC");
}

// The recorder reports its end later, from the main queue, and is kept until then: a manager let go in the
// meantime must not be reached.
TEST_F(AudioDataManagerTest, ARecorderThatReportsAfterTheManagerIsGoneReachesNothing) {
  useInputFile();
  ASSERT_TRUE(manager->startRecording("REC", 60));
  ASSERT_TRUE(waitUntil([&] { return !recorded->calls.isEmpty(); }));
  manager->finishRecording();
  // Drops the last reference of the test while the recorder's own report is still queued. The
  // delegate lives on in the fixture, so a second finish would be noted.
  manager.reset();
  drainMainQueue();
  EXPECT_EQ(recorded->log(), "start REC 60 | finish REC");
}

TEST_F(AudioDataManagerTest, ARecordingEndsAPlaybackBeforeItBegins) {
  useInputFile();
  writeText("T1", "Hello world, this is a longer text.");
  ASSERT_TRUE(manager->play("T1", true, "en", false));
  ASSERT_TRUE(manager->startRecording("REC", 60));
  // The playback is ended inside startRecording, before the recording's delayed start, and 35 is
  // the text's full length.
  EXPECT_EQ(delegate->log(), "start T1 speech 35 | finish T1 0");
  clock.advance(*output, 10000);
  EXPECT_EQ(manager->state(), AudioDataManager::State::recording);
  manager->stop();
  // The main queue was not run, so the recording had not begun and its log has a finish without a
  // start.
  EXPECT_EQ(recorded->log(), "finish REC");
}

TEST_F(AudioDataManagerTest, ARecordingThatCannotBeMadeChangesNothing) {
  struct Case {
    const char* name;
    AudioSession::RecordPermission permission;
    QString fileName;
  };
  // An undetermined permission is refused like a denied one: recording does not ask by itself. The
  // last name would lead out of the recordings' directory.
  const std::vector<Case> cases{{"no permission", AudioSession::RecordPermission::denied, "REC"},
                                {"undetermined", AudioSession::RecordPermission::undetermined, "REC"},
                                {"no file name", AudioSession::RecordPermission::granted, "../REC"}};
  useInputFile();
  for (const auto& testCase : cases) {
    session->permission = testCase.permission;
    EXPECT_FALSE(manager->startRecording(testCase.fileName, 60)) << testCase.name;
    EXPECT_EQ(manager->state(), AudioDataManager::State::idle) << testCase.name;
  }
  // A delayed start that was scheduled in spite of the refusal would write to the log from here.
  drainMainQueue();
  EXPECT_EQ(recorded->log(), "");
}

TEST_F(AudioDataManagerTest, ARecordingWithoutInputEndsAtOnceWithNothingRecorded) {
  qputenv("GUIDE_AUDIO_INPUT_FILE", home.filePath("missing.wav").toUtf8());
  // The missing input shows only when the delayed start opens it, so the call itself still
  // succeeds and the end arrives later.
  ASSERT_TRUE(manager->startRecording("REC", 60));
  ASSERT_TRUE(waitUntil([&] { return manager->state() == AudioDataManager::State::idle; }));
  EXPECT_EQ(recorded->log(), "finish REC");
  EXPECT_EQ(recorded->durations, std::vector<double>({0}));
  // The duration of 0 would look the same as a stop before the start; the kind of end is what
  // tells the two apart.
  EXPECT_EQ(recorded->ends, std::vector({AudioRecordingManagerDelegate::RecordingEnd::noInput}));
}

TEST_F(AudioDataManagerTest, SpeechProgressIsTheMiddleOfEachWordAndAPauseTellsTheEndOfTheLast) {
  writeText("T1", "One two three.");
  ASSERT_TRUE(manager->play("T1", true, "en", false));
  ASSERT_TRUE(waitUntil([&] { return !delegate->progress.empty(); }));
  // One covers places 0 to 3, so its middle is 1.5. The clock has not moved, so no further word is
  // due.
  EXPECT_EQ(delegate->progress, std::vector<double>({1.5}));
  manager->pause();
  // The pause tells 3, the end of the word begun last, and not the 1.5 of its progress report.
  EXPECT_EQ(delegate->log(), "start T1 speech 14 | pause T1 3");
  manager->resume();
  playToTheEnd();
  // Two covers 4 to 7 and gives 5.5; three covers 8 to 13 without its full stop and gives 10.5.
  // The first word is not reported again after the resume.
  EXPECT_EQ(delegate->progress, std::vector<double>({1.5, 5.5, 10.5}));
  EXPECT_EQ(delegate->log(), "start T1 speech 14 | pause T1 3 | resume T1 | finish T1 1");
}

TEST_F(AudioDataManagerTest, AStoppedRecordingResumesAsANewStartFromWhereItStood) {
  copyTone("F1");
  ASSERT_TRUE(manager->play("F1", false, "en", false));
  clock.advance(*output, 400);
  manager->stop();
  delegate->calls.clear();
  manager->resume();
  EXPECT_EQ(manager->state(), AudioDataManager::State::playing);
  ASSERT_EQ(delegate->calls.size(), 1);
  // The stop had closed the playback with a finish, so the delegate gets a new start here and not
  // a resume.
  EXPECT_TRUE(delegate->calls.at(0).startsWith("start F1 file 1")) << delegate->log();
  // Read before the clock moves again, so 0.4 is where the stop left it and not time played since.
  EXPECT_NEAR(output->position(), 0.4, 0.01);
  playToTheEnd();
  EXPECT_EQ(delegate->calls.last(), "finish F1 1");
}

}  // namespace audio_data_manager_test
