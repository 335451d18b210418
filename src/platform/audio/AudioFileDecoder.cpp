#include "platform/audio/AudioFileDecoder.h"

#include "platform/audio/AudioOutput.h"
#include "platform/audio/AudioStream.h"
#include "platform/audio/FfmpegError.h"
#include "platform/audio/MeasuredLengths.h"
#include "platform/audio/RecordingContainer.h"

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

namespace {

struct ResamplerFreer {
  void operator()(SwrContext* context) const { swr_free(&context); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};

// The bits that a second of sound takes at least in a stream of the codec: a packet holds a byte at least and at most
// so much sound (Opus 120 ms, AAC 2048 samples with its band replication, Vorbis half of its longest block), MP3 has no
// rate below 8 kbit/s, and PCM takes exactly its bits. 0 where no floor is known.
double lowestBitRate(const AVCodecParameters& codec) {
  if (const int bitsPerSample = av_get_bits_per_sample(codec.codec_id); bitsPerSample > 0)
    return double(bitsPerSample) * codec.sample_rate * codec.ch_layout.nb_channels;
  switch (codec.codec_id) {
    case AV_CODEC_ID_MP3:
      return 8000;
    case AV_CODEC_ID_AAC:
      return 8.0 * codec.sample_rate / 2048;
    case AV_CODEC_ID_OPUS:
      return 8 / 0.12;
    case AV_CODEC_ID_VORBIS:
      return 8.0 * codec.sample_rate / 4096;
    default:
      return 0;
  }
}

// Takes converted samples; false stops the decoding.
using SampleSink = std::function<bool(const QByteArray& samples)>;

// Holds the open file, its decoder and the converter to the asked format while one file is decoded.
class Decoding {
 public:
  Decoding(int sampleRate, int channelCount) : _sampleRate(sampleRate), _channelCount(channelCount) {}

  std::optional<QString> open(const QString& path) {
    QString error;
    _container = RecordingContainer::open(path, RecordingContainer::Damage::passedOver, &error);
    if (!_container) return error;
    _format = _container->format();
    _stream = _container->streamIndex();
    _codec = _container->codec();
    return openResampler();
  }

  const RecordingContainer& container() const { return *_container; }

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
    if (av_seek_frame(_format, _stream, timestamp, AVSEEK_FLAG_BACKWARD) < 0) return;
    avcodec_flush_buffers(_codec);
    _positionFromNextFrame = true;
  }

  std::optional<QString> run(const SampleSink& sink) {
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) return QStringLiteral("out of memory");
    _sink = &sink;
    while (!_stopped && av_read_frame(_format, packet.get()) >= 0) {
      const bool ours = packet->stream_index == _stream;
      // A damaged packet costs its own few milliseconds of sound and no more, as in any media player.
      if (ours && avcodec_send_packet(_codec, packet.get()) >= 0) receiveFrames(frame.get());
      av_packet_unref(packet.get());
    }
    if (!_stopped) {
      avcodec_send_packet(_codec, nullptr);
      receiveFrames(frame.get());
      convert(nullptr, 0);
    }
    // Sought to or past its end, a file has nothing more to give, as one played to its end.
    if (!_stopped && !_decodedAny && _skipUntil == 0) return QStringLiteral("no audio could be decoded");
    return std::nullopt;
  }

  int sourceSampleRate() const { return _codec->sample_rate; }
  int sourceChannelCount() const { return _codec->ch_layout.nb_channels; }

