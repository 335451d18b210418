/*
 * Declares an audio output that feeds a Qt sink, which it owns, through the device the sink hands
 * out at each start.
 */
#pragma once

#include "platform/audio/AudioOutput.h"

#include <QAudioSink>
#include <QPointer>

#include <memory>

// The system's default output device through Qt Multimedia, fed as it plays.
class DeviceAudioOutput : public AudioOutput {
 public:
  static bool isDeviceAvailable();
  static std::shared_ptr<DeviceAudioOutput> create();

 protected:
  DeviceAudioOutput();

  void beginPlayback() override;
  qint64 writableFrames() const override;
  void writeFrames(const QByteArray& samples) override;
  void suspendPlayback() override;
  void resumePlayback() override;
  void endPlayback() override;
  qint64 heardFrames() const override;

 private:
  bool hasFailed() const;

  std::unique_ptr<QAudioSink> _sink;
  // Belongs to the sink; the QPointer turns null if the sink deletes it, which hasFailed() then
  // reports.
  QPointer<QIODevice> _device;
  qint64 _writtenFrames = 0;
};
