#include "platform/audio/AudioRecorder.h"

#include "platform/app/DefaultsStore.h"
#include "platform/audio/AudioFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// What the audio manager asks of its recorder.
const AudioRecorder::Settings recordingSettings{{AudioRecorder::formatIDKey, AudioRecorder::formatMPEG4AAC},
                                                {AudioRecorder::sampleRateKey, 12000},
                                                {AudioRecorder::numberOfChannelsKey, 2},
                                                {AudioRecorder::encoderAudioQualityKey, AudioRecorder::qualityMedium}};

void writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

QByteArray fileContent(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A recorder without an input device, fed from a WAV file named in the environment.
class AudioRecorderTest : public ::testing::Test {
 protected:
  void TearDown() override { qunsetenv("GUIDE_AUDIO_INPUT_FILE"); }

  void useInputFile(const QByteArray& wavBytes) {
    writeFile(inputPath(), wavBytes);
    qputenv("GUIDE_AUDIO_INPUT_FILE", inputPath().toUtf8());
  }

  std::shared_ptr<AudioRecorder> makeRecorder() {
    QString error;
    auto recorder = AudioRecorder::create(recordingPath(), recordingSettings, QAudioDevice(), error);
    EXPECT_TRUE(recorder) << error.toStdString();
    if (recorder) recorder->setFinishedHandler([this](bool successfully) { finished.push_back(successfully); });
    return recorder;
  }

  // Records until the recorder's clock reaches the time; answers the time it read last before stopping.
  double recordFor(AudioRecorder& recorder, double seconds) {
    EXPECT_TRUE(recorder.record());
    double elapsed = 0;
    EXPECT_TRUE(waitUntil([&] { return (elapsed = recorder.currentTime()) >= seconds; }));
    recorder.stop();
    return elapsed;
  }

  QString inputPath() const { return dir.filePath(QStringLiteral("input.wav")); }
  QString recordingPath() const { return dir.filePath(QStringLiteral("recording.m4a")); }
  QStringList filesInDirectory() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  QTemporaryDir dir;
  std::vector<bool> finished;
};

struct InputFormat {
  int sampleRate;
  int channelCount;
};

class AudioRecorderInputFormatTest : public AudioRecorderTest, public ::testing::WithParamInterface<InputFormat> {};

}  // namespace

TEST_P(AudioRecorderInputFormatTest, RecordsAnAacFileAsLongAsTheRecordingRan) {
  const InputFormat input = GetParam();
  useInputFile(AudioFiles::wav(AudioFiles::sineSamples(input.sampleRate, input.channelCount, 0.25),
                               input.sampleRate, input.channelCount));
  const auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);

  const double recorded = recordFor(*recorder, 0.6);

  // The file is complete when stop() returns; the handler hears it afterwards, once.
  const AudioFiles::Probe probe = AudioFiles::probe(recordingPath());
  ASSERT_TRUE(probe.error.isEmpty()) << probe.error.toStdString();
  EXPECT_EQ(probe.codec, QStringLiteral("aac"));
  EXPECT_EQ(probe.sampleRate, 12000);
  EXPECT_EQ(probe.channelCount, 2);
  // The input file is shorter than the recording: it plays again from its start, so there is no silence.
  EXPECT_NEAR(probe.seconds, recorded, 0.02);
  EXPECT_GE(probe.decodedSeconds(), probe.seconds);
  EXPECT_GT(probe.rms, 0.2);
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_EQ(recorder->currentTime(), 0.0);
  EXPECT_TRUE(finished.empty());
  drainMainQueue();
  EXPECT_EQ(finished, std::vector<bool>{true});
}

INSTANTIATE_TEST_SUITE_P(RatesAndChannels, AudioRecorderInputFormatTest,
                         ::testing::Values(InputFormat{12000, 2}, InputFormat{44100, 1}, InputFormat{8000, 2},
                                           InputFormat{48000, 6}));

TEST_F(AudioRecorderTest, TheUserDefaultsCanNameTheInputFile) {
  const TemporaryHome home;
  writeFile(inputPath(), AudioFiles::wav(AudioFiles::sineSamples(16000, 1, 0.1), 16000, 1));
  DefaultsStore::shared()->setValue(QStringLiteral("audio/inputFile"), inputPath());
  const auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  EXPECT_TRUE(recorder->record());
  EXPECT_TRUE(recorder->isRecording());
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

  recorder.reset();
  EXPECT_EQ(filesInDirectory(), QStringList{QStringLiteral("input.wav")});
}

