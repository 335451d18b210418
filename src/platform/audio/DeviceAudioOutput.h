#pragma once

#include "platform/audio/AudioOutput.h"

#include <QAudioSink>
#include <QBuffer>

#include <memory>

// The system's default output device through Qt Multimedia.
class DeviceAudioOutput : public AudioOutput {
 public:
  static bool isDeviceAvailable();
  static std::shared_ptr<DeviceAudioOutput> create();

 protected:
  DeviceAudioOutput();

  void beginPlayback(const QByteArray& bytes) override;
  void suspendPlayback() override;
  void resumePlayback() override;
  void endPlayback() override;
  qint64 heardFrames() const override;

 private:
  std::unique_ptr<QAudioSink> _sink;
  QBuffer _buffer;
};
