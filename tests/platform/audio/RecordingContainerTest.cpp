#include "platform/audio/AudioFileDecoder.h"
#include "platform/audio/AudioFiles.h"
#include "platform/media/MediaFileCheck.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace recording_container_test {

namespace {

// A DASH manifest whose one representation lies on that port of this computer.
QByteArray manifest(quint16 port) {
  return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<MPD xmlns="urn:mpeg:dash:schema:mpd:2011" type="static" mediaPresentationDuration="PT10S" minBufferTime="PT2S"
     profiles="urn:mpeg:dash:profile:isoff-on-demand:2011">
  <Period>
    <AdaptationSet mimeType="audio/mp4" segmentAlignment="true">
      <Representation id="talk" codecs="mp4a.40.2" bandwidth="64000" audioSamplingRate="44100">
        <BaseURL>http://127.0.0.1:%1/audio.m4a</BaseURL>
      </Representation>
    </AdaptationSet>
  </Period>
</MPD>
)")
      .arg(port)
      .toUtf8();
}

// A session description whose audio arrives over RTP on that UDP port.
QByteArray sessionDescription(quint16 port) {
  return QStringLiteral("v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=Talk\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
                        "m=audio %1 RTP/AVP 0\r\na=rtpmap:0 PCMU/8000\r\n")
      .arg(port)
      .toUtf8();
}

// An HLS playlist whose one segment is a recording elsewhere on this computer.
QByteArray playlist(const QString& recording) {
  return "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:4\n#EXTINF:3.0,\n" + QFile::encodeName(recording) +
         "\n#EXT-X-ENDLIST\n";
}

// Sun's AU: a header of six big-endian words, then 16-bit PCM, big-endian as well.
QByteArray sunAudio(double seconds) {
  QByteArray header(".snd");
  for (const quint32 word : {24u, quint32(seconds * 8000 * 2), 3u, 8000u, 1u}) {
    char bytes[4];
    qToBigEndian(word, bytes);
    header.append(bytes, 4);
  }
  QByteArray samples = AudioFiles::sineSamples(8000, 1, seconds);
  for (qsizetype at = 0; at + 1 < samples.size(); at += 2) std::swap(samples[at], samples[at + 1]);
  return header + samples;
}

// A UDP port that nothing holds now.
quint16 freeUdpPort() {
  QUdpSocket socket;
  return socket.bind(QHostAddress::LocalHost, 0) ? socket.localPort() : 0;
}

bool isFree(quint16 port) {
  QUdpSocket socket;
  return socket.bind(QHostAddress::Any, port, QAbstractSocket::DontShareAddress);
}

// What became of a reading that ran on a thread of its own, so that one waiting on the network cannot hold the test.
struct Reading {
  bool answered = false;
  bool accepted = false;
  qint64 milliseconds = 0;
  // Meanwhile, looked at until it answered:
  bool connected = false;
  bool portTaken = false;
};

Reading readAside(const std::function<bool()>& read, const QTcpServer& listener, quint16 udpPort) {
  struct Answer {
    std::atomic<bool> done = false;
    bool accepted = false;
    qint64 milliseconds = 0;
  };
  const auto answer = std::make_shared<Answer>();
  std::thread([answer, read] {
    QElapsedTimer timer;
    timer.start();
    answer->accepted = read();
    answer->milliseconds = timer.elapsed();
    answer->done = true;
  }).detach();
  Reading reading;
  reading.answered = waitUntil(
      [&] {
        reading.connected = reading.connected || listener.hasPendingConnections();
        reading.portTaken = reading.portTaken || !isFree(udpPort);
        return answer->done.load();
      },
      std::chrono::seconds(10));
  // A connection made at the last moment is in the listener's queue by now.
  QCoreApplication::processEvents();
  reading.connected = reading.connected || listener.hasPendingConnections();
  if (reading.answered) {
    reading.accepted = answer->accepted;
    reading.milliseconds = answer->milliseconds;
  }
  return reading;
}

}  // namespace

