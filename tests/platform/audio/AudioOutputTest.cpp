/*
 * Plays a known ramp of samples through the silent and the WAV-writing output and checks position,
 * marks, end and written samples, mostly against a clock the test moves by hand. A clip goes in as
 * a stream of frames with marks, and start() gives the output two handlers that note in an Events
 * what they are told. What is expected can be counted in frames, 22050 to the second, because a
 * clip moves on only with that clock and an update. One test waits on the real clock instead, and
 * the last checks which file createDefault() picks.
 */
#include "ManualClock.h"
#include "platform/app/DefaultsStore.h"
#include "platform/audio/PcmAudio.h"
#include "platform/audio/WavFileAudioOutput.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace audio_output_test {

namespace {

// One second of a rising ramp, so that any stretch of it can be recognised in a file.
PcmAudio ramp(qint64 frames = AudioOutput::sampleRate) {
  PcmAudio audio{AudioOutput::sampleRate, AudioOutput::channelCount, {}};
  audio.samples.resize(frames * PcmAudio::bytesPerSample);
  auto* samples = reinterpret_cast<qint16*>(audio.samples.data());
  // The samples rise by one per frame and wrap at 30000, inside the range of qint16. The default
  // ramp has 22050 frames, so it does not wrap and no value comes twice in it.
  for (qint64 i = 0; i < frames; ++i) samples[i] = qint16(i % 30000);
  return audio;
}

// The sound from that frame on, made whole before it plays.
std::shared_ptr<AudioStream> madeStream(const PcmAudio& audio, const std::vector<qint64>& marks = {}, qint64 from = 0) {
  // The stream holds only what comes from that frame on, while the marks stay counted from the
  // start of the whole sound. Nothing plays yet while the samples are written, so the capacity
  // takes all of them at once; it is one frame at least, even when nothing is left.
  const qint64 frames = audio.frameCount() - from;
  auto stream = std::make_shared<AudioStream>(audio.sampleRate, audio.channelCount, std::max<qint64>(frames, 1));
  stream->write(audio.samples.constData() + from * audio.bytesPerFrame(), frames);
  for (const qint64 mark : marks) stream->addMark(mark);
  // Without finish() the output would take the end of the samples for a producer that has fallen
  // behind, and wait.
  stream->finish();
  return stream;
}

// What the handlers were told: the index of each mark in the order reached, and how often the end
// came. The handlers keep a reference to it, so it has to stay in place as long as the clip can
// call them.
struct Events {
  std::vector<int> marks;
  int finished = 0;
};

// Gives back the clip's number, or 0 when the output refuses the stream.
quint64 start(AudioOutput& output, std::shared_ptr<AudioStream> stream, Events& events, qint64 from = 0) {
  return output.start(
      std::move(stream), from, [&events](int index) { events.marks.push_back(index); },
      [&events] { ++events.finished; });
}

quint64 startRamp(AudioOutput& output, Events& events, const std::vector<qint64>& marks = {}, qint64 from = 0) {
  return start(output, madeStream(ramp(), marks, from), events, from);
}

}  // namespace

TEST(SilentAudioOutputTest, MarksAndTheEndFollowTheClock) {
  ManualClock clock;
  const auto output = SilentAudioOutput::create(clock.clock());
  Events events;
  ASSERT_NE(startRamp(*output, events, {0, 11025, 22000}), 0u);

  // The mark at frame 0 is due at the first update, with no time gone by. 499 ms are about 11003
  // frames, just short of the mark at 11025, which one more millisecond reaches.
  output->update();
  EXPECT_EQ(events.marks, std::vector<int>({0}));
  clock.advance(*output, 499);
  EXPECT_EQ(events.marks, std::vector<int>({0}));
  clock.advance(*output, 1);
  EXPECT_EQ(events.marks, std::vector<int>({0, 1}));
  EXPECT_DOUBLE_EQ(output->position(), 0.5);
  EXPECT_EQ(events.finished, 0);

  // In all 1100 ms have gone by, more than the clip's one second: the played frames stop at 22050
  // and do not follow the clock to 24255.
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
  // Frame 15435 is 0.7 s in: 0.3 s before the pause and 0.4 s after it. If the 5 s of the pause
  // counted, the clip would be over long before.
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
  // Frame 11025 is the middle of the ramp, so the mark at 100 is already behind. The other mark
  // keeps its index 1 although it is the first to be reached, and the remaining half second ends
  // the clip.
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
  const auto firstStream = madeStream(ramp(), {22000});
  const quint64 firstClip = start(*output, firstStream, first);
  const quint64 secondClip = startRamp(*output, second);
  EXPECT_NE(firstClip, secondClip);
  EXPECT_TRUE(firstStream->isCancelled()) << "its producer stops";
  EXPECT_EQ(output->clipNumber(), secondClip);
  output->stop();
  // Twice the length of either clip: a handler still attached would have been called by now.
  clock.advance(*output, 2000);
  EXPECT_TRUE(first.marks.empty());
  EXPECT_EQ(first.finished + second.finished, 0);
}

