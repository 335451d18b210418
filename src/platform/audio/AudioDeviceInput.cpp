/*
 * Reads a microphone through a Qt audio source and hands its samples to the caller's handler as
 * they arrive. The stream pointer tells whether input is running. Failures and a vanished device
 * both lead to end, which reports the reason once, while stop finishes without a report.
 */
#include "platform/audio/AudioDeviceInput.h"

#include "platform/app/Log.h"

namespace {

QString errorText(QAudio::Error error) {
  switch (error) {
    case QAudio::OpenError:
      return QStringLiteral("it cannot be opened");
    case QAudio::IOError:
      return QStringLiteral("it cannot be read");
    case QAudio::FatalError:
      return QStringLiteral("it is no longer usable");
    default:
      return QStringLiteral("error %1").arg(int(error));
  }
}

}  // namespace

std::unique_ptr<AudioDeviceInput> AudioDeviceInput::create(const QAudioDevice& device, QString& error) {
  QAudioFormat format = device.preferredFormat();
  // Only the sample type departs from the preferred format, and the device may refuse that
  // combination, hence the check.
  format.setSampleFormat(QAudioFormat::Int16);
  if (!device.isFormatSupported(format)) {
    error = QStringLiteral("the input device %1 does not deliver 16-bit samples").arg(device.description());
    return nullptr;
  }
  return std::unique_ptr<AudioDeviceInput>(new AudioDeviceInput(device, format));
}

AudioDeviceInput::AudioDeviceInput(const QAudioDevice& device, const QAudioFormat& format)
    : _device(device), _format(format), _source(device, format) {
  QObject::connect(&_source, &QAudioSource::stateChanged, &_source, [this](QAudio::State) {
    // An underrun is only a gap in the flow, so the input goes on.
    if (_source.error() != QAudio::NoError && _source.error() != QAudio::UnderrunError)
      end(errorText(_source.error()));
  });
  // An unplugged device may go without an error: its samples just stop, or the sound server moves the stream
  // to another microphone, which is not the one the author speaks into.
  QObject::connect(&_devices, &QMediaDevices::audioInputsChanged, &_source, [this] {
    if (!QMediaDevices::audioInputs().contains(_device)) end(QStringLiteral("it is gone"));
  });
}

bool AudioDeviceInput::start(SamplesHandler handler, EndedHandler ended, QString& error) {
  // A second start while running succeeds but keeps the first handlers.
  if (_stream) return true;
  // The pointer is still null during this call, so an error signalled from within it is only
  // logged by end; the caller learns of it from the return value.
  _stream = _source.start();
  if (!_stream || _source.error() != QAudio::NoError) {
    error = QStringLiteral("the input device cannot be used: ") + errorText(_source.error());
    _source.stop();
    _stream.clear();
    return false;
  }
  _handler = std::move(handler);
  _ended = std::move(ended);
  QObject::connect(_stream, &QIODevice::readyRead, &_source, [this] { handOverAvailable(); });
  return true;
}

void AudioDeviceInput::stop() {
  if (!_stream) return;
  // Emptied first, so that a failure during the last read or the stop is not reported to a caller
  // who is stopping anyway.
  _ended = {};
  // What is still buffered must be read now, before the source is stopped and the handler dropped.
  handOverAvailable();
  _source.stop();
  _stream.clear();
  _handler = {};
}

void AudioDeviceInput::end(const QString& reason) {
  Log::print(QStringLiteral("Audio input device stopped: ") + reason);
  if (!_stream) return;
  handOverAvailable();
  // Taken out before the call, so a second failure is not reported again and the handler may
  // itself call stop. The stream pointer stays set here, so stop must come before a new start.
  if (const EndedHandler ended = std::exchange(_ended, {})) ended(reason);
}

void AudioDeviceInput::handOverAvailable() {
  const QByteArray samples = _stream->readAll();
  if (!samples.isEmpty()) _handler(samples);
}
