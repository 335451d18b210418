#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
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

}  // namespace AudioFiles
