#include "ManualClock.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/PcmAudio.h"
#include "platform/audio/WavFileAudioOutput.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace audio_player_test {

namespace {

// Sample i of the ramp holds i modulo 30000, so that any stretch of it can be recognised.
QByteArray ramp(qint64 from, qint64 frames) {
  QByteArray samples(frames * PcmAudio::bytesPerSample, Qt::Uninitialized);
  auto* out = reinterpret_cast<qint16*>(samples.data());
  for (qint64 i = 0; i < frames; ++i) out[i] = qint16((from + i) % 30000);
  return samples;
}

QByteArray heardSamples(const QString& wavPath) { return AudioFiles::fileContent(wavPath).mid(44); }

constexpr qint64 rate = AudioOutput::sampleRate;

// A player on a WebM of silence whose header tells no length, as a recorder writes it, heard on the test's clock.
struct RecordingWithoutALength {
  explicit RecordingWithoutALength(double seconds) {
    const QString recording = home.filePath("quiet.m4a");
    EXPECT_TRUE(AudioFiles::writeFile(recording, AudioFiles::silentWebm(seconds)));
    QString error;
    player = AudioPlayer::create(recording, output, &error);
    EXPECT_TRUE(player) << error.toStdString();
  }

  TemporaryHome home;
  ManualClock clock;
  std::shared_ptr<SilentAudioOutput> output = SilentAudioOutput::create(clock.clock());
  std::shared_ptr<AudioPlayer> player;
};

}  // namespace

// A recording of two minutes in the output's own format, so that what is heard can be compared sample by sample.
TEST(AudioPlayerTest, ALongRecordingIsDecodedOnlyAsFarAsTheOutputHoldsAndSeeksToTheSample) {
  TemporaryHome home;
  const QString recording = home.filePath("talk.wav");
  ASSERT_TRUE(AudioFiles::writeFile(recording, AudioFiles::wav(ramp(0, 120 * rate), rate, 1)));
  ManualClock clock;
  const QString heard = home.filePath("heard.wav");
  const auto output = WavFileAudioOutput::create(heard, clock.clock());
  QString error;
  const auto player = AudioPlayer::create(recording, output, &error);
  ASSERT_TRUE(player) << error.toStdString();
  EXPECT_NEAR(player->duration(), 120, 0.001);
  const qint64 bound = AudioOutput::streamCapacityFrames + SilentAudioOutput::bufferFrames;

  ASSERT_TRUE(player->play());
  // The decoder fills what the output holds and waits there.
  ASSERT_TRUE(waitUntil([&] { return output->bufferedFrames() >= AudioOutput::streamCapacityFrames; }));
  EXPECT_LE(output->bufferedFrames(), bound);
  clock.advance(*output, 1000);
  EXPECT_DOUBLE_EQ(player->currentTime(), 1.0);
  EXPECT_LE(output->bufferedFrames(), bound);

  player->setCurrentTime(60);
  clock.advance(*output, 500);
  EXPECT_DOUBLE_EQ(player->currentTime(), 60.5);
  player->stop();
  EXPECT_EQ(heardSamples(heard), ramp(0, rate) + ramp(60 * rate, rate / 2));
}

TEST(AudioPlayerTest, AFileWithoutDecodableSoundFinishesUnsuccessfullyWithALogLine) {
  TemporaryHome home;
  const QString recording = home.filePath("empty.wav");
  ASSERT_TRUE(AudioFiles::writeFile(recording, AudioFiles::wav(QByteArray(), rate, 1)));
  ManualClock clock;
  const auto output = SilentAudioOutput::create(clock.clock());
  QString error;
  const auto player = AudioPlayer::create(recording, output, &error);
  ASSERT_TRUE(player) << error.toStdString();
  std::vector<bool> finished;
  player->setFinishedHandler([&](bool successfully) { finished.push_back(successfully); });
  LogCapture log;

  ASSERT_TRUE(player->play());
  ASSERT_TRUE(waitUntil([&] { return !finished.empty(); }));
  EXPECT_EQ(finished, std::vector<bool>({false}));
  EXPECT_EQ(log.lines(), QStringList({"Audio file could not be decoded: " + recording + ": no audio could be decoded"}));
}

// A recording whose header tells no length (a recorder's, or a server's of silence) plays at once; its length is
// measured meanwhile and follows.
TEST(AudioPlayerTest, ARecordingWithoutALengthPlaysAtOnceAndItsLengthFollows) {
  RecordingWithoutALength quiet(600);
  ASSERT_TRUE(quiet.player);
  std::vector<double> measured;
  quiet.player->setDurationHandler([&measured](double seconds) { measured.push_back(seconds); });
  EXPECT_EQ(quiet.player->duration(), 0) << "not known yet";

  ASSERT_TRUE(quiet.player->play());
  ASSERT_TRUE(waitUntil([&] { return quiet.output->bufferedFrames() >= AudioOutput::streamCapacityFrames; }));
  quiet.clock.advance(*quiet.output, 1000);
  EXPECT_DOUBLE_EQ(quiet.player->currentTime(), 1.0) << "the time goes on without a length";
  ASSERT_TRUE(waitUntil([&] { return !measured.empty(); }));
  ASSERT_EQ(measured.size(), 1u);
  EXPECT_NEAR(measured.front(), 600, 0.05);
  EXPECT_DOUBLE_EQ(quiet.player->duration(), measured.front());
}

// Sought past its end before its length is known, a recording finishes as one played to its end does.
TEST(AudioPlayerTest, SoughtPastItsEndBeforeItsLengthIsKnownARecordingFinishesSuccessfully) {
  RecordingWithoutALength quiet(60);
  ASSERT_TRUE(quiet.player);
  std::vector<bool> finished;
  quiet.player->setFinishedHandler([&](bool successfully) { finished.push_back(successfully); });

  ASSERT_TRUE(quiet.player->play());
  quiet.player->setCurrentTime(3600);
  ASSERT_TRUE(waitUntil([&] { return !finished.empty(); }));
  EXPECT_EQ(finished, std::vector<bool>({true}));
}

}  // namespace audio_player_test
