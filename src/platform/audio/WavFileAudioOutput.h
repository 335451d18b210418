#pragma once

#include "platform/audio/SilentAudioOutput.h"

#include <QFile>
#include <QString>

#include <memory>

// A silent output that also writes everything heard, in order, into one WAV file, so that what the guide
// said can be listened to on a machine without sound hardware. The file is begun anew when the output is
// made; its header is kept valid after every write, so the file can be read at any time.
class WavFileAudioOutput : public SilentAudioOutput {
 public:
  static std::shared_ptr<WavFileAudioOutput> create(const QString& path, Clock clock = {});

 protected:
  WavFileAudioOutput(const QString& path, Clock clock);

  void didHear(const QByteArray& samples) override;

 private:
  bool writeHeader();

  QFile _file;
  qint64 _dataBytes = 0;
  bool _failed = false;
};
