#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <optional>
#include <numbers>

// Sound for the recorder's tests and benchmarks: generated PCM and WAV files, and what an m4a file holds.
namespace AudioFiles {

// Interleaved 16-bit samples of a sine at half of full scale, the same in every channel.
inline QByteArray sineSamples(int sampleRate, int channelCount, double seconds, double frequency = 440.0) {
  const auto frames = qint64(std::llround(seconds * sampleRate));
  QByteArray samples(frames * channelCount * 2, '\0');
  auto* out = reinterpret_cast<qint16*>(samples.data());
  for (qint64 frame = 0; frame < frames; ++frame) {
    const auto value = qint16(std::lround(16384.0 * std::sin(2 * std::numbers::pi * frequency * frame / sampleRate)));
    for (int channel = 0; channel < channelCount; ++channel) *out++ = value;
  }
  return samples;
}

inline void appendLittle16(QByteArray& bytes, quint16 value) {
  char data[2];
  qToLittleEndian(value, data);
  bytes.append(data, 2);
}

inline void appendLittle32(QByteArray& bytes, quint32 value) {
  char data[4];
  qToLittleEndian(value, data);
  bytes.append(data, 4);
}

// The 16 bytes of a "fmt " chunk.
inline QByteArray formatChunk(quint16 format, int sampleRate, int channelCount, quint16 bitsPerSample = 16) {
  QByteArray chunk("fmt ");
  appendLittle32(chunk, 16);
  appendLittle16(chunk, format);
  appendLittle16(chunk, quint16(channelCount));
  appendLittle32(chunk, quint32(sampleRate));
  appendLittle32(chunk, quint32(qint64(sampleRate) * channelCount * bitsPerSample / 8));
  appendLittle16(chunk, quint16(channelCount * bitsPerSample / 8));
  appendLittle16(chunk, bitsPerSample);
  return chunk;
}

inline QByteArray dataChunk(const QByteArray& samples) {
  QByteArray chunk("data");
  appendLittle32(chunk, quint32(samples.size()));
  return chunk + samples;
}

inline QByteArray riff(const QByteArray& chunks) {
  QByteArray file("RIFF");
  appendLittle32(file, quint32(4 + chunks.size()));
  return file + "WAVE" + chunks;
}

inline QByteArray wav(const QByteArray& samples, int sampleRate, int channelCount) {
  return riff(formatChunk(1, sampleRate, channelCount) + dataChunk(samples));
}

// An EBML element of Matroska: its id as written, its size as a number of eight bytes (or unknown, as a recorder
// writes what it cannot go back to), its content.
inline QByteArray ebml(quint32 id, const QByteArray& content, bool sizeUnknown = false) {
  QByteArray element;
  for (int shift = 24; shift >= 0; shift -= 8)
    if ((id >> shift) != 0) element.append(char((id >> shift) & 0xFF));
  char size[8];
  qToBigEndian(sizeUnknown ? quint64(0x01FFFFFFFFFFFFFF) : (quint64(0x01) << 56) | quint64(content.size()), size);
  element.append(size, 8);
  return element + content;
}

inline QByteArray ebmlUnsigned(quint32 id, quint64 value) {
  char bytes[8];
  qToBigEndian(value, bytes);
  return ebml(id, QByteArray(bytes, 8));
}

inline QByteArray ebmlFloat(quint32 id, double value) {
  quint64 bits;
  std::memcpy(&bits, &value, 8);
  char bytes[8];
  qToBigEndian(bits, bytes);
  return ebml(id, QByteArray(bytes, 8));
}

// A mono Opus WebM of packets of 20 ms of silence, as a server's recording of silence or a recorder left alone
// with a quiet room: without a length in its header, as a recorder writes it, or with the length given.
inline QByteArray silentWebm(double seconds, std::optional<double> headerSeconds = std::nullopt) {
  QByteArray opusHead("OpusHead\x01\x01", 10);
  appendLittle16(opusHead, 0);
  appendLittle32(opusHead, 48000);
  appendLittle16(opusHead, 0);
  opusHead.append('\0');
  QByteArray info = ebmlUnsigned(0x2AD7B1, 1000000);
  if (headerSeconds) info += ebmlFloat(0x4489, *headerSeconds * 1000);
  const QByteArray track = ebmlUnsigned(0xD7, 1) + ebmlUnsigned(0x73C5, 1) + ebmlUnsigned(0x83, 2) +
                           ebml(0x86, "A_OPUS") + ebml(0x63A2, opusHead) +
                           ebml(0xE1, ebmlFloat(0xB5, 48000) + ebmlUnsigned(0x9F, 1));
  QByteArray file = ebml(0x1A45DFA3, ebmlUnsigned(0x4286, 1) + ebml(0x4282, "webm") +
                                         ebmlUnsigned(0x4287, 4) + ebmlUnsigned(0x4285, 2));
  // The segment and its clusters run to the end of the file.
  file += ebml(0x18538067, {}, true);
  file += ebml(0x1549A966, info) + ebml(0x1654AE6B, ebml(0xAE, track));
  const auto packets = qint64(std::llround(seconds * 50));
  constexpr qint64 packetsPerCluster = 1500;
  // A CELT frame of silence: its table of contents byte and the two bytes that say "silence".
  const QByteArray silence("\xA3\x87\x81\x00\x00\x80\xF8\xFF\xFE", 9);
  file.reserve(file.size() + packets * silence.size() + packets / packetsPerCluster * 32);
  for (qint64 packet = 0; packet < packets; ++packet) {
    const qint64 inCluster = packet % packetsPerCluster;
    if (inCluster == 0) {
      file += ebml(0x1F43B675, {}, true) + ebmlUnsigned(0xE7, quint64(packet * 20));
    }
    QByteArray block = silence;
    qToBigEndian(quint16(inCluster * 20), block.data() + 3);
    file += block;
  }
  return file;
}

// Answers whether the whole file was written.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline QByteArray fileContent(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a player finds in a file: its first audio stream, its length as the file gives it, and all of it decoded.
// The decoder yields whole AAC frames, the encoder's lead-in included, so it gives more than the length.
struct Probe {
  QString error;
  QString codec;
  int sampleRate = 0;
  int channelCount = 0;
  double seconds = 0;
  qint64 decodedFrames = 0;
  double rms = 0;  // of all decoded samples, full scale 1

  double decodedSeconds() const { return sampleRate > 0 ? double(decodedFrames) / sampleRate : 0; }
};

Probe probe(const QString& path);

// The audio of the file in another container (FFmpeg's muxer of that name, such as "opus" for Ogg or "adts" for bare
// AAC); empty when it cannot be made.
QByteArray remuxed(const QString& path, const char* formatName);

}  // namespace AudioFiles
