#pragma once

#include "platform/audio/AudioInput.h"

#include <QAudioFormat>
#include <QAudioSource>
#include <QPointer>

// An input device through Qt Multimedia, read in 16-bit samples at the device's preferred rate and channel
// count. Made and run on the main thread.
class AudioDeviceInput : public AudioInput {
 public:
  // None, with the reason, when the device does not deliver 16-bit samples.
  static std::unique_ptr<AudioDeviceInput> create(const QAudioDevice& device, QString& error);

  int sampleRate() const override { return _format.sampleRate(); }
  int channelCount() const override { return _format.channelCount(); }
  bool start(SamplesHandler handler, QString& error) override;
  void stop() override;

 private:
  AudioDeviceInput(const QAudioDevice& device, const QAudioFormat& format);
  void handOverAvailable();

  const QAudioFormat _format;
  QAudioSource _source;
  QPointer<QIODevice> _stream;
  SamplesHandler _handler;
};
