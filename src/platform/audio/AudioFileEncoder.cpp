/*
 * Turns 16-bit interleaved samples into AAC packets and muxes them into a file that takes its name
 * only at the end. create() sets up the save file, encoder, muxer and I/O context, writes the
 * header and installs a first converter through setInputFormat(). From then on write() passes
 * samples through the converter into a FIFO, which encodeBuffered() cuts into encoder frames for
 * sendFrame(), and the muxer's bytes reach the save file through the two callbacks. finish()
 * empties these stages in the same order, then writes the trailer and commits. All of them share
 * one Context, whose timestamp counter and finished flag carry over between calls.
 */
#include "platform/audio/AudioFileEncoder.h"

#include "platform/audio/FfmpegError.h"
#include "platform/audio/PcmAudio.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

#include <fcntl.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

namespace {

constexpr int ioBufferSize = 32 * 1024;

struct FormatContextDeleter {
  void operator()(AVFormatContext* context) const { avformat_free_context(context); }
};
// FFmpeg's free functions that take a pointer's address clear only the local parameter here, which
// is enough because the unique_ptr forgets its own copy.
struct CodecContextDeleter {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
// Freeing an I/O context leaves its buffer alone, so that goes first. It is taken from the context
// because FFmpeg may have replaced the buffer it was given.
struct IoContextDeleter {
  void operator()(AVIOContext* context) const {
    av_freep(&context->buffer);
    avio_context_free(&context);
  }
};
struct ConverterDeleter {
  void operator()(SwrContext* converter) const { swr_free(&converter); }
};
struct FifoDeleter {
  void operator()(AVAudioFifo* fifo) const { av_audio_fifo_free(fifo); }
};
struct FrameDeleter {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// The muxer writes through the save file, which keeps the file aside until it is committed.
int writeToFile(void* opaque, uint8_t* buffer, int size) {
  auto* file = static_cast<QSaveFile*>(opaque);
  // A short write counts as a failure, since a gap in the file would shift every offset the muxer
  // records.
  return file->write(reinterpret_cast<const char*>(buffer), size) == size ? size : AVERROR(EIO);
}

// The MPEG-4 muxer goes back to fill in sizes once it knows them.
int64_t seekInFile(void* opaque, int64_t offset, int whence) {
  auto* file = static_cast<QSaveFile*>(opaque);
  // FFmpeg may combine the force flag with the origin, so it is masked out before comparing.
  switch (whence & ~AVSEEK_FORCE) {
    // Asks only for the size: the position must stay where it is.
    case AVSEEK_SIZE:
      return file->size();
    case SEEK_SET:
      break;
    case SEEK_CUR:
      // The save file seeks to absolute positions only, so a relative offset is made absolute
      // here; at position 100, an offset of -20 becomes 80.
      offset += file->pos();
      break;
    case SEEK_END:
      offset += file->size();
      break;
    default:
      return AVERROR(EINVAL);
  }
  return file->seek(offset) ? offset : AVERROR(EIO);
}

// A rename lives in the directory: until the directory is on disk too, a power cut can lose the new file.
void syncDirectoryOf(const QString& path) {
  const int directory =
      ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failure is not reported: the file already has its name by now, and only its durability is at
  // stake.
  if (directory < 0) return;
  ::fsync(directory);
  ::close(directory);
}

// Planar sample buffers as the converter fills them.
class SampleBuffers {
 public:
  // Callers check result() before they touch planes(): it is negative when the allocation failed.
  SampleBuffers(int channelCount, int frames, AVSampleFormat format) {
    _result = av_samples_alloc_array_and_samples(&_planes, nullptr, channelCount, frames, format, 0);
  }
  ~SampleBuffers() {
    // All planes lie in one block that starts at the first plane; the array of plane pointers is a
    // second allocation, freed after it.
    if (_planes) av_freep(&_planes[0]);
    av_freep(&_planes);
  }
  SampleBuffers(const SampleBuffers&) = delete;
  SampleBuffers& operator=(const SampleBuffers&) = delete;
  int result() const { return _result; }
  uint8_t** planes() const { return _planes; }

 private:
  uint8_t** _planes = nullptr;
  int _result = 0;
};

}  // namespace

// Members end in reverse order: the muxer before the I/O context it writes through, and the save file last,
// which throws its temporary file away unless it was committed.
struct AudioFileEncoder::Context {
  explicit Context(const QString& path) : file(path) {}

