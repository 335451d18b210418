/*
 * Reads audio files back through libav for the tests: one function decodes a file to report its
 * format, length and loudness, the other moves its audio stream unchanged into another container
 * in memory. Both open the file through the same owner of libav objects, which frees them on every
 * return. A failed probe carries an error text, and a failed remux gives empty bytes.
 */
#include "platform/audio/AudioFiles.h"

#include <QFile>

#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace AudioFiles {

namespace {

// Owns the libav objects of one file. The free functions accept pointers that are still null, so
// an early return needs no cleanup of its own, and a user that opens no codec can leave it unset.
struct Decoding {
  ~Decoding() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
  }

  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
};

// Adds what the decoder has ready; the frames are planar or packed floats, as the AAC decoder gives them.
void collect(Decoding& decoding, Probe& probe, double& sumOfSquares) {
  // A negative result means that the decoder wants more input or has reached its end; either way
  // nothing is ready now.
  while (avcodec_receive_frame(decoding.codec, decoding.frame) >= 0) {
    const int channels = decoding.frame->ch_layout.nb_channels;
    const bool planar = av_sample_fmt_is_planar(AVSampleFormat(decoding.frame->format));
    for (int channel = 0; channel < channels; ++channel) {
      // Planar frames keep one array per channel, packed ones a single interleaved array: in
      // packed stereo, sample 3 of channel 1 is at 3 * 2 + 1 = 7.
      const auto* samples = reinterpret_cast<const float*>(decoding.frame->extended_data[planar ? channel : 0]);
      for (int i = 0; i < decoding.frame->nb_samples; ++i) {
        const float value = samples[planar ? i : i * channels + channel];
        sumOfSquares += double(value) * value;
      }
    }
    probe.decodedFrames += decoding.frame->nb_samples;
    av_frame_unref(decoding.frame);
  }
}

}  // namespace

Probe probe(const QString& path) {
  Probe probe;
  Decoding decoding;
  // With the explicit protocol, a colon in the path is not mistaken for the end of a protocol
  // name.
  const QByteArray url = "file:" + QFile::encodeName(path);
  if (avformat_open_input(&decoding.format, url.constData(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(decoding.format, nullptr) < 0) {
    probe.error = QStringLiteral("not readable");
    return probe;
  }
  const AVCodec* decoder = nullptr;
  const int stream = av_find_best_stream(decoding.format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream < 0) {
    probe.error = QStringLiteral("no audio stream");
    return probe;
  }
  const AVCodecParameters* parameters = decoding.format->streams[stream]->codecpar;
  probe.codec = QString::fromUtf8(avcodec_get_name(parameters->codec_id));
  probe.sampleRate = parameters->sample_rate;
  probe.channelCount = parameters->ch_layout.nb_channels;
  const AVStream* audio = decoding.format->streams[stream];
  // The length the container states, in ticks of its time base: 9324 ticks of 1/12000 s are 0.777
  // s. The decoded frames are counted separately.
  probe.seconds = double(audio->duration) * av_q2d(audio->time_base);
  decoding.codec = avcodec_alloc_context3(decoder);
  avcodec_parameters_to_context(decoding.codec, parameters);
  if (avcodec_open2(decoding.codec, decoder, nullptr) < 0) {
    probe.error = QStringLiteral("no decoder");
    return probe;
  }
  double sumOfSquares = 0;
  while (av_read_frame(decoding.format, decoding.packet) >= 0) {
    if (decoding.packet->stream_index == stream) avcodec_send_packet(decoding.codec, decoding.packet);
    av_packet_unref(decoding.packet);
    // Emptying the decoder after each packet keeps it ready to accept the next one.
    collect(decoding, probe, sumOfSquares);
  }
  // A null packet tells the decoder that the input has ended, so it hands out the frames it still
  // holds.
  avcodec_send_packet(decoding.codec, nullptr);
  collect(decoding, probe, sumOfSquares);
  const qint64 samples = probe.decodedFrames * probe.channelCount;
  // The mean runs over the samples of all channels; without any, the result is 0 instead of a
  // division by zero.
  probe.rms = samples > 0 ? std::sqrt(sumOfSquares / double(samples)) : 0;
  return probe;
}

// Copies the packets without decoding them, so the sound stays bit for bit the same and only the
// container changes.
QByteArray remuxed(const QString& path, const char* formatName) {
  Decoding input;
  const QByteArray url = "file:" + QFile::encodeName(path);
  if (avformat_open_input(&input.format, url.constData(), nullptr, nullptr) < 0 ||
      avformat_find_stream_info(input.format, nullptr) < 0)
    return {};
  const int stream = av_find_best_stream(input.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  AVFormatContext* output = nullptr;
  if (stream < 0 || avformat_alloc_output_context2(&output, nullptr, formatName, nullptr) < 0) return {};
  const std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> owned(output, avformat_free_context);
  AVStream* copy = avformat_new_stream(output, nullptr);
  if (!copy || avcodec_parameters_copy(copy->codecpar, input.format->streams[stream]->codecpar) < 0 ||
      avio_open_dyn_buf(&output->pb) < 0)
    return {};
  // The tag belongs to the source container; zero lets the new one choose its own.
  copy->codecpar->codec_tag = 0;
  bool written = avformat_write_header(output, nullptr) >= 0;
  while (written && av_read_frame(input.format, input.packet) >= 0) {
    if (input.packet->stream_index == stream) {
      // Writing the header may change the time base of the new stream, so it is read here, after
      // the header, and not earlier.
      av_packet_rescale_ts(input.packet, input.format->streams[stream]->time_base, copy->time_base);
      // The output has a single stream, whatever number the audio had in the input.
      input.packet->stream_index = 0;
      written = av_interleaved_write_frame(output, input.packet) >= 0;
    }
    av_packet_unref(input.packet);
  }
  written = written && av_write_trailer(output) >= 0;
  uint8_t* buffer = nullptr;
  // Closed even when writing failed, because this also frees the writer, which freeing the format
  // context does not do.
  const int size = avio_close_dyn_buf(output->pb, &buffer);
  output->pb = nullptr;
  // The bytes are copied, since the buffer is freed right after.
  const QByteArray bytes = written ? QByteArray(reinterpret_cast<const char*>(buffer), size) : QByteArray();
  av_free(buffer);
  return bytes;
}

}  // namespace AudioFiles