TEST_F(AudioRecorderTest, AnEarlierFileStaysUntilANewRecordingIsComplete) {
  useInputFile(AudioFiles::wav(AudioFiles::sineSamples(12000, 2, 0.1), 12000, 2));
  writeFile(recordingPath(), "earlier recording");
  auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(recorder->record());
  EXPECT_EQ(fileContent(recordingPath()), QByteArray("earlier recording"));

  // Stopped at once, the file still holds an AAC stream, of next to no length.
  recorder->stop();
  const AudioFiles::Probe probe = AudioFiles::probe(recordingPath());
  EXPECT_EQ(probe.codec, QStringLiteral("aac"));
  EXPECT_LT(probe.seconds, 0.05);
}

TEST_F(AudioRecorderTest, ARecorderLetGoWhileRecordingCompletesItsFileAndReportsNothing) {
  useInputFile(AudioFiles::wav(AudioFiles::sineSamples(12000, 2, 0.1), 12000, 2));
  auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  ASSERT_TRUE(recorder->record());
  double recorded = 0;
  ASSERT_TRUE(waitUntil([&] { return (recorded = recorder->currentTime()) >= 0.2; }));

  recorder.reset();
  drainMainQueue();
  EXPECT_TRUE(finished.empty());
  const AudioFiles::Probe probe = AudioFiles::probe(recordingPath());
  EXPECT_EQ(probe.codec, QStringLiteral("aac"));
  EXPECT_NEAR(probe.seconds, recorded, 0.02);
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
  EXPECT_EQ(fileContent(recordingPath()), recording);
}

TEST_F(AudioRecorderTest, WithoutInputDeviceOrInputFileRecordFails) {
  const auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  LogCapture log;

  EXPECT_FALSE(recorder->record());
  EXPECT_TRUE(log.contains(
      QStringLiteral("Audio recording cannot start: no input device and no input file (GUIDE_AUDIO_INPUT_FILE)")));
  EXPECT_FALSE(recorder->isRecording());
  recorder->stop();
  drainMainQueue();
  EXPECT_TRUE(finished.empty());
}

namespace {

struct DamagedInput {
  const char* name;
  QByteArray bytes;
  const char* reason;
};

class AudioRecorderDamagedInputTest : public AudioRecorderTest, public ::testing::WithParamInterface<DamagedInput> {};

const QByteArray someSamples = AudioFiles::sineSamples(12000, 2, 0.05);

QByteArray withSomeSamples(const QByteArray& formatChunk) {
  return AudioFiles::riff(formatChunk + AudioFiles::dataChunk(someSamples));
}

}  // namespace

TEST_P(AudioRecorderDamagedInputTest, RecordFailsWithTheReason) {
  useInputFile(GetParam().bytes);
  const auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);
  LogCapture log;

  EXPECT_FALSE(recorder->record());
  EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Audio recording cannot start: input file ") + inputPath() +
                                     QStringLiteral(": ") + QLatin1String(GetParam().reason)});
  EXPECT_FALSE(recorder->isRecording());
  EXPECT_EQ(fileContent(inputPath()), GetParam().bytes);
}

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
                     "a damaged format chunk"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Files as other programs write them: a chunk of odd size before the format, padded to an even size, and a
// sample size left open by a writer that streamed.
TEST_F(AudioRecorderTest, RecordsFromAWavFileWithOtherChunksAndAnOpenSampleSize) {
  QByteArray list("LIST");
  AudioFiles::appendLittle32(list, 3);
  list += QByteArray("abc\0", 4);
  QByteArray openData("data");
  AudioFiles::appendLittle32(openData, 0xFFFFFFFF);
  useInputFile(AudioFiles::riff(list + AudioFiles::formatChunk(1, 12000, 2) + openData + someSamples));
  const auto recorder = makeRecorder();
  ASSERT_TRUE(recorder);

  recordFor(*recorder, 0.1);
  EXPECT_GT(AudioFiles::probe(recordingPath()).rms, 0.2);
}

TEST_F(AudioRecorderTest, AnInputFileThatIsNoRegularFileIsNotOpened) {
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

AudioRecorder::Settings with(const QString& key, int value) {
  AudioRecorder::Settings settings = recordingSettings;
  settings.insert(key, value);
  return settings;
}

}  // namespace

TEST_P(AudioRecorderRefusedTest, CreationFailsWithAReasonAndMakesNoFile) {
  QDir(dir.path()).mkdir(QStringLiteral("folder"));
  const QString path = dir.filePath(GetParam().path);
  LogCapture log;
  QString error;

  EXPECT_EQ(AudioRecorder::create(path, GetParam().settings, QAudioDevice(), error), nullptr);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Audio recorder cannot be made for ") + path +
                                     QStringLiteral(": ") + error});
  EXPECT_TRUE(filesInDirectory().isEmpty()) << filesInDirectory().join(' ').toStdString();
}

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
