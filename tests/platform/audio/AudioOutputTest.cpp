#include "ManualClock.h"
#include "platform/app/DefaultsStore.h"
#include "platform/audio/WavFileAudioOutput.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One second of a rising ramp, so that any stretch of it can be recognised in a file.
PcmAudio ramp(qint64 frames = AudioOutput::sampleRate) {
  PcmAudio audio{AudioOutput::sampleRate, AudioOutput::channelCount, {}};
  audio.samples.resize(frames * PcmAudio::bytesPerSample);
  auto* samples = reinterpret_cast<qint16*>(audio.samples.data());
  for (qint64 i = 0; i < frames; ++i) samples[i] = qint16(i % 30000);
  return audio;
}

struct Events {
  std::vector<int> marks;
  int finished = 0;
};

quint64 startRamp(AudioOutput& output, Events& events, std::vector<qint64> marks = {}, qint64 from = 0) {
  return output.start(
      ramp(), from, std::move(marks), [&events](int index) { events.marks.push_back(index); },
      [&events] { ++events.finished; });
}

}  // namespace

TEST(SilentAudioOutputTest, MarksAndTheEndFollowTheClock) {
  ManualClock clock;
  const auto output = SilentAudioOutput::create(clock.clock());
  Events events;
  ASSERT_NE(startRamp(*output, events, {0, 11025, 22000}), 0u);

  output->update();
  EXPECT_EQ(events.marks, std::vector<int>({0}));
  clock.advance(*output, 499);
  EXPECT_EQ(events.marks, std::vector<int>({0}));
  clock.advance(*output, 1);
  EXPECT_EQ(events.marks, std::vector<int>({0, 1}));
  EXPECT_DOUBLE_EQ(output->position(), 0.5);
  EXPECT_EQ(events.finished, 0);

  clock.advance(*output, 600);
  EXPECT_EQ(events.marks, std::vector<int>({0, 1, 2}));
  EXPECT_EQ(events.finished, 1);
  EXPECT_FALSE(output->isPlaying());
  EXPECT_EQ(output->playedFrames(), AudioOutput::sampleRate);
}

TEST(SilentAudioOutputTest, APauseHoldsThePositionAtOnceAndResumeGoesOnFromThere) {
  ManualClock clock;
  const auto output = SilentAudioOutput::create(clock.clock());
  Events events;
  startRamp(*output, events, {15435});
  clock.advance(*output, 300);
  output->pause();
  EXPECT_TRUE(output->isPaused());
  clock.advance(*output, 5000);
  EXPECT_DOUBLE_EQ(output->position(), 0.3);
  EXPECT_TRUE(events.marks.empty());
  EXPECT_EQ(events.finished, 0);

  output->resume();
  clock.advance(*output, 400);
  EXPECT_DOUBLE_EQ(output->position(), 0.7);
  EXPECT_EQ(events.marks, std::vector<int>({0}));
  clock.advance(*output, 300);
  EXPECT_EQ(events.finished, 1);
}

TEST(SilentAudioOutputTest, AStartFurtherInSkipsTheEarlierMarks) {
  ManualClock clock;
  const auto output = SilentAudioOutput::create(clock.clock());
  Events events;
  startRamp(*output, events, {100, 20000}, 11025);
  output->update();
  EXPECT_TRUE(events.marks.empty());
  clock.advance(*output, 500);
  EXPECT_EQ(events.marks, std::vector<int>({1}));
  EXPECT_EQ(events.finished, 1);
}

TEST(SilentAudioOutputTest, StopAndAnotherStartEndAClipWithoutItsHandlers) {
  ManualClock clock;
  const auto output = SilentAudioOutput::create(clock.clock());
  Events first;
  Events second;
  const quint64 firstClip = startRamp(*output, first, {22000});
  const quint64 secondClip = startRamp(*output, second);
  EXPECT_NE(firstClip, secondClip);
  EXPECT_EQ(output->clipNumber(), secondClip);
  output->stop();
  clock.advance(*output, 2000);
  EXPECT_TRUE(first.marks.empty());
  EXPECT_EQ(first.finished + second.finished, 0);
}

TEST(SilentAudioOutputTest, AudioOfAnotherFormatIsRefused) {
  const auto output = SilentAudioOutput::create();
  for (const auto& [rate, channels] : std::vector<std::pair<int, int>>{{44100, 1}, {22050, 2}}) {
    LogCapture log;
    EXPECT_EQ(output->start({rate, channels, QByteArray(400, '\0')}, 0, {}, {}, {}), 0u);
    EXPECT_FALSE(output->isPlaying());
    EXPECT_EQ(log.lines().size(), 1);
  }
}

TEST(SilentAudioOutputTest, TheRealClockMovesThePosition) {
  const auto output = SilentAudioOutput::create();
  Events events;
  startRamp(*output, events);
  EXPECT_TRUE(waitUntil([&] { return output->position() > 0.05; }));
  output->stop();
}

TEST(WavFileAudioOutputTest, TheFileHoldsWhatWasHeardAndNothingElse) {
  TemporaryHome home;
  const QString path = home.filePath("heard.wav");
  ManualClock clock;
  const auto output = WavFileAudioOutput::create(path, clock.clock());
  Events events;
  startRamp(*output, events);
  clock.advance(*output, 200);
  output->pause();
  clock.advance(*output, 3000);
  output->stop();
  startRamp(*output, events, {}, 22050 - 2205);
  clock.advance(*output, 500);
  ASSERT_EQ(events.finished, 1);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_GE(bytes.size(), 44);
  EXPECT_EQ(bytes.left(4), "RIFF");
  EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
  EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 22), 1);       // channels
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 24), 22050u);  // rate
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), quint32(bytes.size() - 8));
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(bytes.size() - 44));
  // 0.2 s from the start of the first clip, then the last 0.1 s of the second.
  const PcmAudio whole = ramp();
  EXPECT_EQ(bytes.mid(44), whole.samples.left(4410 * 2) + whole.samples.right(2205 * 2));
}

TEST(WavFileAudioOutputTest, AnUnwritableFileIsLoggedAndPlayingGoesOn) {
  TemporaryHome home;
  LogCapture log;
  ManualClock clock;
  const auto output = WavFileAudioOutput::create(home.filePath("missing/dir/heard.wav"), clock.clock());
  Events events;
  startRamp(*output, events);
  clock.advance(*output, 1000);
  EXPECT_EQ(events.finished, 1);
  EXPECT_EQ(log.lines().size(), 1);
}

TEST(AudioOutputTest, AConfiguredFileTakesWhatWouldBeHeard) {
  TemporaryHome home;
  const QString fromEnvironment = home.filePath("environment.wav");
  const QString fromDefaults = home.filePath("defaults.wav");
  DefaultsStore::shared()->setValue("audio/outputFile", fromDefaults);
  struct Case {
    QByteArray environment;
    QString file;
  };
  for (const auto& testCase : std::vector<Case>{{fromEnvironment.toUtf8(), fromEnvironment}, {"", fromDefaults}}) {
    qputenv("GUIDE_AUDIO_OUTPUT_FILE", testCase.environment);
    const auto output = AudioOutput::createDefault();
    EXPECT_TRUE(std::dynamic_pointer_cast<WavFileAudioOutput>(output)) << testCase.file.toStdString();
    EXPECT_EQ(QFileInfo(testCase.file).size(), 44) << "an empty WAV file from the start";
  }
  qunsetenv("GUIDE_AUDIO_OUTPUT_FILE");
}