  bool convertIntoFifo(const uint8_t** input, int frames, QString& error);
  bool encodeBuffered(bool includingLastPart, QString& error);
  bool sendFrame(const AVFrame* frame, QString& error);
  bool encodeSilenceIfEmpty(QString& error);

  QSaveFile file;
  std::unique_ptr<AVIOContext, IoContextDeleter> io;
  std::unique_ptr<AVFormatContext, FormatContextDeleter> format;
  std::unique_ptr<AVCodecContext, CodecContextDeleter> codec;
  // Belongs to the format context, which frees it.
  AVStream* stream = nullptr;
  std::unique_ptr<SwrContext, ConverterDeleter> converter;
  // Evens out the converter's varying output into the frame size the encoder asks for.
  std::unique_ptr<AVAudioFifo, FifoDeleter> fifo;
  std::unique_ptr<AVFrame, FrameDeleter> frame{av_frame_alloc()};
  std::unique_ptr<AVPacket, PacketDeleter> packet{av_packet_alloc()};
  // write() needs this to tell how many bytes make up one input frame.
  int inputChannelCount = 0;
  // Counts the samples per channel handed to the encoder so far, at the file's rate; zero means
  // that the file is still empty.
  int64_t nextTimestamp = 0;
  bool isFinished = false;
};

// Null input with zero frames flushes the converter, bringing out the samples it held back while
// resampling.
bool AudioFileEncoder::Context::convertIntoFifo(const uint8_t** input, int frames, QString& error) {
  // An upper bound that includes samples held back from earlier calls; the converter may deliver
  // fewer, so only the count it returns goes into the FIFO.
  const int capacity = swr_get_out_samples(converter.get(), frames);
  if (capacity <= 0) return capacity == 0;
  const SampleBuffers converted(codec->ch_layout.nb_channels, capacity, codec->sample_fmt);
  if (converted.result() < 0) {
    error = QStringLiteral("Out of memory");
    return false;
  }
  const int made = swr_convert(converter.get(), converted.planes(), capacity, input, frames);
  if (made < 0) {
    error = QStringLiteral("Could not convert the samples: ") + ffmpegError(made);
    return false;
  }
  if (av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(converted.planes()), made) < made) {
    error = QStringLiteral("Out of memory");
    return false;
  }
  return true;
}

// With a frame size of 1024 and 2500 samples buffered, two frames are encoded and 452 samples wait
// for the next call; with includingLastPart they go out as a short third frame. Only finish() may
// ask for that, as no further frame can follow a short one.
bool AudioFileEncoder::Context::encodeBuffered(bool includingLastPart, QString& error) {
  const int frameSize = codec->frame_size;
  while (av_audio_fifo_size(fifo.get()) >= frameSize ||
         (includingLastPart && av_audio_fifo_size(fifo.get()) > 0)) {
    // The AAC encoder takes a shorter last frame.
    const int count = std::min(av_audio_fifo_size(fifo.get()), frameSize);
    // The sample count, format and layout must be set before the frame's buffer is requested,
    // because its size is worked out from them.
    frame->nb_samples = count;
    frame->format = codec->sample_fmt;
    frame->sample_rate = codec->sample_rate;
    av_channel_layout_copy(&frame->ch_layout, &codec->ch_layout);
    if (av_frame_get_buffer(frame.get(), 0) < 0 ||
        av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->data), count) < count) {
      av_frame_unref(frame.get());
      error = QStringLiteral("Out of memory");
      return false;
    }
    // The encoder's time base is one tick per sample, so full frames of 1024 get the timestamps 0,
    // 1024, 2048 and so on.
    frame->pts = nextTimestamp;
    nextTimestamp += count;
    const bool sent = sendFrame(frame.get(), error);
    // The encoder holds its own reference to what it still needs. The frame must be blank again
    // before the next round requests a buffer.
    av_frame_unref(frame.get());
    if (!sent) return false;
  }
  return true;
}

// The muxer leaves a track without samples out of the file, which would then hold no audio stream at all: a
// recording stopped at once gets a single silent sample.
bool AudioFileEncoder::Context::encodeSilenceIfEmpty(QString& error) {
  // Meaningful only after encodeBuffered(true), when no samples are left waiting in the FIFO.
  if (nextTimestamp > 0) return true;
  const SampleBuffers silence(codec->ch_layout.nb_channels, 1, codec->sample_fmt);
  if (silence.result() < 0 ||
      av_samples_set_silence(silence.planes(), 0, 1, codec->ch_layout.nb_channels, codec->sample_fmt) < 0 ||
      av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(silence.planes()), 1) < 1) {
    error = QStringLiteral("Out of memory");
    return false;
  }
  return encodeBuffered(true, error);
}

