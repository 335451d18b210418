/*
 * Records from generated WAV files in place of a microphone and checks the finished m4a by
 * decoding it. A test writes its input, names it in an environment variable or in the settings,
 * makes a recorder, and calls record() and stop(). The file is complete when stop() returns, but
 * the handlers are called from the main queue, so a test drains that queue before it looks at what
 * they noted. Real time passes while recording, so lengths are checked between a lower and an
 * upper bound. Refusals are checked by their log lines, and by what is left on disk.
 */
#include "platform/audio/AudioRecorder.h"

#include "platform/app/DefaultsStore.h"
#include "platform/audio/AudioFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace audio_recorder_test {

namespace {

// What the audio manager asks of its recorder.
const AudioRecorder::Settings recordingSettings{{AudioRecorder::formatIDKey, AudioRecorder::formatMPEG4AAC},
                                                {AudioRecorder::sampleRateKey, 12000},
                                                {AudioRecorder::numberOfChannelsKey, 2},
                                                {AudioRecorder::encoderAudioQualityKey, AudioRecorder::qualityMedium}};

// Of a file's length against the time recorded: a few AAC samples of resampling and rounding.
constexpr double tolerance = 0.01;

using AudioFiles::fileContent;

// A recorder without an input device, fed from a WAV file named in the environment.
class AudioRecorderTest : public ::testing::Test {
 protected:
  // Runs after a failed ASSERT as well. A variable left set would give the next test an input, and
  // the one that expects none would record.
  void TearDown() override { qunsetenv("GUIDE_AUDIO_INPUT_FILE"); }

  // The variable is set only once the file is there. A failed ASSERT in here leaves this helper
  // and not the test that called it.
  void useInputFile(const QByteArray& wavBytes) {
    ASSERT_TRUE(AudioFiles::writeFile(inputPath(), wavBytes));
    qputenv("GUIDE_AUDIO_INPUT_FILE", inputPath().toUtf8());
  }

  // The empty QAudioDevice leaves the input file as the only source. The result may be null, as an
  // ASSERT cannot be used in a function that returns a value, so callers assert it themselves. The
  // handler writes into the fixture through this.
  std::shared_ptr<AudioRecorder> makeRecorder() {
    QString error;
    auto recorder = AudioRecorder::create(recordingPath(), recordingSettings, QAudioDevice(), error);
    EXPECT_TRUE(recorder) << error.toStdString();
    if (recorder) recorder->setFinishedHandler([this](bool successfully) { finished.push_back(successfully); });
    return recorder;
  }

  // Records until the recorder's clock reaches the time. The recording ran at least as long as the clock read
  // last before stop(), and at most as long as a clock started before record() and read after stop(): the
  // bounds hold however late the test's thread runs.
  struct Span {
    double atLeast = 0;
    double atMost = 0;
  };
  // The order gives the bounds: the outside clock starts before record() and is read after stop(),
  // so it covers the whole recording.
  Span recordFor(AudioRecorder& recorder, double seconds) {
    QElapsedTimer outside;
    outside.start();
    Span span;
    EXPECT_TRUE(recorder.record());
    // The assignment inside the condition keeps the latest reading, the one that ended the wait.
    // With 0.6 asked for and 0.63 read, atLeast is 0.63. It has to be taken before stop(), which
    // sets the recorder's time back to 0.
    EXPECT_TRUE(waitUntil([&] { return (span.atLeast = recorder.currentTime()) >= seconds; }));
    recorder.stop();
    span.atMost = double(outside.nsecsElapsed()) / 1e9;
    return span;
  }

  QString inputPath() const { return dir.filePath(QStringLiteral("input.wav")); }
  QString recordingPath() const { return dir.filePath(QStringLiteral("recording.m4a")); }
  // Hidden files are listed too, so a working file left behind under a dotted name would show.
  // Directories are not listed.
  QStringList filesInDirectory() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir dir;
  // One entry for each call of the handler, so a test sees both how often it was called and with
  // what.
  std::vector<bool> finished;
};

struct InputFormat {
  int sampleRate;
  int channelCount;
};

// The reads from files, pipes and sockets the process has asked the system for so far.
qint64 readsByProcess() {
  QFile io(QStringLiteral("/proc/self/io"));
  if (!io.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : io.readAll().split('\n')) {
    if (line.startsWith("syscr: ")) return line.mid(7).toLongLong();
  }
  return -1;
}

// A loud sound that is nearly steady: a recording keeps none of what changes within a few frames.
QByteArray loudFrames(int frameCount, int channelCount) {
  QByteArray samples;
  for (int frame = 0; frame < frameCount; ++frame) {
    const auto sample = quint16(qint16(16000 + 2000 * (frame % 3)));
    for (int channel = 0; channel < channelCount; ++channel) AudioFiles::appendLittle16(samples, sample);
  }
  return samples;
}

class AudioRecorderInputFormatTest : public AudioRecorderTest, public ::testing::WithParamInterface<InputFormat> {};

}  // namespace

