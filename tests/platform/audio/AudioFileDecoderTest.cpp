#include "platform/audio/AudioFileDecoder.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cmath>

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

TEST(AudioFileDecoderTest, ADirectoryIsNoAudioFile) {
  TemporaryHome home;
  QString error;
  EXPECT_FALSE(AudioFileDecoder::decode(home.path(), 22050, 1, &error));
  EXPECT_EQ(error, "no such file");
}

}  // namespace audio_file_decoder_test
