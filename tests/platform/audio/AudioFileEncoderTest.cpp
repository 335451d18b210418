/*
 * Encodes generated sine samples into an AAC file and reads the file back to compare its format,
 * length and loudness. The output format stays the same while the input format varies by test
 * parameter, so most runs go through a conversion. An encoder is given its input format, then the
 * samples in chunks, and finish comes last, before the file is probed.
 */
#include "platform/audio/AudioFileEncoder.h"

#include "platform/audio/AudioFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace audio_file_encoder_test {

namespace {

struct Input {
  int sampleRate;
  int channelCount;
};

class AudioFileEncoderTest : public ::testing::TestWithParam<Input> {
 protected:
  std::unique_ptr<AudioFileEncoder> makeEncoder() {
    QString error;
    auto encoder = AudioFileEncoder::create(path(), 12000, 2, 32000, error);
    EXPECT_TRUE(encoder) << error.toStdString();
    return encoder;
  }

  QString path() const { return dir.filePath(QStringLiteral("entry.m4a")); }

  QTemporaryDir dir;
};

}  // namespace

// Chunks that do not fill whole AAC frames, at rates that need converting: the converter's and the encoder's
// last samples count as much as the first.
TEST_P(AudioFileEncoderTest, TheFileIsAsLongAsItsSamples) {
  const Input input = GetParam();
  const auto encoder = makeEncoder();
  ASSERT_TRUE(encoder);
  QString error;
  ASSERT_TRUE(encoder->setInputFormat(input.sampleRate, input.channelCount, error)) << error.toStdString();
  const QByteArray samples = AudioFiles::sineSamples(input.sampleRate, input.channelCount, 0.777);
  // 333 samples per channel at 2 bytes each, so a chunk never splits a sample: for six channels it
  // has 3996 bytes. The last chunk may be shorter, as mid stops at the end.
  const qsizetype chunk = 333 * input.channelCount * 2;
  for (qsizetype at = 0; at < samples.size(); at += chunk)
    ASSERT_TRUE(encoder->write(samples.mid(at, chunk), error)) << error.toStdString();
  ASSERT_TRUE(encoder->finish(error)) << error.toStdString();

  const AudioFiles::Probe probe = AudioFiles::probe(path());
  EXPECT_EQ(probe.codec, QStringLiteral("aac"));
  EXPECT_EQ(probe.sampleRate, 12000);
  EXPECT_EQ(probe.channelCount, 2);
  // Two samples of tolerance, about 0.17 ms. An AAC frame of 1024 samples lasts 85 ms at this
  // rate, so a lost or padded frame would show.
  EXPECT_NEAR(probe.seconds, 0.777, 2.0 / 12000);
  EXPECT_GT(probe.rms, 0.2);
}

// The first input equals the output format and needs no conversion; the others change the rate,
// the channel count or both.
INSTANTIATE_TEST_SUITE_P(Rates, AudioFileEncoderTest,
                         ::testing::Values(Input{12000, 2}, Input{44100, 1}, Input{8000, 2}, Input{48000, 6}),
                         [](const auto& testCase) {
                           // Test names may hold only letters, digits and underscores; this gives
                           // names like 44100Hz1Channels.
                           return std::to_string(testCase.param.sampleRate) + "Hz" +
                                  std::to_string(testCase.param.channelCount) + "Channels";
                         });

TEST(AudioFileEncoderEmptyTest, AFileWithoutSamplesStillHoldsItsAacStream) {
  const QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("entry.m4a"));
  QString error;
  const auto encoder = AudioFileEncoder::create(path, 12000, 2, 32000, error);
  ASSERT_TRUE(encoder);
  // Finishes without an input format or a single sample, and still has to leave a readable file.
  ASSERT_TRUE(encoder->finish(error)) << error.toStdString();

  const AudioFiles::Probe probe = AudioFiles::probe(path);
  EXPECT_EQ(probe.codec, QStringLiteral("aac"));
  EXPECT_EQ(probe.channelCount, 2);
  EXPECT_LT(probe.seconds, 0.001);
}

}  // namespace audio_file_encoder_test
