#include "platform/audio/AudioFileEncoder.h"
#include "platform/audio/AudioFiles.h"
#include "platform/media/MediaFileCheck.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

namespace media_file_check_test {

namespace {

// A picture with enough detail that its scan data is long and holds stuffed bytes.
QByteArray jpeg(bool progressive, QSize size = QSize(320, 240)) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(image.rect(), QColor(40, 90, 160));
  for (int i = 0; i < 60; ++i)
    painter.fillRect(QRect((i * 37) % size.width(), (i * 53) % size.height(), 30, 20), QColor::fromHsv(i * 6, 200, 230));
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "jpeg");
  writer.setQuality(90);
  writer.setProgressiveScanWrite(progressive);
  EXPECT_TRUE(writer.write(image));
  return bytes;
}

// Where the picture's first scan begins (its start-of-scan marker).
qsizetype firstScan(const QByteArray& picture) { return picture.indexOf("\xFF\xDA"); }

// The picture with an Exif segment right after its start marker that holds a thumbnail, which ends with an end marker
// of its own, as a camera writes it.
QByteArray withThumbnail(const QByteArray& picture) {
  const QByteArray payload = QByteArray("Exif\0\0", 6) + jpeg(false, QSize(32, 24));
  const auto length = static_cast<quint16>(payload.size() + 2);
  QByteArray segment("\xFF\xE1");
  segment.append(char(length >> 8)).append(char(length & 0xFF)).append(payload);
  return picture.left(2) + segment + picture.mid(2);
}

// A motion photo's video, as phones append it after the end marker; it holds the bytes of JPEG markers too.
QByteArray motionVideo() {
  QByteArray video = QByteArray("\0\0\0\x18" "ftypmp42", 12);
  for (int i = 0; i < 4096; ++i) video.append(char(i * 31 + 7));
  return video + "\xFF\xD8\xFF\xD9" + "mdat";
}

// Ten minutes of a rising tone as the guide's recorder writes it.
QByteArray longM4a(const QString& path) {
  QString error;
  const auto encoder = AudioFileEncoder::create(path, 12000, 2, 64000, error);
  EXPECT_TRUE(encoder) << error.toStdString();
  for (int second = 0; encoder && second < 600; ++second)
    EXPECT_TRUE(encoder->write(AudioFiles::sineSamples(12000, 2, 1.0, 300 + second), error));
  EXPECT_TRUE(encoder && encoder->finish(error)) << error.toStdString();
  return AudioFiles::fileContent(path);
}

// The MP3 fixture's frames over and over, without its ID3 tag: MP3 frames follow each other with nothing in between.
QByteArray longMp3() {
  QByteArray frames = AudioFiles::fileContent(fixturePath("audio/noise-then-staircase-3s-vbr-without-header.mp3"));
  const auto tagSize = [&frames](int i) { return qsizetype(frames[6 + i] & 0x7f) << (7 * (3 - i)); };
  if (frames.startsWith("ID3")) frames.remove(0, 10 + tagSize(0) + tagSize(1) + tagSize(2) + tagSize(3));
  return frames.repeated(400);
}

QByteArray garbled(QByteArray bytes, double from, double to) {
  for (auto at = qsizetype(double(bytes.size()) * from); at < qsizetype(double(bytes.size()) * to); ++at)
    bytes[at] = char(at * 7);
  return bytes;
}

}  // namespace

// A long recording is judged on a sample of its packets (its start, windows over it and the stretch before its end),
// reached by time in an MPEG-4 file and by bytes elsewhere: every format the guide plays is still taken whole, and
// damage where the sample lies is still seen.
TEST(MediaFileCheckTest, ALongRecordingIsJudgedOnASampleOfItsPackets) {
  TemporaryHome home;
  const QString m4aPath = home.filePath("long.m4a");
  const QString webmPath = home.filePath("long.webm");
  const QByteArray m4a = longM4a(m4aPath);
  ASSERT_TRUE(AudioFiles::writeFile(webmPath, AudioFiles::silentWebm(2 * 3600)));
  const struct {
    const char* name;
    QByteArray bytes;
    bool whole;
  } cases[] = {
      {"m4a", m4a, true},
      {"AAC in ADTS", AudioFiles::remuxed(m4aPath, "adts"), true},
      {"WebM", AudioFiles::fileContent(webmPath), true},
      {"Ogg with Opus", AudioFiles::remuxed(webmPath, "opus"), true},
      {"MP3", longMp3(), true},
      {"m4a garbled in its middle", garbled(m4a, 0.4, 0.6), false},
      {"AAC in ADTS cut inside its last packet", AudioFiles::remuxed(m4aPath, "adts").chopped(40), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GT(c.bytes.size(), 1024 * 1024) << "long enough to be sampled";
    EXPECT_EQ(MediaFileCheck::isWholeRecording(c.bytes), c.whole);
  }
}

TEST(MediaFileCheckTest, AJpegIsWholeWhenItsEndMarkerFollowsItsScanDataWhateverComesAfter) {
  const QByteArray baseline = jpeg(false);
  const QByteArray progressive = jpeg(true);
  const qsizetype progressiveSecondScan = progressive.indexOf("\xFF\xDA", firstScan(progressive) + 2);
  ASSERT_GT(progressiveSecondScan, 0) << "a progressive picture has several scans";
  const qsizetype middleOfScan = (firstScan(baseline) + baseline.size()) / 2;
  struct Case {
    const char* name;
    QByteArray bytes;
    bool whole;
  };
  const std::vector<Case> cases{
      {"as written", baseline, true},
      {"a motion photo's video after it", baseline + motionVideo(), true},
      {"padding after it", baseline + QByteArray(8192, '\0'), true},
      {"a trailer of fill bytes after it", baseline + QByteArray(64, '\xFF'), true},
      {"progressive, with a trailer", progressive + motionVideo(), true},
      {"with an Exif thumbnail and a trailer", withThumbnail(baseline) + motionVideo(), true},
      {"cut inside its scan data", baseline.left(middleOfScan), false},
      {"cut just before its end marker", baseline.left(baseline.size() - 2), false},
      {"cut inside its scan data behind an Exif thumbnail", withThumbnail(baseline).left(middleOfScan + 200), false},
      {"cut inside a segment before its scan", baseline.left(firstScan(baseline) - 10), false},
      {"progressive, cut between its scans", progressive.left(progressiveSecondScan), false},
      {"progressive, cut inside a later scan", progressive.left(progressiveSecondScan + 300), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MediaFileCheck::isWholePicture(c.bytes), c.whole);
  }
}

}  // namespace media_file_check_test
