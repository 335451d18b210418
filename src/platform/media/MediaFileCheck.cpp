#include "platform/media/MediaFileCheck.h"

#include "platform/audio/RecordingContainer.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// What a recording's check decodes: every packet of a short recording; of a longer one its first packets, a few
// windows spread over the rest and the stretch before its end, which must end cleanly. A long recording then costs
// no more than a short one: checking every packet of an hour of packets took minutes, during which no other download
// was stored.
constexpr int packetsFromTheStart = 3000;
constexpr int windowCount = 8;
constexpr int packetsAWindow = 50;
constexpr int packetsBeforeTheEnd = 20000;
// Packets in a row that must decode after a seek before the window is judged.
constexpr int packetsToFindTheWay = 8;
// Where the stretch before the end begins: so many bytes before it, or so many seconds where the demuxer moves by time.
constexpr qint64 bytesBeforeTheEnd = 64 * 1024;
constexpr double secondsBeforeTheEnd = 2;

class RecordingCheck {
 public:
  explicit RecordingCheck(const QByteArray& bytes) : _bytes(bytes) {}

  bool run() {
    _container = RecordingContainer::open(_bytes, RecordingContainer::Damage::reported, nullptr);
    if (!_container || !_packet || !_frame) return false;
    const Outcome head = decode(packetsFromTheStart, false);
    if (head != Outcome::goesOn) return head == Outcome::ended && _packets > 0 && _frames > 0;
    for (int window = 1; window < windowCount; ++window) {
      if (!seekTo(double(window) / windowCount, false)) continue;
      if (decode(packetsAWindow, true) == Outcome::damaged) return false;
    }
    // A recording whose end cannot be reached but by reading it through is taken on what was decoded.
    if (!seekTo(1, true)) return true;
    return decode(packetsBeforeTheEnd, true) != Outcome::damaged;
  }

 private:
  enum class Outcome { damaged, ended, goesOn };

  // Takes every frame the decoder has ready; false when it reports damage.
  bool drain() {
    while (true) {
      const int code = avcodec_receive_frame(_container->codec(), _frame.get());
      if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
      if (code < 0) return false;
      ++_frames;
      av_frame_unref(_frame.get());
    }
  }

  // Up to `limit` packets of the stream from where the demuxer stands. Fresh from a seek, the demuxer and the decoder
  // have yet to find their way back into the packets: a demuxer that syncs on a few bits may take the middle of a
  // packet for the start of one, and the decoder lacks what the first packets rest on (MP3's bit reservoir). What
  // fails there is not counted until some packets in a row have decoded, but a window in which they never do is
  // damaged.
  Outcome decode(int limit, bool afterSeek) {
    AVCodecContext* codec = _container->codec();
    const qint64 framesBefore = _frames;
    int usableInARow = afterSeek ? 0 : packetsToFindTheWay;
    const auto foundTheWay = [&] {
      return usableInARow >= packetsToFindTheWay && (!afterSeek || _frames > framesBefore);
    };
    int packets = 0;
    while (packets < limit) {
      const int code = av_read_frame(_container->format(), _packet.get());
      if (code == AVERROR_EOF) return ended(packets, foundTheWay(), framesBefore);
      if (code < 0) return Outcome::damaged;
      const bool ours = _packet->stream_index == _container->streamIndex();
      const bool usable = !ours || (!(_packet->flags & AV_PKT_FLAG_CORRUPT) &&
                                    avcodec_send_packet(codec, _packet.get()) >= 0 && drain());
      av_packet_unref(_packet.get());
      if (!ours) continue;
      ++packets;
      ++_packets;
      if (!usable && foundTheWay()) return Outcome::damaged;
      usableInARow = usable ? std::min(usableInARow + 1, packetsToFindTheWay) : 0;
    }
    return foundTheWay() ? Outcome::goesOn : Outcome::damaged;
  }

  // The demuxer found the end: what the decoder still holds must decode too. Where the packets since a seek were not
  // judged yet, the end is clean if any of them decoded, or if none came.
  Outcome ended(int packets, bool strict, qint64 framesBefore) {
    const bool flushed = avcodec_send_packet(_container->codec(), nullptr) >= 0 && drain();
    if (strict) return flushed ? Outcome::ended : Outcome::damaged;
    return packets == 0 || _frames > framesBefore ? Outcome::ended : Outcome::damaged;
  }