TEST_P(AudioRecorderInputFormatTest, RecordsAnAacFileAsLongAsTheRecordingRan) {
  const InputFormat input = GetParam();
  // A quarter of a second holds 110 whole periods of the 440 Hz tone, so the repeats join without
  // a jump.
  useInputFile(AudioFiles::wav(AudioFiles::sineSamples(input.sampleRate, input.channelCount, 0.25),
                               input.sampleRate, input.channelCount));
  const auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);

  const Span recorded = recordFor(*recorder, 0.6);

  // The file is complete when stop() returns; the handler hears it afterwards, once.
  const AudioFiles::Probe probe = AudioFiles::probe(recordingPath());
  ASSERT_TRUE(probe.error.isEmpty()) << probe.error.toStdString();
  EXPECT_EQ(probe.codec, QStringLiteral("aac"));
  // The rate and channels are those of the settings, whatever the input has.
  EXPECT_EQ(probe.sampleRate, 12000);
  EXPECT_EQ(probe.channelCount, 2);
  // The input file is shorter than the recording: it plays again from its start, so there is no silence.
  EXPECT_GE(probe.seconds, recorded.atLeast - tolerance);
  EXPECT_LE(probe.seconds, recorded.atMost + tolerance);
  EXPECT_GE(probe.decodedSeconds(), probe.seconds);
  // A sine at half of full scale has an RMS of about 0.35; the bound leaves room for what
  // resampling, mixing the channels and encoding change.
  EXPECT_GT(probe.rms, 0.2);
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_EQ(recorder->currentTime(), 0.0);
  // The call is still waiting in the main queue at this point, so a handler called from within
  // stop() would fail here.
  EXPECT_TRUE(finished.empty());
  drainMainQueue();
  EXPECT_EQ(finished, std::vector<bool>{true});
}

// The first input already has the recording's rate and channels. The others have to be resampled
// down or up, and one channel or six turned into two.
INSTANTIATE_TEST_SUITE_P(RatesAndChannels, AudioRecorderInputFormatTest,
                         ::testing::Values(InputFormat{12000, 2}, InputFormat{44100, 1}, InputFormat{8000, 2},
                                           InputFormat{48000, 6}),
                         [](const auto& testCase) {
                           // The name of a parameterized test may hold only letters, digits and
                           // underscores; this gives "44100Hz1Channels".
                           return std::to_string(testCase.param.sampleRate) + "Hz" +
                                  std::to_string(testCase.param.channelCount) + "Channels";
                         });

// Named in the settings, the input file wins over the system's default input device, whether there is one.
TEST_F(AudioRecorderTest, TheUserDefaultsCanNameTheInputFile) {
  const TemporaryHome home;
  ASSERT_TRUE(AudioFiles::writeFile(inputPath(), AudioFiles::wav(AudioFiles::sineSamples(16000, 1, 0.1), 16000, 1)));
  DefaultsStore::shared()->setValue(QStringLiteral("audio/inputFile"), inputPath());
  QString error;
  // This create() takes no device and leaves the choice of input to the recorder. The environment
  // variable is not set here, so the settings are what names the file.
  const auto recorder = AudioRecorder::create(recordingPath(), recordingSettings, error);
  ASSERT_TRUE(recorder) << error.toStdString();
  EXPECT_TRUE(recorder->record());
  EXPECT_TRUE(recorder->isRecording());
  // Stopped at once, the recording may hold next to nothing, so only its codec is checked and not
  // its length.
  recorder->stop();
  EXPECT_EQ(AudioFiles::probe(recordingPath()).codec, QStringLiteral("aac"));
}

TEST_F(AudioRecorderTest, StopBeforeRecordDoesNothingAndLeavesNoFile) {
  useInputFile(AudioFiles::wav(AudioFiles::sineSamples(12000, 2, 0.1), 12000, 2));
  auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  recorder->stop();
  drainMainQueue();
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_EQ(recorder->currentTime(), 0.0);
  EXPECT_TRUE(finished.empty());

  // Destroying the recorder must not leave a file either, neither the recording nor a working
  // file.
  recorder.reset();
  EXPECT_EQ(filesInDirectory(), QStringList{QStringLiteral("input.wav")});
}

