#include "platform/audio/AudioFileDecoder.h"

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioStream.h"
#include "platform/audio/FfmpegError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

namespace {

struct FormatCloser {
  void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
  void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct ResamplerFreer {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// Takes converted samples; false stops the decoding.
using SampleSink = std::function<bool(const QByteArray& samples)>;

// Holds the open file, its decoder and the converter to the asked format while one file is decoded.
class Decoding {
 public:
  Decoding(int sampleRate, int channelCount) : _sampleRate(sampleRate), _channelCount(channelCount) {}

  std::optional<QString> open(const QString& path) {
    // FFmpeg would also open devices, pipes and URLs; only plain files are played, and no link, which could lead
    // out of the guide's data to any file of the user's.
    const QFileInfo file(path);
    if (file.isSymLink()) return QStringLiteral("a symbolic link");
    if (!file.isFile()) return QStringLiteral("no such file");
    AVFormatContext* format = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (const int code = avformat_open_input(&format, name.constData(), nullptr, nullptr); code < 0)
      return ffmpegError(code);
    _format.reset(format);
    if (const int code = avformat_find_stream_info(format, nullptr); code < 0) return ffmpegError(code);
    const AVCodec* codec = nullptr;
    _stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (_stream < 0 || !codec) return QStringLiteral("no audio stream");
    _codec.reset(avcodec_alloc_context3(codec));
    if (!_codec) return QStringLiteral("out of memory");
    avcodec_parameters_to_context(_codec.get(), format->streams[_stream]->codecpar);
    if (const int code = avcodec_open2(_codec.get(), codec, nullptr); code < 0) return ffmpegError(code);
    return openResampler();
  }

  double duration() const {
    if (_format->duration > 0) return double(_format->duration) / AV_TIME_BASE;
    const AVStream* stream = _format->streams[_stream];
    return stream->duration > 0 ? double(stream->duration) * av_q2d(stream->time_base) : 0.0;
  }

  // Where the file allows it, decoding begins near the frame instead of running up to it. It begins a little
  // before it: a decoder fresh from a seek has not yet the state that the sound there rests on (MP3's bit
  // reservoir, the overlap of the transforms), and its first output would be silence or a fade-in.
  void seek(qint64 frame) {
    _skipUntil = frame;
    const qint64 from = frame - preRollFrames();
    if (from <= 0) return;
    const AVRational timeBase = _format->streams[_stream]->time_base;
    const int64_t timestamp = av_rescale_q(from, AVRational{1, _sampleRate}, timeBase);
    if (av_seek_frame(_format.get(), _stream, timestamp, AVSEEK_FLAG_BACKWARD) < 0) return;
    avcodec_flush_buffers(_codec.get());
    _positionFromNextFrame = true;
  }

  std::optional<QString> run(const SampleSink& sink) {
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) return QStringLiteral("out of memory");
    _sink = &sink;
    while (!_stopped && av_read_frame(_format.get(), packet.get()) >= 0) {
      const bool ours = packet->stream_index == _stream;
      // A damaged packet costs its own few milliseconds of sound and no more, as in any media player.
      if (ours && avcodec_send_packet(_codec.get(), packet.get()) >= 0) receiveFrames(frame.get());
      av_packet_unref(packet.get());
    }
    if (!_stopped) {
      avcodec_send_packet(_codec.get(), nullptr);
      receiveFrames(frame.get());
      convert(nullptr, 0);
    }
    if (!_stopped && !_decodedAny) return QStringLiteral("no audio could be decoded");
    return std::nullopt;
  }

  int sourceSampleRate() const { return _codec->sample_rate; }
  int sourceChannelCount() const { return _codec->ch_layout.nb_channels; }

  // Seconds from the first to the end of the last packet, found by reading every packet without decoding it: where
  // the header gives no length or only guesses it from the first frame's bit rate.
  double measuredSeconds() {
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!packet) return 0;
    int64_t first = AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;
    while (av_read_frame(_format.get(), packet.get()) >= 0) {
      if (packet->stream_index == _stream && packet->pts != AV_NOPTS_VALUE) {
        if (first == AV_NOPTS_VALUE || packet->pts < first) first = packet->pts;
        if (end == AV_NOPTS_VALUE || packet->pts + packet->duration > end) end = packet->pts + packet->duration;
      }
      av_packet_unref(packet.get());
    }
    if (first == AV_NOPTS_VALUE) return 0;
    return double(end - first) * av_q2d(_format->streams[_stream]->time_base);
  }

  // The header's length is the file's own, or for a codec of a fixed number of bits a sample (PCM) a bit rate's
  // estimate that cannot be wrong.
  bool headerTellsLength() const {
    if (_format->duration <= 0 && _format->streams[_stream]->duration <= 0) return false;
    if (_format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) return true;
    return av_get_bits_per_sample(_format->streams[_stream]->codecpar->codec_id) > 0;
  }

