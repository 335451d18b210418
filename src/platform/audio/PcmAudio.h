#pragma once

#include <QByteArray>
#include <QtGlobal>

// Interleaved signed 16-bit samples in the machine's byte order, as the audio output plays them.
struct PcmAudio {
  static constexpr int bytesPerSample = 2;

  int sampleRate = 0;
  int channelCount = 0;
  QByteArray samples;

  int bytesPerFrame() const { return channelCount * bytesPerSample; }
  qint64 frameCount() const { return channelCount > 0 ? samples.size() / bytesPerFrame() : 0; }
  double duration() const { return sampleRate > 0 ? double(frameCount()) / sampleRate : 0.0; }
};
