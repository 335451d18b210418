#include "platform/audio/AudioInput.h"

#include "platform/app/DefaultsStore.h"
#include "platform/audio/AudioDeviceInput.h"
#include "platform/audio/AudioFileInput.h"

std::unique_ptr<AudioInput> AudioInput::create(const QAudioDevice& device, QString& error) {
  const QString inputFile = configuredInputFile();
  if (!inputFile.isEmpty()) return AudioFileInput::open(inputFile, error);
  if (!device.isNull()) return AudioDeviceInput::create(device, error);
  error = QStringLiteral("no input device and no input file (GUIDE_AUDIO_INPUT_FILE)");
  return nullptr;
}

// The environment wins over the user defaults, so that tests and the run command can name a file.
QString AudioInput::configuredInputFile() {
  const QString fromEnvironment = qEnvironmentVariable("GUIDE_AUDIO_INPUT_FILE");
  if (!fromEnvironment.isEmpty()) return fromEnvironment;
  return DefaultsStore::shared()->stringValue(QStringLiteral("audio/inputFile")).value_or(QString());
}