  // To that share of the recording: by bytes where the demuxer finds its way back into the packets from any byte, by
  // time where it reads through an index (MPEG-4). The end's share is the stretch before the end.
  bool seekTo(double share, bool end) {
    AVFormatContext* format = _container->format();
    int code = 0;
    if (format->iformat->flags & AVFMT_NO_BYTE_SEEK) {
      const double seconds = double(format->duration) / AV_TIME_BASE;
      if (seconds <= 0) return false;
      const double at = end ? seconds - secondsBeforeTheEnd : seconds * share;
      code = av_seek_frame(format, -1, int64_t(std::max(at, 0.0) * AV_TIME_BASE), AVSEEK_FLAG_BACKWARD);
    } else {
      const qint64 size = _container->size();
      const qint64 at = end ? size - bytesBeforeTheEnd : qint64(double(size) * share);
      code = av_seek_frame(format, -1, std::max<qint64>(at, 0), AVSEEK_FLAG_BYTE);
    }
    if (code < 0) return false;
    avcodec_flush_buffers(_container->codec());
    return true;
  }

  const QByteArray& _bytes;
  std::unique_ptr<RecordingContainer> _container;
  std::unique_ptr<AVPacket, PacketFreer> _packet{av_packet_alloc()};
  std::unique_ptr<AVFrame, FrameFreer> _frame{av_frame_alloc()};
  qint64 _packets = 0;
  qint64 _frames = 0;
};

// An MPEG-4 file (m4a) tells its own length: its top-level boxes fill it exactly, whether the sample table
// comes first or last. A box with size 0 runs to the end of the file.
bool boxesFillFile(const QByteArray& bytes) {
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  const quint64 size = static_cast<quint64>(bytes.size());
  quint64 at = 0;
  while (at < size) {
    if (size - at < 8) return false;
    quint64 boxSize = qFromBigEndian<quint32>(data + at);
    quint64 header = 8;
    if (boxSize == 0) return true;
    if (boxSize == 1) {
      if (size - at < 16) return false;
      boxSize = qFromBigEndian<quint64>(data + at + 8);
      header = 16;
    }
    if (boxSize < header || boxSize > size - at) return false;
    at += boxSize;
  }
  return true;
}

bool isMpeg4File(const QByteArray& bytes) { return bytes.size() >= 8 && bytes.mid(4, 4) == "ftyp"; }

// Markers without a length: the restart markers within scan data, and TEM.
bool isStandaloneMarker(uchar code) { return (code >= 0xD0 && code <= 0xD7) || code == 0x01; }

struct JpegMarker {
  uchar code;
  // Where the bytes after the marker begin.
  qsizetype next;
};

// The first marker from `at` on, past the fill bytes before it; absent when the bytes end first.
std::optional<JpegMarker> nextMarker(const QByteArray& bytes, qsizetype at) {
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  const qsizetype size = bytes.size();
  if (at >= size) return std::nullopt;
  const auto* found = static_cast<const uchar*>(std::memchr(data + at, 0xFF, static_cast<size_t>(size - at)));
  if (!found) return std::nullopt;
  at = found - data;
  while (at < size && data[at] == 0xFF) ++at;
  if (at >= size) return std::nullopt;
  return JpegMarker{data[at], at + 1};
}

// The marker that ends the scan data from `at` on: scan data holds a 0xFF only as a stuffed zero or a restart marker.
std::optional<JpegMarker> markerAfterScanData(const QByteArray& bytes, qsizetype at) {
  auto marker = nextMarker(bytes, at);
  while (marker && (marker->code == 0x00 || isStandaloneMarker(marker->code))) marker = nextMarker(bytes, marker->next);
  return marker;
}

// A JPEG ends with its end marker after its last scan. Phones and editors often append more behind it (a motion
// photo's video, padding, a trailer), so the bytes after it do not count; a picture cut short ends within a segment or
// within scan data. The segments are walked by their lengths, so that the end marker of a thumbnail inside a metadata
// segment is not taken for the picture's own. Stray bytes between segments are passed over, as the decoder does.
bool jpegEndsAfterItsScans(const QByteArray& bytes) {
  if (!bytes.startsWith("\xFF\xD8")) return false;
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  bool scanned = false;
  auto marker = nextMarker(bytes, 2);
  while (marker) {
    if (marker->code == 0xD9) return scanned;
    qsizetype at = marker->next;
    if (marker->code != 0x00 && !isStandaloneMarker(marker->code)) {
      if (bytes.size() - at < 2) return false;
      const qsizetype length = qFromBigEndian<quint16>(data + at);
      if (length < 2 || length > bytes.size() - at) return false;
      at += length;
    }
    if (marker->code == 0xDA) {
      scanned = true;
      marker = markerAfterScanData(bytes, at);
    } else {
      marker = nextMarker(bytes, at);
    }
  }
  return false;
}

}  // namespace

namespace MediaFileCheck {

bool isWholePicture(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return false;
  QImageReader reader(&buffer);
  if (reader.format() == "jpeg" && !jpegEndsAfterItsScans(bytes)) return false;
  return !reader.read().isNull();
}

bool isWholeRecording(const QByteArray& bytes) {
  if (isMpeg4File(bytes) && !boxesFillFile(bytes)) return false;
  return RecordingCheck(bytes).run();
}

}  // namespace MediaFileCheck