// A null frame drains the encoder.
bool AudioFileEncoder::Context::sendFrame(const AVFrame* toEncode, QString& error) {
  int result = avcodec_send_frame(codec.get(), toEncode);
  if (result < 0) {
    error = QStringLiteral("Could not encode: ") + ffmpegError(result);
    return false;
  }
  // One frame may yield no packet or several. Taking all that are ready keeps the encoder able to
  // accept the next frame.
  while ((result = avcodec_receive_packet(codec.get(), packet.get())) >= 0) {
    // The muxer may have chosen another time base for the stream when it wrote the header, so
    // timestamps are converted from the encoder's.
    av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // Takes over the packet's data and leaves the packet blank, ready for the next round.
    result = av_interleaved_write_frame(format.get(), packet.get());
    if (result < 0) {
      error = QStringLiteral("Could not write: ") + ffmpegError(result);
      return false;
    }
  }
  // Two normal ends: the encoder wants more input, or it has been drained completely.
  if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
  error = QStringLiteral("Could not encode: ") + ffmpegError(result);
  return false;
}

// Each early return drops the context, which releases what was built so far and discards the
// temporary file.
std::unique_ptr<AudioFileEncoder> AudioFileEncoder::create(const QString& path, int sampleRate, int channelCount,
                                                           qint64 bitRate, QString& error) {
  if (sampleRate <= 0 || channelCount <= 0) {
    error = QStringLiteral("The sample rate and the channel count must be positive");
    return nullptr;
  }
  const AVCodec* encoder = avcodec_find_encoder_by_name("aac");
  if (!encoder) {
    error = QStringLiteral("FFmpeg has no AAC encoder");
    return nullptr;
  }

  auto context = std::make_unique<Context>(path);
  // The I/O context already gathers the muxer's small writes, so a second buffer is left out and a
  // failed write shows at once.
  if (!context->file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
    error = context->file.errorString();
    return nullptr;
  }

  context->codec.reset(avcodec_alloc_context3(encoder));
  AVCodecContext* codec = context->codec.get();
  codec->sample_fmt = encoder->sample_fmts ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  codec->sample_rate = sampleRate;
  av_channel_layout_default(&codec->ch_layout, channelCount);
  codec->bit_rate = bitRate;
  codec->time_base = AVRational{1, sampleRate};

  AVFormatContext* format = nullptr;
  // The name is only looked at, not opened: the muxer writes through the save file.
  int result = avformat_alloc_output_context2(&format, nullptr, "ipod", QFile::encodeName(path).constData());
  if (result < 0) {
    error = QStringLiteral("FFmpeg has no m4a muxer: ") + ffmpegError(result);
    return nullptr;
  }
  context->format.reset(format);
  // Must be known before the encoder is opened: it then puts its configuration into the codec
  // parameters, where the container's header needs it, instead of into the stream.
  if (format->oformat->flags & AVFMT_GLOBALHEADER) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

  result = avcodec_open2(codec, encoder, nullptr);
  if (result < 0) {
    error = QStringLiteral("The AAC encoder refuses %1 Hz with %2 channels: %3")
                .arg(sampleRate)
                .arg(channelCount)
                .arg(ffmpegError(result));
    return nullptr;
  }

  auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
  // The callbacks keep a pointer to the save file. It stays valid because the Context lives on the
  // heap and only its owning pointer moves.
  AVIOContext* io = buffer ? avio_alloc_context(buffer, ioBufferSize, 1, &context->file, nullptr, writeToFile,
                                                seekInFile)
                           : nullptr;
  if (!io) {
    // Until an I/O context exists, nothing else owns the buffer.
    av_free(buffer);
    error = QStringLiteral("Out of memory");
    return nullptr;
  }
  context->io.reset(io);
  format->pb = io;
  format->flags |= AVFMT_FLAG_CUSTOM_IO;

  context->stream = avformat_new_stream(format, nullptr);
  // The frame size is known only once the encoder is open. This is just the starting capacity, as
  // the FIFO grows when more is written.
  context->fifo.reset(av_audio_fifo_alloc(codec->sample_fmt, channelCount, codec->frame_size));
  if (!context->stream || !context->fifo || !context->frame || !context->packet) {
    error = QStringLiteral("Out of memory");
    return nullptr;
  }
  context->stream->time_base = codec->time_base;
  // Copies the opened encoder's settings, including its global header, so it has to come after
  // opening and before the header is written.
  result = avcodec_parameters_from_context(context->stream->codecpar, codec);
  if (result >= 0) result = avformat_write_header(format, nullptr);
  if (result < 0) {
    error = QStringLiteral("Could not start the file: ") + ffmpegError(result);
    return nullptr;
  }

  std::unique_ptr<AudioFileEncoder> fileEncoder(new AudioFileEncoder(std::move(context)));
  if (!fileEncoder->setInputFormat(sampleRate, channelCount, error)) return nullptr;
  return fileEncoder;
}