  // Seconds from the first to the end of the last packet, found by reading every packet without decoding it; absent
  // when the reading was stopped.
  std::optional<double> measuredSeconds(const std::function<bool()>& stopped) {
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    if (!packet) return 0.0;
    int64_t first = AV_NOPTS_VALUE;
    int64_t end = AV_NOPTS_VALUE;
    for (qint64 read = 0; av_read_frame(_format, packet.get()) >= 0; ++read) {
      if (packet->stream_index == _stream && packet->pts != AV_NOPTS_VALUE) {
        if (first == AV_NOPTS_VALUE || packet->pts < first) first = packet->pts;
        if (end == AV_NOPTS_VALUE || packet->pts + packet->duration > end) end = packet->pts + packet->duration;
      }
      av_packet_unref(packet.get());
      constexpr qint64 packetsBetweenLooks = 4096;
      if (stopped && read % packetsBetweenLooks == 0 && stopped()) return std::nullopt;
    }
    if (first == AV_NOPTS_VALUE) return 0.0;
    return double(end - first) * av_q2d(_format->streams[_stream]->time_base);
  }

  // The header's length where it is the file's own and the file can hold it: not a bit rate's estimate (but for a
  // codec of a fixed number of bits a sample, PCM, whose estimate cannot be wrong), and no longer than the file's
  // bytes last at the lowest bit rate of its codec. A header may claim a hundred years for a minute of sound.
  std::optional<double> headerLength() const {
    const double seconds = duration();
    if (seconds <= 0) return std::nullopt;
    const AVCodecParameters* codec = _format->streams[_stream]->codecpar;
    const bool estimated = _format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    if (estimated && av_get_bits_per_sample(codec->codec_id) <= 0) return std::nullopt;
    if (seconds * lowestBitRate(*codec) / 8 > double(_container->size())) return std::nullopt;
    return seconds;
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
    while (!_stopped && avcodec_receive_frame(_codec, frame) >= 0) {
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
  std::unique_ptr<RecordingContainer> _container;
  AVFormatContext* _format = nullptr;
  AVCodecContext* _codec = nullptr;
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

AudioFileDecoder::KnownLength knownLength(const Decoding& decoding, const QString& path) {
  if (const auto header = decoding.headerLength()) return {*header, false};
  if (const auto measured = MeasuredLengths::shared()->find(path)) return {*measured, false};
  return {0, true};
}

std::optional<AudioFileDecoder::Measured> measureFrom(Decoding& decoding, QString* error,
                                                      const std::function<bool()>& stopped) {
  const auto seconds = decoding.measuredSeconds(stopped);
  if (!seconds) {
    if (error) *error = QStringLiteral("stopped");
    return std::nullopt;
  }
  // Packets without times leave the header's word, whatever it is worth.
  return AudioFileDecoder::Measured{*seconds > 0 ? *seconds : decoding.duration(), *decoding.container().fileStatus()};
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

std::optional<AudioFileDecoder::KnownLength> AudioFileDecoder::knownDuration(const QString& path, QString* error) {
  Decoding decoding(AudioOutput::sampleRate, AudioOutput::channelCount);
  if (auto failure = decoding.open(path)) {
    if (error) *error = *failure;
    return std::nullopt;
  }
  return knownLength(decoding, path);
}

// One opening serves the header and the packets, so that the length measured is that of the file whose header it was.
std::optional<double> AudioFileDecoder::duration(const QString& path, QString* error) {
  Decoding decoding(AudioOutput::sampleRate, AudioOutput::channelCount);
  if (auto failure = decoding.open(path)) {
    if (error) *error = *failure;
    return std::nullopt;
  }
  if (const auto known = knownLength(decoding, path); !known.toMeasure) return known.seconds;
  const auto measured = measureFrom(decoding, error, {});
  if (!measured) return std::nullopt;
  MeasuredLengths::shared()->keep(path, measured->file, measured->seconds);
  return measured->seconds;
}

std::optional<AudioFileDecoder::Measured> AudioFileDecoder::measure(const QString& path, QString* error,
                                                                    const std::function<bool()>& stopped) {
  Decoding decoding(AudioOutput::sampleRate, AudioOutput::channelCount);
  if (auto failure = decoding.open(path)) {
    if (error) *error = *failure;
    return std::nullopt;
  }
  return measureFrom(decoding, error, stopped);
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
