#include "platform/audio/DeviceAudioOutput.h"

#include "platform/app/Log.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <algorithm>

bool DeviceAudioOutput::isDeviceAvailable() { return !QMediaDevices::defaultAudioOutput().isNull(); }

std::shared_ptr<DeviceAudioOutput> DeviceAudioOutput::create() {
  return std::shared_ptr<DeviceAudioOutput>(new DeviceAudioOutput());
}

DeviceAudioOutput::DeviceAudioOutput() {
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(channelCount);
  format.setSampleFormat(QAudioFormat::Int16);
  _sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
}

void DeviceAudioOutput::beginPlayback(const QByteArray& bytes) {
  _sink->stop();
  _buffer.close();
  _buffer.setData(bytes);
  _buffer.open(QIODevice::ReadOnly);
  _sink->start(&_buffer);
  if (_sink->error() != QAudio::NoError) Log::print(QStringLiteral("Audio output device error %1").arg(_sink->error()));
}

void DeviceAudioOutput::suspendPlayback() { _sink->suspend(); }

void DeviceAudioOutput::resumePlayback() { _sink->resume(); }

void DeviceAudioOutput::endPlayback() {
  _sink->stop();
  _buffer.close();
}

qint64 DeviceAudioOutput::heardFrames() const {
  const qint64 bytesPerFrame = qint64(channelCount) * PcmAudio::bytesPerSample;
  const qint64 total = _buffer.size() / bytesPerFrame;
  // The device has run dry: everything handed to it has been heard (also when it failed).
  if (_sink->state() == QAudio::IdleState || _sink->state() == QAudio::StoppedState) {
    if (_buffer.atEnd() || _sink->error() != QAudio::NoError) return total;
  }
  // What the device took minus what still waits in its buffer is what reached the speaker.
  const qint64 waiting = (_sink->bufferSize() - _sink->bytesFree()) / bytesPerFrame;
  const qint64 taken = _buffer.pos() / bytesPerFrame;
  return std::clamp<qint64>(taken - waiting, 0, total);
}