AudioFileEncoder::AudioFileEncoder(std::unique_ptr<Context> context) : _context(std::move(context)) {}

// Defined here, where Context is complete, because the unique_ptr must be able to delete it.
AudioFileEncoder::~AudioFileEncoder() = default;

int AudioFileEncoder::sampleRate() const { return _context->codec->sample_rate; }

int AudioFileEncoder::channelCount() const { return _context->codec->ch_layout.nb_channels; }

// The new converter replaces the old one only after it has been initialised, so a refused format
// leaves the previous one in use. The output side stays that of the file.
bool AudioFileEncoder::setInputFormat(int sampleRate, int channelCount, QString& error) {
  if (sampleRate <= 0 || channelCount <= 0) {
    error = QStringLiteral("The input's sample rate and channel count must be positive");
    return false;
  }
  if (sampleRate > maxInputSampleRate) {
    error = QStringLiteral("The input's sample rate of %1 Hz is beyond %2 Hz").arg(sampleRate).arg(maxInputSampleRate);
    return false;
  }
  AVCodecContext* codec = _context->codec.get();
  AVChannelLayout inputLayout{};
  av_channel_layout_default(&inputLayout, channelCount);
  SwrContext* converter = nullptr;
  int result = swr_alloc_set_opts2(&converter, &codec->ch_layout, codec->sample_fmt, codec->sample_rate,
                                   &inputLayout, AV_SAMPLE_FMT_S16, sampleRate, 0, nullptr);
  av_channel_layout_uninit(&inputLayout);
  std::unique_ptr<SwrContext, ConverterDeleter> owned(converter);
  if (result >= 0) result = swr_init(converter);
  if (result < 0) {
    error = QStringLiteral("Cannot convert %1 Hz with %2 channels: %3")
                .arg(sampleRate)
                .arg(channelCount)
                .arg(ffmpegError(result));
    return false;
  }
  _context->converter = std::move(owned);
  _context->inputChannelCount = channelCount;
  return true;
}

bool AudioFileEncoder::write(const QByteArray& samples, QString& error) {
  if (_context->isFinished) {
    error = QStringLiteral("The file is already complete");
    return false;
  }
  // Stereo frames take 4 bytes, so 4098 bytes give 1024 frames and the last 2 bytes are dropped.
  const auto frames = int(samples.size() / (PcmAudio::bytesPerSample * _context->inputChannelCount));
  if (frames == 0) return true;
  // Interleaved samples form a single plane, hence one pointer whatever the channel count.
  const uint8_t* input[] = {reinterpret_cast<const uint8_t*>(samples.constData())};
  return _context->convertIntoFifo(input, frames, error) && _context->encodeBuffered(false, error);
}

bool AudioFileEncoder::finish(QString& error) {
  if (_context->isFinished) {
    error = QStringLiteral("The file is already complete");
    return false;
  }
  // Set before the work starts, so that after a failure too, neither write() nor finish() can go
  // on with a half-ended encoder.
  _context->isFinished = true;
  // The order follows the samples' path: the converter's remainder, the FIFO's, a silent sample if
  // nothing was encoded, and last the null frame, after which the encoder accepts no more. The
  // first failure ends the chain, and the file stays uncommitted.
  if (!_context->convertIntoFifo(nullptr, 0, error) || !_context->encodeBuffered(true, error) ||
      !_context->encodeSilenceIfEmpty(error) || !_context->sendFrame(nullptr, error))
    return false;
  const int result = av_write_trailer(_context->format.get());
  // The end of the file may still sit in the I/O buffer. Flushing returns no result, so a failed
  // write is found in the context's error field, and this must be checked before the commit.
  avio_flush(_context->io.get());
  if (result < 0 || _context->io->error < 0) {
    error = QStringLiteral("Could not complete the file: ") +
            ffmpegError(result < 0 ? result : _context->io->error);
    return false;
  }
  if (!_context->file.commit()) {
    error = _context->file.errorString();
    return false;
  }
  syncDirectoryOf(_context->file.fileName());
  return true;
}