TEST_F(AudioRecorderTest, AnEarlierFileStaysUntilANewRecordingIsComplete) {
  useInputFile(AudioFiles::wav(AudioFiles::sineSamples(12000, 2, 0.1), 12000, 2));
  ASSERT_TRUE(AudioFiles::writeFile(recordingPath(), "earlier recording"));
  auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(recorder->record());
  // The recorder is already running, so what it records goes somewhere else until stop() puts it
  // in place of the earlier file.
  EXPECT_EQ(fileContent(recordingPath()), QByteArray("earlier recording"));

  recorder->stop();
  EXPECT_EQ(AudioFiles::probe(recordingPath()).codec, QStringLiteral("aac"));
}

TEST_F(AudioRecorderTest, ARecorderLetGoWhileRecordingCompletesItsFileAndReportsNothing) {
  useInputFile(AudioFiles::wav(AudioFiles::sineSamples(12000, 2, 0.1), 12000, 2));
  auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  QElapsedTimer outside;
  outside.start();
  // recordFor() would call stop(), and here the destructor has to end the recording, so the two
  // bounds are taken by hand.
  ASSERT_TRUE(recorder->record());
  Span recorded;
  ASSERT_TRUE(waitUntil([&] { return (recorded.atLeast = recorder->currentTime()) >= 0.2; }));

  recorder.reset();
  // Read once the destructor has returned, as the file is completed within it. The queue is
  // drained afterwards to show that no call to the handler was left waiting.
  recorded.atMost = double(outside.nsecsElapsed()) / 1e9;
  drainMainQueue();
  EXPECT_TRUE(finished.empty());
  const AudioFiles::Probe probe = AudioFiles::probe(recordingPath());
  EXPECT_EQ(probe.codec, QStringLiteral("aac"));
  EXPECT_GE(probe.seconds, recorded.atLeast - tolerance);
  EXPECT_LE(probe.seconds, recorded.atMost + tolerance);
}

TEST_F(AudioRecorderTest, AFileThatCannotBeCompletedIsReportedAsAnEncodeErrorAndNotAsSuccess) {
  useInputFile(AudioFiles::wav(AudioFiles::sineSamples(12000, 2, 0.1), 12000, 2));
  // The recording gets a directory of its own, which can be removed while the input file beside it
  // stays readable.
  QDir(dir.path()).mkdir(QStringLiteral("entries"));
  const QString path = dir.filePath(QStringLiteral("entries/recording.m4a"));
  QString error;
  const auto recorder = AudioRecorder::create(path, recordingSettings, QAudioDevice(), error);
  ASSERT_TRUE(recorder);
  std::vector<QString> events;
  recorder->setFinishedHandler([&](bool successfully) { events.push_back(successfully ? "finished" : "failed"); });
  recorder->setEncodeErrorHandler([&](const QString& message) { events.push_back("error: " + message); });
  ASSERT_TRUE(recorder->record());
  // Removed only after record() has succeeded, so the failure comes when the file is completed and
  // not at the start. The log is captured from here on and holds the lines of that failure only.
  QDir(dir.filePath(QStringLiteral("entries"))).removeRecursively();
  LogCapture log;

  recorder->stop();
  drainMainQueue();
  // Both handlers write into one list, which shows their order: first the error with its message,
  // then the end as unsuccessful.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].startsWith(QStringLiteral("error: "))) << events[0].toStdString();
  EXPECT_EQ(events[1], QStringLiteral("failed"));
  // The first 7 characters are the "error: " put in front above; the rest is the message, which
  // the log line repeats after the path.
  EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Audio recording could not be completed: ") + path +
                                     QStringLiteral(": ") + events[0].mid(7)});
}

