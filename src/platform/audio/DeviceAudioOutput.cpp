/*
 * Plays 16-bit samples by pushing them into a Qt audio sink and works out how much has been heard
 * from the sink's buffer level. beginPlayback() must come before any writing, as it obtains the
 * device that writes go to. When that device is missing or in error, the same calls keep counting
 * frames as if they had been played.
 */
#include "platform/audio/DeviceAudioOutput.h"

#include "platform/app/Log.h"
#include "platform/audio/PcmAudio.h"

#include <QAudioDevice>
#include <QMediaDevices>

#include <algorithm>

namespace {

constexpr qint64 bytesPerFrame = qint64(AudioOutput::channelCount) * PcmAudio::bytesPerSample;

}  // namespace

bool DeviceAudioOutput::isDeviceAvailable() { return !QMediaDevices::defaultAudioOutput().isNull(); }

std::shared_ptr<DeviceAudioOutput> DeviceAudioOutput::create() {
  return std::shared_ptr<DeviceAudioOutput>(new DeviceAudioOutput());
}

DeviceAudioOutput::DeviceAudioOutput() {
  QAudioFormat format;
  format.setSampleRate(sampleRate);
  format.setChannelCount(channelCount);
  format.setSampleFormat(QAudioFormat::Int16);
  // The default device is chosen here, once; a later change of the system's default does not move
  // this sink.
  _sink = std::make_unique<QAudioSink>(QMediaDevices::defaultAudioOutput(), format);
}

void DeviceAudioOutput::beginPlayback() {
  // Stopped first, so that a repeated start begins with an empty buffer and a count of 0.
  _sink->stop();
  _writtenFrames = 0;
  _device = _sink->start();
  if (hasFailed()) Log::print(QStringLiteral("Audio output device error %1").arg(_sink->error()));
}

bool DeviceAudioOutput::hasFailed() const {
  // An underrun means only that samples came late and playback can go on, so it is no failure. The
  // device is also null before beginPlayback() and after endPlayback().
  return !_device || (_sink->error() != QAudio::NoError && _sink->error() != QAudio::UnderrunError);
}

// A device that failed takes everything at once, so that the clip still comes to its end.
qint64 DeviceAudioOutput::writableFrames() const {
  return hasFailed() ? streamCapacityFrames : _sink->bytesFree() / bytesPerFrame;
}

void DeviceAudioOutput::writeFrames(const QByteArray& samples) {
  if (!hasFailed()) _device->write(samples);
  // Counted on failure too, so that heardFrames() still advances. The samples should fit in
  // writableFrames(), because all of them count as written.
  _writtenFrames += samples.size() / bytesPerFrame;
}

void DeviceAudioOutput::suspendPlayback() { _sink->suspend(); }

void DeviceAudioOutput::resumePlayback() { _sink->resume(); }

void DeviceAudioOutput::endPlayback() {
  _sink->stop();
  _device.clear();
}

// What was written minus what still waits in the device's buffer has reached the speaker.
qint64 DeviceAudioOutput::heardFrames() const {
  if (hasFailed()) return _writtenFrames;
  // With 4-byte frames, a buffer of 8000 bytes with 2000 free holds 1500 waiting frames; of 5000
  // written, 3500 have been heard.
  const qint64 waiting = (_sink->bufferSize() - _sink->bytesFree()) / bytesPerFrame;
  return std::clamp<qint64>(_writtenFrames - waiting, 0, _writtenFrames);
}
