#include "platform/audio/AudioFileDecoder.h"

#include <QFile>
#include <QFileInfo>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <memory>

namespace {

QString ffmpegError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromUtf8(text);
}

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

// Holds the open file, its decoder and the converter to the asked format while one file is decoded.
class Decoding {
 public:
  Decoding(int sampleRate, int channelCount) : _sampleRate(sampleRate), _channelCount(channelCount) {}

  std::optional<QString> open(const QString& path) {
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

  std::optional<QString> run() {
    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    if (!packet || !frame) return QStringLiteral("out of memory");
    while (av_read_frame(_format.get(), packet.get()) >= 0) {
      const bool ours = packet->stream_index == _stream;
      // A damaged packet costs its own few milliseconds of sound and no more, as in any media player.
      if (ours && avcodec_send_packet(_codec.get(), packet.get()) >= 0) receiveFrames(frame.get());
      av_packet_unref(packet.get());
    }
    avcodec_send_packet(_codec.get(), nullptr);
    receiveFrames(frame.get());
    convert(nullptr, 0);
    if (_samples.isEmpty()) return QStringLiteral("no audio could be decoded");
    return std::nullopt;
  }

  AudioFileDecoder::Result result() const {
    return {{_sampleRate, _channelCount, _samples}, _codec->sample_rate, _codec->ch_layout.nb_channels};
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

  void receiveFrames(AVFrame* frame) {
    while (avcodec_receive_frame(_codec.get(), frame) >= 0) {
      convert(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      av_frame_unref(frame);
    }
  }

  // Without input the converter hands out what it still holds.
  void convert(const uint8_t** input, int inputFrames) {
    const int room = swr_get_out_samples(_resampler.get(), inputFrames);
    if (room <= 0) return;
    const qsizetype bytesPerFrame = qsizetype(_channelCount) * PcmAudio::bytesPerSample;
    const qsizetype start = _samples.size();
    _samples.resize(start + room * bytesPerFrame);
    auto* output = reinterpret_cast<uint8_t*>(_samples.data() + start);
    const int converted = swr_convert(_resampler.get(), &output, room, input, inputFrames);
    _samples.resize(start + std::max(converted, 0) * bytesPerFrame);
  }

  const int _sampleRate;
  const int _channelCount;
  std::unique_ptr<AVFormatContext, FormatCloser> _format;
  std::unique_ptr<AVCodecContext, CodecFreer> _codec;
  std::unique_ptr<SwrContext, ResamplerFreer> _resampler;
  int _stream = -1;
  QByteArray _samples;
};

}  // namespace

std::optional<AudioFileDecoder::Result> AudioFileDecoder::decode(const QString& path, int sampleRate, int channelCount,
                                                                 QString* error) {
  const auto fail = [error](const QString& reason) {
    if (error) *error = reason;
    return std::nullopt;
  };
  // FFmpeg would also open devices, pipes and URLs; only plain files are played.
  if (!QFileInfo(path).isFile()) return fail(QStringLiteral("no such file"));
  Decoding decoding(sampleRate, channelCount);
  if (auto failure = decoding.open(path)) return fail(*failure);
  if (auto failure = decoding.run()) return fail(*failure);
  return decoding.result();
}
