#include "platform/media/MediaFileCheck.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace {

constexpr int ioBufferSize = 64 * 1024;

// The bytes as FFmpeg's input, read in place.
struct MemoryInput {
  const QByteArray& bytes;
  qint64 position = 0;

  static int read(void* opaque, uint8_t* buffer, int size) {
    auto* input = static_cast<MemoryInput*>(opaque);
    const qint64 left = input->bytes.size() - input->position;
    if (left <= 0) return AVERROR_EOF;
    const int count = static_cast<int>(std::min<qint64>(size, left));
    std::memcpy(buffer, input->bytes.constData() + input->position, static_cast<size_t>(count));
    input->position += count;
    return count;
  }

  static int64_t seek(void* opaque, int64_t offset, int whence) {
    auto* input = static_cast<MemoryInput*>(opaque);
    const qint64 size = input->bytes.size();
    if (whence == AVSEEK_SIZE) return size;
    qint64 target = offset;
    if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) target += input->position;
    if ((whence & ~AVSEEK_FORCE) == SEEK_END) target += size;
    if (target < 0 || target > size) return AVERROR(EINVAL);
    input->position = target;
    return target;
  }
};

struct IoFreer {
  void operator()(AVIOContext* context) const {
    av_freep(&context->buffer);
    avio_context_free(&context);
  }
};
struct FormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Takes every frame the decoder has ready; false when it reports damage.
bool drain(AVCodecContext* codec, AVFrame* frame, qint64& frames) {
  while (true) {
    const int code = avcodec_receive_frame(codec, frame);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) return false;
    ++frames;
    av_frame_unref(frame);
  }
}

class RecordingCheck {
 public:
  explicit RecordingCheck(const QByteArray& bytes) : _input{bytes} {}

  bool run() {
    if (!open()) return false;
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) return false;
    qint64 packets = 0;
    qint64 frames = 0;
    int code = 0;
    while ((code = av_read_frame(_format.get(), packet.get())) >= 0) {
      const bool ours = packet->stream_index == _stream;
      const bool usable = !ours || (!(packet->flags & AV_PKT_FLAG_CORRUPT) &&
                                    avcodec_send_packet(_codec.get(), packet.get()) >= 0 &&
                                    drain(_codec.get(), frame.get(), frames));
      packets += ours ? 1 : 0;
      av_packet_unref(packet.get());
      if (!usable) return false;
    }
    if (code != AVERROR_EOF) return false;
    if (avcodec_send_packet(_codec.get(), nullptr) < 0 || !drain(_codec.get(), frame.get(), frames)) return false;
    return packets > 0 && frames > 0;
  }

 private:
  bool open() {
    auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
    if (!buffer) return false;
    AVIOContext* io = avio_alloc_context(buffer, ioBufferSize, 0, &_input, &MemoryInput::read, nullptr,
                                         &MemoryInput::seek);
    if (!io) {
      av_free(buffer);
      return false;
    }
    _io.reset(io);
    AVFormatContext* format = avformat_alloc_context();
    if (!format) return false;
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure FFmpeg frees the context itself.
    if (avformat_open_input(&format, nullptr, nullptr, nullptr) < 0) return false;
    _format.reset(format);
    if (avformat_find_stream_info(format, nullptr) < 0) return false;
    const AVCodec* codec = nullptr;
    _stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (_stream < 0 || !codec) return false;
    _codec.reset(avcodec_alloc_context3(codec));
    if (!_codec || avcodec_parameters_to_context(_codec.get(), format->streams[_stream]->codecpar) < 0) return false;
    // Damage must show as an error, not be hidden as it is while playing.
    _codec->err_recognition |= AV_EF_EXPLODE | AV_EF_CRCCHECK;
    return avcodec_open2(_codec.get(), codec, nullptr) >= 0;
  }

  MemoryInput _input;
  // Declared first so that it outlives the format context that reads through it.
  std::unique_ptr<AVIOContext, IoFreer> _io;
  std::unique_ptr<AVFormatContext, FormatCloser> _format;
  std::unique_ptr<AVCodecContext, CodecFreer> _codec;
  int _stream = -1;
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
