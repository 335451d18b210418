#include "platform/audio/RecordingContainer.h"

#include "platform/audio/FfmpegError.h"

#include <QFile>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int readBufferSize = 64 * 1024;

// The demuxers of the formats the guide plays, by one of their names.
constexpr std::array playedFormats{"wav", "mp3", "aac", "mov", "ogg", "matroska"};

bool isPlayed(const AVInputFormat* found) {
  return std::any_of(playedFormats.begin(), playedFormats.end(),
                     [found](const char* name) { return av_find_input_format(name) == found; });
}

// What a demuxer asks to open besides the recording (a segment, a track of a playlist, a referenced file) is refused.
int refuseToOpen(AVFormatContext* /*format*/, AVIOContext** /*io*/, const char* /*url*/, int /*flags*/,
                 AVDictionary** /*options*/) {
  return AVERROR(EPERM);
}

}  // namespace

// The recording's bytes as FFmpeg's input, by our own reads, in memory or from a file it holds open. The size is known,
// so FFmpeg may seek anywhere in it.
class RecordingContainer::Input {
 public:
  explicit Input(const QByteArray& bytes) : _bytes(&bytes), _size(bytes.size()) {}
  Input() = default;
  ~Input() {
    if (_io) {
      av_freep(&_io->buffer);
      avio_context_free(&_io);
    }
    if (_descriptor >= 0) ::close(_descriptor);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  // Without waiting for a writer, as a pipe in the file's place would have it do.
  std::optional<QString> openFile(const QString& path) {
    _descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (_descriptor < 0) return errno == ELOOP ? QStringLiteral("a symbolic link") : QStringLiteral("no such file");
    struct stat status {};
    if (::fstat(_descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return QStringLiteral("no such file");
    _status = status;
    _size = status.st_size;
    return std::nullopt;
  }

  bool makeContext() {
    auto* buffer = static_cast<unsigned char*>(av_malloc(readBufferSize));
    if (!buffer) return false;
    _io = avio_alloc_context(buffer, readBufferSize, 0, this, &Input::read, nullptr, &Input::seek);
    if (!_io) av_free(buffer);
    return _io != nullptr;
  }

  AVIOContext* context() const { return _io; }
  qint64 size() const { return _size; }
  const std::optional<struct stat>& fileStatus() const { return _status; }

 private:
  // At most `size` bytes from that place: their count, 0 at the end, or -1 with errno set.
  qint64 readAt(qint64 position, uint8_t* buffer, int size) const {
    if (_bytes) {
      const qint64 count = std::clamp<qint64>(_bytes->size() - position, 0, size);
      std::memcpy(buffer, _bytes->constData() + position, size_t(count));
      return count;
    }
    for (;;) {
      const ssize_t count = ::pread(_descriptor, buffer, size_t(size), position);
      if (count >= 0 || errno != EINTR) return count;
    }
  }

  static int read(void* opaque, uint8_t* buffer, int size) {
    auto* input = static_cast<Input*>(opaque);
    const qint64 count = input->readAt(input->_position, buffer, size);
    if (count < 0) return AVERROR(errno);
    if (count == 0) return AVERROR_EOF;
    input->_position += count;
    return int(count);
  }

  static int64_t seek(void* opaque, int64_t offset, int whence) {
    auto* input = static_cast<Input*>(opaque);
    if (whence == AVSEEK_SIZE) return input->_size;
    qint64 target = offset;
    if ((whence & ~AVSEEK_FORCE) == SEEK_CUR) target += input->_position;
    if ((whence & ~AVSEEK_FORCE) == SEEK_END) target += input->_size;
    if (target < 0 || target > input->_size) return AVERROR(EINVAL);
    input->_position = target;
    return target;
  }

  const QByteArray* _bytes = nullptr;
  int _descriptor = -1;
  std::optional<struct stat> _status;
  qint64 _size = 0;
  qint64 _position = 0;
  AVIOContext* _io = nullptr;
};

std::unique_ptr<RecordingContainer> RecordingContainer::open(const QByteArray& bytes, Damage damage, QString* error) {
  std::unique_ptr<RecordingContainer> container(new RecordingContainer(std::make_unique<Input>(bytes)));
  if (const auto failure = container->open(damage)) {
    if (error) *error = *failure;
    return nullptr;
  }
  return container;
}

std::unique_ptr<RecordingContainer> RecordingContainer::open(const QString& path, Damage damage, QString* error) {
  auto input = std::make_unique<Input>();
  auto failure = input->openFile(path);
  std::unique_ptr<RecordingContainer> container;
  if (!failure) {
    container.reset(new RecordingContainer(std::move(input)));
    failure = container->open(damage);
  }
  if (!failure) return container;
  if (error) *error = *failure;
  return nullptr;
}

RecordingContainer::RecordingContainer(std::unique_ptr<Input> input) : _input(std::move(input)) {}

// The demuxer goes before the input it reads through.
RecordingContainer::~RecordingContainer() {
  avcodec_free_context(&_codec);
  avformat_close_input(&_format);
}

qint64 RecordingContainer::size() const { return _input->size(); }

const std::optional<struct stat>& RecordingContainer::fileStatus() const { return _input->fileStatus(); }

std::optional<QString> RecordingContainer::open(Damage damage) {
  if (!_input->makeContext()) return QStringLiteral("out of memory");
  // The format is told by the bytes alone, so that it is known before any demuxer reads them.
  const AVInputFormat* found = nullptr;
  if (av_probe_input_buffer2(_input->context(), &found, nullptr, nullptr, 0, 0) < 0 || !found)
    return QStringLiteral("not a recording");
  if (!isPlayed(found)) return QStringLiteral("a format the guide does not play (") + found->name + ')';
  AVFormatContext* format = avformat_alloc_context();
  if (!format) return QStringLiteral("out of memory");
  format->pb = _input->context();
  format->flags |= AVFMT_FLAG_CUSTOM_IO;
  format->io_open = &refuseToOpen;
  // On failure FFmpeg frees the context itself.
  if (const int code = avformat_open_input(&format, nullptr, found, nullptr); code < 0) return ffmpegError(code);
  _format = format;
  if (const int code = avformat_find_stream_info(format, nullptr); code < 0) return ffmpegError(code);
  return openDecoder(damage);
}

std::optional<QString> RecordingContainer::openDecoder(Damage damage) {
  const AVCodec* decoder = nullptr;
  _stream = av_find_best_stream(_format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (_stream < 0 || !decoder) return QStringLiteral("no audio stream");
  _codec = avcodec_alloc_context3(decoder);
  if (!_codec) return QStringLiteral("out of memory");
  if (const int code = avcodec_parameters_to_context(_codec, _format->streams[_stream]->codecpar); code < 0)
    return ffmpegError(code);
  if (damage == Damage::reported) _codec->err_recognition |= AV_EF_EXPLODE | AV_EF_CRCCHECK;
  if (const int code = avcodec_open2(_codec, decoder, nullptr); code < 0) return ffmpegError(code);
  return std::nullopt;
}