// A download is checked in memory before it is stored; a stored file is read to play it and to measure it. None of
// them follows what a recording names: a manifest's server, a session's port, a playlist's file.
TEST(RecordingContainerTest, ARecordingOpensNothingButItsOwnBytes) {
  TemporaryHome home;
  const QString elsewhere = home.filePath("elsewhere.mp3");
  ASSERT_TRUE(QFile::copy(fixturePath("audio/noise-then-staircase-3s-vbr-without-header.mp3"), elsewhere));
  // Each made for a listener on a TCP port and a UDP port of this computer.
  const struct {
    const char* name;
    std::function<QByteArray(quint16 tcpPort, quint16 udpPort)> bytes;
  } recordings[] = {
      {"a DASH manifest naming a listener on this computer", [](quint16 tcp, quint16) { return manifest(tcp); }},
      {"a session description naming a UDP port", [](quint16, quint16 udp) { return sessionDescription(udp); }},
      {"an HLS playlist naming a recording elsewhere on this computer",
       [elsewhere](quint16, quint16) { return playlist(elsewhere); }},
  };
  const QString stored = home.filePath("stored.m4a");
  const struct {
    const char* name;
    std::function<bool(const QByteArray&)> read;
  } readers[] = {
      {"the download's check", [](const QByteArray& bytes) { return MediaFileCheck::isWholeRecording(bytes); }},
      {"playing the stored file",
       [stored](const QByteArray&) { return AudioFileDecoder::decode(stored, 22050, 1, nullptr).has_value(); }},
      {"measuring the stored file",
       [stored](const QByteArray&) { return AudioFileDecoder::duration(stored, nullptr).has_value(); }},
  };
  for (const auto& recording : recordings) {
    for (const auto& reader : readers) {
      SCOPED_TRACE(std::string(recording.name) + ", " + reader.name);
      QTcpServer listener;
      ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
      const quint16 udpPort = freeUdpPort();
      ASSERT_NE(udpPort, 0);
      const QByteArray bytes = recording.bytes(listener.serverPort(), udpPort);
      ASSERT_TRUE(AudioFiles::writeFile(stored, bytes));
      // A reading that never answers outlives this turn of the loop: it holds its own copies.
      const Reading reading = readAside([read = reader.read, bytes] { return read(bytes); }, listener, udpPort);
      ASSERT_TRUE(reading.answered) << "still waiting after ten seconds";
      EXPECT_FALSE(reading.accepted);
      EXPECT_LT(reading.milliseconds, 1000);
      EXPECT_FALSE(reading.connected);
      EXPECT_FALSE(reading.portTaken);
    }
  }
}

TEST(RecordingContainerTest, TheFormatsTheGuidePlaysAreReadAndNoOther) {
  TemporaryHome home;
  const QString webm = fixturePath("audio/staircase-3s-recorder.webm");
  const QString m4a = fixturePath("audio/tone-12000Hz-stereo-1s.m4a");
  const struct {
    const char* name;
    QByteArray bytes;
    // Absent: refused, with this reason.
    std::optional<QString> refusal;
  } cases[] = {
      {"m4a", AudioFiles::fileContent(m4a), std::nullopt},
      {"WebM", AudioFiles::fileContent(webm), std::nullopt},
      {"Ogg with Opus", AudioFiles::remuxed(webm, "opus"), std::nullopt},
      {"MP3", AudioFiles::fileContent(fixturePath("audio/noise-then-staircase-3s-vbr-without-header.mp3")),
       std::nullopt},
      {"AAC in ADTS", AudioFiles::remuxed(m4a, "adts"), std::nullopt},
      {"WAV", AudioFiles::wav(AudioFiles::sineSamples(8000, 1, 1.0), 8000, 1), std::nullopt},
      {"MPEG transport stream", AudioFiles::remuxed(m4a, "mpegts"),
       QStringLiteral("a format the guide does not play (mpegts)")},
      {"Sun AU", sunAudio(1.0), QStringLiteral("a format the guide does not play (au)")},
  };
  const QString path = home.filePath("recording.m4a");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.bytes.isEmpty());
    ASSERT_TRUE(AudioFiles::writeFile(path, c.bytes));
    QString error;
    const auto decoded = AudioFileDecoder::decode(path, 22050, 1, &error);
    EXPECT_EQ(decoded.has_value(), !c.refusal);
    EXPECT_EQ(MediaFileCheck::isWholeRecording(c.bytes), !c.refusal);
    if (c.refusal) {
      EXPECT_EQ(error, *c.refusal);
    } else {
      EXPECT_GT(decoded->audio.duration(), 0.9);
      EXPECT_NEAR(AudioFileDecoder::duration(path, &error).value_or(0), decoded->audio.duration(), 0.1);
    }
  }
}

}  // namespace recording_container_test
