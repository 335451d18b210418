/*
 * Writes heard samples behind a WAV header and then rewrites that header, so that its sizes follow
 * the data. One count of data bytes gives both the next write position and those sizes. The first
 * failure to open or write sets a flag that drops later sound, while the inherited clock runs on.
 */
#include "platform/audio/WavFileAudioOutput.h"

#include "platform/app/Log.h"
#include "platform/audio/PcmAudio.h"

#include <QtEndian>

namespace {

constexpr qint64 headerBytes = 44;

void append32(QByteArray& bytes, quint32 value) {
  char buffer[4];
  qToLittleEndian(value, buffer);
  bytes.append(buffer, 4);
}

void append16(QByteArray& bytes, quint16 value) {
  char buffer[2];
  qToLittleEndian(value, buffer);
  bytes.append(buffer, 2);
}

}  // namespace

std::shared_ptr<WavFileAudioOutput> WavFileAudioOutput::create(const QString& path, Clock clock) {
  return std::shared_ptr<WavFileAudioOutput>(new WavFileAudioOutput(path, std::move(clock)));
}

WavFileAudioOutput::WavFileAudioOutput(const QString& path, Clock clock)
    : SilentAudioOutput(std::move(clock)), _file(path) {
  if (!_file.open(QIODevice::ReadWrite | QIODevice::Truncate) || !writeHeader()) {
    Log::print(QStringLiteral("Audio output file cannot be written: ") + Log::outside(path) + QStringLiteral(": ") +
               _file.errorString());
    _failed = true;
  }
}

void WavFileAudioOutput::didHear(const QByteArray& samples) {
  if (_failed) return;
  // The seek is needed because writing the header left the file position at byte 44, in front of
  // earlier samples.
  if (!_file.seek(headerBytes + _dataBytes) || _file.write(samples) != samples.size()) {
    Log::print(QStringLiteral("Audio output file write failed: ") + _file.errorString());
    _failed = true;
    return;
  }
  // Counted only once the whole block is written, so that the header does not claim a block that
  // was cut short.
  _dataBytes += samples.size();
  if (!writeHeader()) _failed = true;
}

bool WavFileAudioOutput::writeHeader() {
  constexpr quint16 bitsPerSample = PcmAudio::bytesPerSample * 8;
  constexpr quint16 blockAlign = channelCount * PcmAudio::bytesPerSample;
  QByteArray header("RIFF");
  // The RIFF size leaves out the 8 bytes up to its own end: 1000 bytes of data give 44 - 8 + 1000
  // = 1036.
  append32(header, quint32(headerBytes - 8 + _dataBytes));
  header.append("WAVEfmt ");
  append32(header, 16);
  append16(header, 1);  // integer PCM
  append16(header, channelCount);
  append32(header, sampleRate);
  append32(header, sampleRate * blockAlign);
  append16(header, blockAlign);
  append16(header, bitsPerSample);
  header.append("data");
  append32(header, quint32(_dataBytes));
  return _file.seek(0) && _file.write(header) == header.size() && _file.flush();
}