 private:
  std::optional<QString> openResampler() {
    if (_codec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
      av_channel_layout_default(&_codec->ch_layout, _codec->ch_layout.nb_channels);
    AVChannelLayout target;
    av_channel_layout_default(&target, _channelCount);
    SwrContext* resampler = nullptr;
    const int code = swr_alloc_set_opts2(&resampler, &target, AV_SAMPLE_FMT_S16, _sampleRate, &_codec->ch_layout,
                                         _codec->sample_fmt, _codec->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&target);
    if (code < 0) return ffmpegError(code);
    _resampler.reset(resampler);
    if (const int init = swr_init(resampler); init < 0) return ffmpegError(init);
    return std::nullopt;
  }

  qint64 preRollFrames() const {
    constexpr int preRollMilliseconds = 500;
    const AVCodecParameters* parameters = _format->streams[_stream]->codecpar;
    const qint64 codecs = parameters->sample_rate > 0
                              ? av_rescale(parameters->seek_preroll, _sampleRate, parameters->sample_rate)
                              : 0;
    return std::max<qint64>(codecs, qint64(_sampleRate) * preRollMilliseconds / 1000);
  }

  void receiveFrames(AVFrame* frame) {
    while (!_stopped && avcodec_receive_frame(_codec.get(), frame) >= 0) {
      if (_positionFromNextFrame && frame->best_effort_timestamp != AV_NOPTS_VALUE) {
        const AVRational timeBase = _format->streams[_stream]->time_base;
        _position = av_rescale_q(frame->best_effort_timestamp, timeBase, AVRational{1, _sampleRate});
      }
      _positionFromNextFrame = false;
      convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      av_frame_unref(frame);
    }
  }

  // Without input the converter hands out what it still holds. Frames before the one decoding was asked
  // to begin at are dropped.
  void convert(const uint8_t** input, int inputFrames) {
    const int room = swr_get_out_samples(_resampler.get(), inputFrames);
    if (room <= 0) return;
    const qsizetype bytesPerFrame = qsizetype(_channelCount) * PcmAudio::bytesPerSample;
    _converted.resize(room * bytesPerFrame);
    auto* output = reinterpret_cast<uint8_t*>(_converted.data());
    const int converted = swr_convert(_resampler.get(), &output, room, input, inputFrames);
    if (converted <= 0) return;
    _decodedAny = true;
    const qint64 skipped = std::clamp<qint64>(_skipUntil - _position, 0, converted);
    _position += converted;
    if (skipped == converted) return;
    _converted.resize(converted * bytesPerFrame);
    if (skipped > 0) _converted.remove(0, skipped * bytesPerFrame);
    if (!(*_sink)(_converted)) _stopped = true;
  }

  const int _sampleRate;
  const int _channelCount;
  std::unique_ptr<AVFormatContext, FormatCloser> _format;
  std::unique_ptr<AVCodecContext, CodecFreer> _codec;
  std::unique_ptr<SwrContext, ResamplerFreer> _resampler;
  int _stream = -1;
  const SampleSink* _sink = nullptr;
  QByteArray _converted;
  // Frames from the file's start, in the asked rate, of the next converted sample; after a seek the next
  // decoded frame's time tells it.
  qint64 _position = 0;
  bool _positionFromNextFrame = false;
  qint64 _skipUntil = 0;
  bool _decodedAny = false;
  bool _stopped = false;
};

// Lengths measured by reading a whole file, kept so that a file is read whole once. A file is replaced by another of
// its name, never rewritten in place, and a replacement changes its size or its times.
class MeasuredLengths {
 public:
  std::optional<double> find(const QFileInfo& file) const {
    std::lock_guard lock(_mutex);
    const auto found = _entries.constFind(file.absoluteFilePath());
    if (found == _entries.constEnd() || found->stamp != stampOf(file)) return std::nullopt;
    return found->seconds;
  }

  void keep(const QFileInfo& file, double seconds) {
    std::lock_guard lock(_mutex);
    _entries.insert(file.absoluteFilePath(), {stampOf(file), seconds});
  }

 private:
  struct Stamp {
    qint64 size;
    QDateTime modified;
    QDateTime changed;
    bool operator==(const Stamp&) const = default;
  };
  struct Entry {
    Stamp stamp;
    double seconds;
  };

  static Stamp stampOf(const QFileInfo& file) {
    return {file.size(), file.lastModified(), file.fileTime(QFileDevice::FileMetadataChangeTime)};
  }

  mutable std::mutex _mutex;
  QHash<QString, Entry> _entries;
};

MeasuredLengths& measuredLengths() {
  static MeasuredLengths lengths;
  return lengths;
}

}  // namespace

std::optional<AudioFileDecoder::Result> AudioFileDecoder::decode(const QString& path, int sampleRate, int channelCount,
                                                                 QString* error) {
  const auto fail = [error](const QString& reason) {
    if (error) *error = reason;
    return std::nullopt;
  };
  Decoding decoding(sampleRate, channelCount);
  if (auto failure = decoding.open(path)) return fail(*failure);
  QByteArray samples;
  if (auto failure = decoding.run([&samples](const QByteArray& converted) {
        samples.append(converted);
        return true;
      }))
    return fail(*failure);
  return Result{{sampleRate, channelCount, samples}, decoding.sourceSampleRate(), decoding.sourceChannelCount()};
}

std::optional<double> AudioFileDecoder::duration(const QString& path, QString* error) {
  Decoding decoding(AudioOutput::sampleRate, AudioOutput::channelCount);
  if (auto failure = decoding.open(path)) {
    if (error) *error = *failure;
    return std::nullopt;
  }
  if (decoding.headerTellsLength()) return decoding.duration();
  QFileInfo file(path);
  if (const auto known = measuredLengths().find(file)) return known;
  const double measured = decoding.measuredSeconds();
  if (measured <= 0) return decoding.duration();
  // The stamp is the file's as it was read.
  file.refresh();
  measuredLengths().keep(file, measured);
  return measured;
}

void AudioFileDecoder::decode(const QString& path, qint64 fromFrame, AudioStream& stream) {
  Decoding decoding(stream.sampleRate(), stream.channelCount());
  auto failure = decoding.open(path);
  if (!failure) {
    decoding.seek(fromFrame);
    failure = decoding.run([&stream](const QByteArray& converted) {
      return stream.write(converted.constData(), converted.size() / stream.bytesPerFrame());
    });
  }
  stream.finish(failure);
}
