#include "playback/AudioDataManager.h"

#include "core/FileSystemManager.h"
#include "platform/app/SharedInstance.h"

std::shared_ptr<AudioDataManager> AudioDataManager::shared() {
  return SharedInstance<AudioDataManager>::get([] { return std::make_shared<AudioDataManager>(); });
}

std::optional<QString> AudioDataManager::recordingFileUrl(const QString& name) {
  return FileSystemManager::shared()->filePath(FileSystemManager::FileType::data, name, QStringLiteral("m4a"));
}

bool AudioDataManager::play(const QString& /*name*/, bool /*isUtterance*/, const QString& /*languageId*/,
                            bool /*headsetOnly*/) {
  return false;
}
