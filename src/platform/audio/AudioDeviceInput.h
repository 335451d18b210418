#pragma once

#include "platform/audio/AudioInput.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QPointer>

// An input device through Qt Multimedia, read in 16-bit samples at the device's preferred rate and channel
// count. Made and run on the main thread. It ends when the device fails or leaves the system's inputs.
class AudioDeviceInput : public AudioInput {
 public:
  // None, with the reason, when the device does not deliver 16-bit samples.
  static std::unique_ptr<AudioDeviceInput> create(const QAudioDevice& device, QString& error);

  int sampleRate() const override { return _format.sampleRate(); }
  int channelCount() const override { return _format.channelCount(); }
  bool start(SamplesHandler handler, EndedHandler ended, QString& error) override;
  void stop() override;

 private:
  AudioDeviceInput(const QAudioDevice& device, const QAudioFormat& format);
  void handOverAvailable();
  void end(const QString& reason);

  const QAudioDevice _device;
  const QAudioFormat _format;
  QAudioSource _source;
  QMediaDevices _devices;
  QPointer<QIODevice> _stream;
  SamplesHandler _handler;
  EndedHandler _ended;
};
