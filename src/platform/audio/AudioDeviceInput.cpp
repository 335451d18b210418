#include "platform/audio/AudioDeviceInput.h"

std::unique_ptr<AudioDeviceInput> AudioDeviceInput::create(const QAudioDevice& device, QString& error) {
  QAudioFormat format = device.preferredFormat();
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) {
    error = QStringLiteral("the input device %1 does not deliver 16-bit samples").arg(device.description());
    return nullptr;
  }
  return std::unique_ptr<AudioDeviceInput>(new AudioDeviceInput(device, format));
}

AudioDeviceInput::AudioDeviceInput(const QAudioDevice& device, const QAudioFormat& format)
    : _format(format), _source(device, format) {}

bool AudioDeviceInput::start(SamplesHandler handler, QString& error) {
  if (_stream) return true;
  _stream = _source.start();
  if (!_stream || _source.error() != QAudio::NoError) {
    error = QStringLiteral("the input device cannot be opened (error %1)").arg(int(_source.error()));
    _source.stop();
    _stream.clear();
    return false;
  }
  _handler = std::move(handler);
  QObject::connect(_stream, &QIODevice::readyRead, &_source, [this] { handOverAvailable(); });
  return true;
}

void AudioDeviceInput::stop() {
  if (!_stream) return;
  handOverAvailable();
  _source.stop();
  _stream.clear();
  _handler = {};
}

void AudioDeviceInput::handOverAvailable() {
  const QByteArray samples = _stream->readAll();
  if (!samples.isEmpty()) _handler(samples);
}