// An input file long enough to be read as it plays, then cut short: it gives no more, as an unplugged microphone.
TEST_F(AudioRecorderTest, AnInputThatFailsEndsTheRecordingWithWhatItGaveAndNoSilence) {
  // 20 s of 16-bit mono at 16000 Hz are 640000 bytes, far more than is used up when the file is
  // cut after half a second.
  useInputFile(AudioFiles::wav(AudioFiles::sineSamples(16000, 1, 20.0), 16000, 1));
  const auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(recorder->record());
  ASSERT_TRUE(waitUntil([&] { return recorder->recordedSeconds() >= 0.5; }));
  // 44 bytes are the header alone, so no sample is left to read from the file.
  ASSERT_TRUE(QFile::resize(inputPath(), 44));

  // Nothing calls stop(): the recorder has to end by itself. That still counts as a success, and
  // ending() tells why it ended.
  ASSERT_TRUE(waitUntil([&] { return !recorder->isRecording(); }));
  drainMainQueue();
  EXPECT_EQ(recorder->ending(), AudioRecorder::Ending::inputEnded);
  EXPECT_EQ(finished, std::vector<bool>{true});
  const AudioFiles::Probe probe = AudioFiles::probe(recordingPath());
  ASSERT_TRUE(probe.error.isEmpty()) << probe.error.toStdString();
  // recordedSeconds() keeps its value after the end, so it can be compared with the length of the
  // file.
  EXPECT_NEAR(probe.seconds, recorder->recordedSeconds(), tolerance);
  // As loud as the tone all through: nothing quiet stands in for what the input no longer gave.
  EXPECT_GT(probe.rms, 0.2);
}

TEST_F(AudioRecorderTest, ARecorderMakesOneRecording) {
  useInputFile(AudioFiles::wav(AudioFiles::sineSamples(12000, 2, 0.1), 12000, 2));
  const auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  recordFor(*recorder, 0.1);
  const QByteArray recording = fileContent(recordingPath());
  LogCapture log;

  EXPECT_FALSE(recorder->record());
  EXPECT_TRUE(log.contains(QStringLiteral("Audio recording cannot start again: ") + recordingPath()));
  // The refused second start must not touch the finished recording, so the bytes are compared and
  // not just the codec.
  EXPECT_EQ(fileContent(recordingPath()), recording);
}

TEST_F(AudioRecorderTest, WithoutInputDeviceOrInputFileRecordFails) {
  // Making the recorder succeeds without any input; the input is looked for only in record().
  const auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  LogCapture log;

  EXPECT_FALSE(recorder->record());
  EXPECT_TRUE(log.contains(
      QStringLiteral("Audio recording cannot start: no input device and no input file (GUIDE_AUDIO_INPUT_FILE)")));
  EXPECT_FALSE(recorder->isRecording());
  // A record() that failed leaves nothing to stop, so the handler must stay silent as it does when
  // stop() comes without a record().
  recorder->stop();
  drainMainQueue();
  EXPECT_TRUE(finished.empty());
}

namespace {

// The name becomes the end of the test's name, and the reason is the end of the expected log line,
// word for word.
struct DamagedInput {
  const char* name;
  QByteArray bytes;
  const char* reason;
};

class AudioRecorderDamagedInputTest : public AudioRecorderTest, public ::testing::WithParamInterface<DamagedInput> {};

// 0.05 s are 600 stereo frames or 2400 bytes, good samples whose only trouble is the chunks around
// them.
const QByteArray someSamples = AudioFiles::sineSamples(12000, 2, 0.05);

// The format chunk comes from the caller and the rest of the file is sound, so a refusal can only
// be due to that chunk.
QByteArray withSomeSamples(const QByteArray& formatChunk) {
  return AudioFiles::riff(formatChunk + AudioFiles::dataChunk(someSamples));
}

// Chunks of no size: a file may hold any number of them before its samples.
QByteArray emptyChunks(int count) { return QByteArray("JUNK\0\0\0\0", 8).repeated(count); }

}  // namespace

TEST_P(AudioRecorderDamagedInputTest, RecordFailsWithTheReason) {
  useInputFile(GetParam().bytes);
  const auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  LogCapture log;

  EXPECT_FALSE(recorder->record());
  // Comparing the whole log also shows that the failure is reported once.
  EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Audio recording cannot start: input file ") + inputPath() +
                                     QStringLiteral(": ") + QLatin1String(GetParam().reason)});
  EXPECT_FALSE(recorder->isRecording());
  // The input belongs to the user, so a refused file has to keep its bytes.
  EXPECT_EQ(fileContent(inputPath()), GetParam().bytes);
}

