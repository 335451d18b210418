#include "platform/audio/AudioFileDecoder.h"
#include "platform/audio/AudioFiles.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include <poll.h>
#include <stdio.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace audio_file_decoder_test {

namespace {

const QString tone = fixturePath(QStringLiteral("audio/tone-12000Hz-stereo-1s.m4a"));

double rms(const PcmAudio& audio) {
  const auto* samples = reinterpret_cast<const qint16*>(audio.samples.constData());
  const qint64 count = audio.samples.size() / PcmAudio::bytesPerSample;
  double sum = 0;
  for (qint64 i = 0; i < count; ++i) sum += double(samples[i]) * samples[i];
  return count > 0 ? std::sqrt(sum / double(count)) : 0.0;
}

}  // namespace

TEST(AudioFileDecoderTest, AnAacRecordingIsDecodedIntoTheAskedFormat) {
  for (const auto& [rate, channels] : std::vector<std::pair<int, int>>{{22050, 1}, {12000, 2}, {44100, 2}}) {
    QString error;
    const auto decoded = AudioFileDecoder::decode(tone, rate, channels, &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    EXPECT_EQ(decoded->sourceSampleRate, 12000);
    EXPECT_EQ(decoded->sourceChannelCount, 2);
    EXPECT_EQ(decoded->audio.sampleRate, rate);
    EXPECT_EQ(decoded->audio.channelCount, channels);
    // AAC adds a frame or two of priming; the length stays within a few hundredths of a second.
    EXPECT_NEAR(decoded->audio.duration(), 1.0, 0.1) << rate << " Hz";
    // A tone at half scale, not silence.
    EXPECT_GT(rms(decoded->audio), 5000) << rate << " Hz";
  }
}

TEST(AudioFileDecoderTest, WhatHoldsNoAudioFailsWithAReason) {
  TemporaryHome home;
  QFile whole(tone);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray m4a = whole.readAll();
  struct Case {
    const char* name;
    std::optional<QByteArray> content;  // none: no file at all
  };
  const std::vector<Case> cases{{"missing", std::nullopt},
                                {"empty", QByteArray()},
                                {"text", QByteArray("this is no audio file, only words\n").repeated(20)},
                                {"header only", m4a.left(40)},
                                {"random bytes", QByteArray(4096, '\x5a')}};
  for (const auto& testCase : cases) {
    const QString path = home.filePath(QString::fromLatin1(testCase.name) + ".m4a");
    if (testCase.content) {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(*testCase.content);
    }
    QString error;
    EXPECT_FALSE(AudioFileDecoder::decode(path, 22050, 1, &error)) << testCase.name;
    EXPECT_FALSE(error.isEmpty()) << testCase.name;
  }
}

// The length is what plays, whether the header tells it (m4a), tells none (a recorder's WebM, written as it recorded),
// cannot tell it (a WAV written to a pipe) or guesses it from its first frame (an MP3 of variable rate without the
// frame that tells its length, which would say 2.26 s).
TEST(AudioFileDecoderTest, TheLengthIsThatOfTheSoundWhateverTheHeaderSays) {
  for (const char* name : {"audio/tone-12000Hz-stereo-1s.m4a", "audio/staircase-3s-recorder.webm",
                           "audio/staircase-3s-pipe.wav", "audio/noise-then-staircase-3s-vbr-without-header.mp3"}) {
    SCOPED_TRACE(name);
    QString error;
    const auto decoded = AudioFileDecoder::decode(fixturePath(name), 22050, 1, &error);
    ASSERT_TRUE(decoded) << error.toStdString();
    const auto length = AudioFileDecoder::duration(fixturePath(name), &error);
    ASSERT_TRUE(length) << error.toStdString();
    // Encoders' priming and padding are a packet's worth at most.
    EXPECT_NEAR(*length, decoded->audio.duration(), 0.03);
  }
}

// A length is measured once per file; a file put in its place under its name is measured anew.
TEST(AudioFileDecoderTest, AFileReplacedUnderItsNameIsMeasuredAnew) {
  TemporaryHome home;
  const QString path = home.filePath("recording.m4a");
  const QString next = home.filePath("next.m4a");
  QString error;
  ASSERT_TRUE(QFile::copy(fixturePath("audio/staircase-3s-recorder.webm"), path));
  EXPECT_NEAR(AudioFileDecoder::duration(path, &error).value_or(0), 3.0, 0.03);
  ASSERT_TRUE(QFile::copy(fixturePath("audio/noise-then-staircase-3s-vbr-without-header.mp3"), next));
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::rename(next, path));
  EXPECT_NEAR(AudioFileDecoder::duration(path, &error).value_or(0), 3.03, 0.01);
}

// A header may claim any length. One that the file's bytes cannot hold at the lowest bit rate of its codec (Opus:
// a byte every 120 ms) is measured instead, as one the header does not give.
TEST(AudioFileDecoderTest, AHeaderLengthTheFileCannotHoldIsMeasuredInstead) {
  TemporaryHome home;
  const QString path = home.filePath("minute.m4a");
  const struct {
    const char* name;
    std::optional<double> headerSeconds;
  } cases[] = {{"a hundred years", 100 * 365 * 86400.0},
               {"a day", 86400.0},
               {"its own length", 60.0},
               {"none", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path);
    ASSERT_TRUE(AudioFiles::writeFile(path, AudioFiles::silentWebm(60, c.headerSeconds)));
    QString error;
    EXPECT_NEAR(AudioFileDecoder::duration(path, &error).value_or(0), 60, 0.05) << error.toStdString();
  }
}

// A length measured while the file is replaced under its name (a rename, as the downloads and the store write files)
// is the length of the file that was read, and is not taken for the file that took its name.
TEST(AudioFileDecoderTest, ALengthMeasuredWhileItsFileIsReplacedIsNotTakenForTheNewFile) {
  TemporaryHome home;
  const QString path = home.filePath("talk.m4a");
  const QString next = home.filePath("next.m4a");
  constexpr double hours = 4;
  ASSERT_TRUE(AudioFiles::writeFile(path, AudioFiles::silentWebm(hours * 3600)));
  ASSERT_TRUE(QFile::copy(fixturePath("audio/staircase-3s-recorder.webm"), next));
  // The new file takes the name as soon as the measurement has begun to read the old one.
  const int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(path).constData(), IN_ACCESS), 0);
  std::atomic<bool> replaced = false;
  std::thread replacing([&] {
    pollfd reading{watch, POLLIN, 0};
    if (poll(&reading, 1, 10000) == 1)
      replaced = ::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()) == 0;
  });
  QString error;
  const auto whileReplaced = AudioFileDecoder::duration(path, &error);
  replacing.join();
  ::close(watch);
  ASSERT_TRUE(replaced);
  EXPECT_NEAR(whileReplaced.value_or(0), hours * 3600, 0.05) << "the file that was read";
  EXPECT_NEAR(AudioFileDecoder::duration(path, &error).value_or(0), 3.0, 0.03) << "the file that has the name now";
}

TEST(AudioFileDecoderTest, ADirectoryIsNoAudioFile) {
  TemporaryHome home;
  QString error;
  EXPECT_FALSE(AudioFileDecoder::decode(home.path(), 22050, 1, &error));
  EXPECT_EQ(error, "no such file");
}

}  // namespace audio_file_decoder_test