TEST(SilentAudioOutputTest, AudioOfAnotherFormatIsRefused) {
  const auto output = SilentAudioOutput::create();
  // Each pair differs from the output's format, 22050 Hz mono, in one respect only.
  for (const auto& [rate, channels] : std::vector<std::pair<int, int>>{{44100, 1}, {22050, 2}}) {
    LogCapture log;
    const auto stream = madeStream({rate, channels, QByteArray(400, '\0')});
    EXPECT_EQ(output->start(stream, 0, {}, {}), 0u);
    EXPECT_TRUE(stream->isCancelled()) << "its producer stops";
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
  // The second clip starts 2205 frames before the end, so it fills 0.1 s of the 0.5 s that pass.
  // Neither the pause before it nor the time after its end may leave anything in the file.
  startRamp(*output, events, {}, 22050 - 2205);
  clock.advance(*output, 500);
  ASSERT_EQ(events.finished, 1);

  // The output still exists here, so the sizes in the header have to be right without waiting for
  // its destruction. 4410 and 2205 frames make 13230 bytes of samples and a RIFF size of 13266.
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

// A producer that falls behind costs time, never sound: the clock waits for it, as a device would.
TEST(WavFileAudioOutputTest, AProducerThatFallsBehindHoldsTheClockAndLosesNoSound) {
  TemporaryHome home;
  const QString path = home.filePath("heard.wav");
  ManualClock clock;
  const auto output = WavFileAudioOutput::create(path, clock.clock());
  // Moves the clock and updates once; tick(0) lets the output see new sound without any time going
  // by.
  const auto tick = [&](qint64 milliseconds) {
    *clock.milliseconds += milliseconds;
    output->update();
  };
  const PcmAudio whole = ramp();
  const auto stream = AudioOutput::makeStream();
  // Only the first 0.1 s, and no finish(), so running out of samples is not the end of the clip.
  stream->write(whole.samples.constData(), 2205);
  Events events;
  start(*output, stream, events);

  for (int step = 0; step < 30; ++step) tick(10);
  EXPECT_DOUBLE_EQ(output->position(), 0.1);
  EXPECT_TRUE(output->isWaitingForSound());
  EXPECT_EQ(events.finished, 0);

  // With these the sound is 0.2 s long. The position goes on from 0.1, not from the 0.3 s on the
  // clock, so 40 ms lead to 0.14 and another 60 ms to the end.
  stream->write(whole.samples.constData() + 2205 * PcmAudio::bytesPerSample, 2205);
  stream->finish();
  tick(0);
  EXPECT_DOUBLE_EQ(output->position(), 0.1) << "the time without sound does not count";
  tick(40);
  EXPECT_DOUBLE_EQ(output->position(), 0.14);
  tick(60);
  EXPECT_EQ(events.finished, 1);

  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll().mid(44), whole.samples.left(4410 * PcmAudio::bytesPerSample));
}

TEST(WavFileAudioOutputTest, AnUnwritableFileIsLoggedAndPlayingGoesOn) {
  TemporaryHome home;
  LogCapture log;
  ManualClock clock;
  // The directories do not exist, so the file cannot be made. The log is captured from before the
  // output is created and holds one line for the whole second of playing.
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
  // In the first case both places name a file and the environment wins. In the second the variable
  // is set but empty, which counts as not naming one.
  for (const auto& testCase : std::vector<Case>{{fromEnvironment.toUtf8(), fromEnvironment}, {"", fromDefaults}}) {
    qputenv("GUIDE_AUDIO_OUTPUT_FILE", testCase.environment);
    const auto output = AudioOutput::createDefault();
    EXPECT_TRUE(std::dynamic_pointer_cast<WavFileAudioOutput>(output)) << testCase.file.toStdString();
    EXPECT_EQ(QFileInfo(testCase.file).size(), 44) << "an empty WAV file from the start";
  }
  // The variable belongs to the whole process and would reach later tests. The checks in the loop
  // are EXPECTs, which do not leave the test when they fail, so this line is still reached.
  qunsetenv("GUIDE_AUDIO_OUTPUT_FILE");
}

}  // namespace audio_output_test