// The cut file ends inside the format chunk: 12 bytes of RIFF header and 8 of chunk header leave
// 10 of the 16 format bytes. The 200,000 empty chunks are only 1.6 MB, and the samples after them
// are good, but the reader gives up after 1000 chunks and does not walk through them all.
INSTANTIATE_TEST_SUITE_P(
    Files, AudioRecorderDamagedInputTest,
    ::testing::Values(
        DamagedInput{"Empty", QByteArray(), "not a WAV file"},
        DamagedInput{"NoRiff", QByteArray("ID3\x03 some mp3 bytes"), "not a WAV file"},
        DamagedInput{"HeaderOnly", AudioFiles::riff(QByteArray()), "no sample data"},
        DamagedInput{"EightBit", withSomeSamples(AudioFiles::formatChunk(1, 12000, 2, 8)), "not 16-bit PCM"},
        DamagedInput{"Float", withSomeSamples(AudioFiles::formatChunk(3, 12000, 2, 32)), "not 16-bit PCM"},
        DamagedInput{"NoChannels", withSomeSamples(AudioFiles::formatChunk(1, 12000, 0)), "a damaged format chunk"},
        DamagedInput{"DataBeforeFormat",
                     AudioFiles::riff(AudioFiles::dataChunk(someSamples) + AudioFiles::formatChunk(1, 12000, 2)),
                     "no format chunk before the sample data"},
        DamagedInput{"NoSamples", AudioFiles::wav(QByteArray(), 12000, 2), "no samples"},
        DamagedInput{"CutInTheFormat", AudioFiles::riff(AudioFiles::formatChunk(1, 12000, 2)).left(30),
                     "a damaged format chunk"},
        DamagedInput{"EmptyChunksBeforeTheSamples",
                     AudioFiles::riff(AudioFiles::formatChunk(1, 12000, 2) + emptyChunks(200'000) +
                                      AudioFiles::dataChunk(someSamples)),
                     "more than 1000 chunks before the sample data"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Taken at its word, a header that claims two gigahertz would hand over gigabytes a second, for ever.
TEST_F(AudioRecorderTest, AnInputRateBeyondWhatSoundHardwareDeliversIsRefused) {
  // The rate still fits an int, and the 4,000,000,000 bytes a second that formatChunk() derives
  // from it still fit 32 bits, so the header is consistent in itself. The limit is inclusive:
  // another test records from a file at 384000 Hz.
  useInputFile(withSomeSamples(AudioFiles::formatChunk(1, 2'000'000'000, 1)));
  const auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  LogCapture log;

  EXPECT_FALSE(recorder->record());
  EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Audio recording cannot start: The input's sample rate of "
                                                    "2000000000 Hz is beyond 384000 Hz")});
  EXPECT_FALSE(recorder->isRecording());
}

// Files as other programs write them: a chunk of odd size before the format, padded to an even size, and a
// sample size left open by a writer that streamed.
TEST_F(AudioRecorderTest, RecordsFromAWavFileWithOtherChunksAndAnOpenSampleSize) {
  QByteArray list("LIST");
  // The size counts the three letters and not the padding byte after them. A reader that skips
  // three bytes only would look for the format chunk one byte too early.
  AudioFiles::appendLittle32(list, 3);
  list += QByteArray("abc\0", 4);
  QByteArray openData("data");
  // The largest 32-bit number stands where the size of the samples belongs, while only 2400 bytes
  // follow. The samples then run to the end of the file.
  AudioFiles::appendLittle32(openData, 0xFFFFFFFF);
  useInputFile(AudioFiles::riff(list + AudioFiles::formatChunk(1, 12000, 2) + openData + someSamples));
  const auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);

  recordFor(*recorder, 0.1);
  EXPECT_GT(AudioFiles::probe(recordingPath()).rms, 0.2);
}

// However few frames the input file holds, it is not read again for every time it repeats: at a high rate the
// main thread would fall behind the recording for ever.
TEST_F(AudioRecorderTest, AShortInputFileRepeatsWithoutBeingReadAgainAndAgain) {
  struct Case {
    int frameCount;
    int sampleRate;
    int channelCount;
  };
  // In 0.3 s a single frame at 48000 Hz comes round 14400 times, three frames at 12000 Hz 1200
  // times, and a single frame at 384000 Hz 115200 times. One read for each repeat would be far
  // beyond the limit checked below.
  const std::vector<Case> cases{{1, 48000, 1}, {3, 12000, 2}, {7, 44100, 6}, {1, 384000, 1}};
  for (const Case& testCase : cases) {
    const QByteArray input = AudioFiles::wav(loudFrames(testCase.frameCount, testCase.channelCount),
                                             testCase.sampleRate, testCase.channelCount);
    useInputFile(input);
    // The recording of the case before would otherwise still be there, and could be probed in
    // place of a missing new one.
    QFile::remove(recordingPath());
    const auto recorder = makeRecorder();
    ASSERT_TRUE(recorder);
    const qint64 readsBefore = readsByProcess();
    // Without this check, two failed counts of -1 would differ by 0 and pass as few reads.
    ASSERT_GE(readsBefore, 0);

    const Span recorded = recordFor(*recorder, 0.3);

    // Thousands of frames were due, and the main queue wakes up a few times as well.
    EXPECT_LT(readsByProcess() - readsBefore, 100) << testCase.frameCount;
    // Probing reads the recording, so it comes after the reads have been compared.
    const AudioFiles::Probe probe = AudioFiles::probe(recordingPath());
    ASSERT_TRUE(probe.error.isEmpty()) << probe.error.toStdString();
    EXPECT_GE(probe.seconds, recorded.atLeast - tolerance) << testCase.frameCount;
    EXPECT_LE(probe.seconds, recorded.atMost + tolerance) << testCase.frameCount;
    EXPECT_GT(probe.rms, 0.2) << testCase.frameCount;
  }
}

TEST_F(AudioRecorderTest, AnInputFileThatIsNoRegularFileIsNotOpened) {
  // One path leads to nothing and the other to a directory that exists. The variable is set
  // directly, as useInputFile() would write a file there.
  for (const QString& path : {dir.filePath(QStringLiteral("missing.wav")), dir.path()}) {
    qputenv("GUIDE_AUDIO_INPUT_FILE", path.toUtf8());
    const auto recorder = makeRecorder();
    ASSERT_TRUE(recorder);
    LogCapture log;
    EXPECT_FALSE(recorder->record());
    EXPECT_TRUE(log.contains(QStringLiteral("Audio recording cannot start: input file ") + path +
                             QStringLiteral(": no such regular file")));
  }
}

namespace {

struct RefusedRecorder {
  const char* name;
  QString path;  // relative to the test's directory
  AudioRecorder::Settings settings;
};

class AudioRecorderRefusedTest : public AudioRecorderTest, public ::testing::WithParamInterface<RefusedRecorder> {};

// Works on a copy with one key changed, so the other settings stay acceptable and the refusal has
// a single cause.
AudioRecorder::Settings with(const QString& key, int value) {
  AudioRecorder::Settings settings = recordingSettings;
  settings.insert(key, value);
  return settings;
}

}  // namespace

TEST_P(AudioRecorderRefusedTest, CreationFailsWithAReasonAndMakesNoFile) {
  // Made for the case whose path is a directory, and present in all the others. It does not show
  // in filesInDirectory(), which lists files only.
  QDir(dir.path()).mkdir(QStringLiteral("folder"));
  const QString path = dir.filePath(GetParam().path);
  LogCapture log;
  QString error;

  // Unlike a bad input, which only record() reports, a bad path or setting is refused here: the
  // result is null, and the reason in error is the one logged.
  EXPECT_EQ(AudioRecorder::create(path, GetParam().settings, QAudioDevice(), error), nullptr);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Audio recorder cannot be made for ") + path +
                                     QStringLiteral(": ") + error});
  EXPECT_TRUE(filesInDirectory().isEmpty()) << filesInDirectory().join(' ').toStdString();
}

// The first two cases fail by their path alone, with settings that work elsewhere. The others have
// a usable path and fail by one setting, missing or out of range.
INSTANTIATE_TEST_SUITE_P(
    Cases, AudioRecorderRefusedTest,
    ::testing::Values(RefusedRecorder{"MissingDirectory", "missing/recording.m4a", recordingSettings},
                      RefusedRecorder{"PathIsADirectory", "folder", recordingSettings},
                      RefusedRecorder{"NotAac", "recording.m4a", with(AudioRecorder::formatIDKey, 0x6C70636D)},
                      RefusedRecorder{"NoFormat", "recording.m4a", {{AudioRecorder::sampleRateKey, 12000}}},
                      RefusedRecorder{"RateAacHasNot", "recording.m4a", with(AudioRecorder::sampleRateKey, 12345)},
                      RefusedRecorder{"NoChannels", "recording.m4a", with(AudioRecorder::numberOfChannelsKey, 0)},
                      RefusedRecorder{"QualityOutOfRange", "recording.m4a",
                                      with(AudioRecorder::encoderAudioQualityKey, 128)}),
    [](const auto& testCase) { return std::string(testCase.param.name); });


}  // namespace audio_recorder_test
