#pragma once

#include "core/FileStore.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "platform/audio/AudioFileEncoder.h"
#include "platform/audio/AudioFiles.h"
#include "platform/audio/AudioRecorder.h"
#include "playback/AudioDataManager.h"
#include "settings/SettingsManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QUuid>

#include <memory>
#include <optional>

// Own objects as a curator authors them, with files of the sizes the device makes: pictures of a phone camera
// stored as the picture editor stores them, and spoken recordings at the recorder's settings.
namespace AuthoringObjects {

inline const QString curatorId = QStringLiteral("CURATOR-1");

// The curator may do anything with objects outside groups.
inline void signInCurator() {
  const auto settings = SettingsManager::shared();
  settings->setLanguages({{"en", "en-GB"}, {"de", "de-DE"}});
  settings->setCurrentLanguageId(QStringLiteral("en"));
  const auto user = settings->userData();
  user->setUserId(curatorId);
  user->setGroupRights({{"", UserData::RightData::initFromIdList("read;create;remove;edit;extend")}});
}

inline QString newFileId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Soft gradients with grain, which JPEG compresses about as it does a photo.
inline QImage cameraPicture(QSize size, int seed) {
  QImage image(size, QImage::Format_RGB32);
  QRandomGenerator random(static_cast<quint32>(seed));
  for (int y = 0; y < size.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const int grain = int(random.bounded(48));
      line[x] = qRgb((x * 255 / size.width() + grain + seed * 40) % 256, (y * 255 / size.height() + grain) % 256,
                     ((x + y) / 8 + grain) % 256);
    }
  }
  return image;
}

inline void writeOrFail(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  if (!FileStore::writeAtomically(path, bytes)) qFatal("Cannot write %s", qPrintable(path));
}

// A picture file as the picture editor stores it; answers its file id.
inline QString writePicture(int seed) {
  const QString fileId = newFileId();
  writeOrFail(*MediaEntryData::avatarImageFileURL(fileId), FileStore::jpegData(cameraPicture({2048, 1536}, seed)));
  return fileId;
}

// A spoken recording of that length at the recorder's settings; answers its file id.
inline QString writeRecording(int seconds) {
  const QString fileId = newFileId();
  const QString path = *MediaEntryData::recordingFileURL(fileId);
  QDir().mkpath(QFileInfo(path).path());
  const auto settings = AudioDataManager::recordingSettings();
  const int sampleRate = settings.value(AudioRecorder::sampleRateKey);
  const int channels = settings.value(AudioRecorder::numberOfChannelsKey);
  QString error;
  auto encoder = AudioFileEncoder::create(
      path, sampleRate, channels,
      AudioRecorder::bitRate(settings.value(AudioRecorder::encoderAudioQualityKey), sampleRate, channels), error);
  const QByteArray second = AudioFiles::sineSamples(sampleRate, channels, 1.0, 180.0 + seconds);
  for (int written = 0; encoder && written < seconds; ++written) {
    if (!encoder->write(second, error)) encoder.reset();
  }
  if (!encoder || !encoder->finish(error)) qFatal("Cannot encode a recording: %s", qPrintable(error));
  return fileId;
}

inline QString writeText(const QString& text) {
  const QString fileId = newFileId();
  writeOrFail(*MediaEntryData::textFileURL(fileId), text.toUtf8());
  return fileId;
}

// A new own object of the curator in the local world, described in English.
inline std::shared_ptr<ObjectLocalData> newObject(const QString& description) {
  auto object = ObjectLocalData::create(ObjectData::ObjectClass::painting);
  object->setTagValue(TaggableData::creatorIdKey, curatorId);
  object->setTagValue(TaggableData::descriptionKey, description);
  WorldLocalData::shared()->addObject(object);
  return object;
}

inline std::shared_ptr<MediaEntryLocalData> addEntry(ObjectLocalData& object, MediaEntryData::MediaType kind,
                                                     std::optional<QString> fileId, std::optional<QString> textFileId,
                                                     const QString& description,
                                                     const std::optional<QString>& parentId = std::nullopt) {
  auto entry = MediaEntryLocalData::initNew(kind, std::move(fileId), std::move(textFileId));
  entry->setTagValue(TaggableData::descriptionKey, description);
  const auto container = std::dynamic_pointer_cast<MediaContainerLocalData>(object.mediaContainer());
  if (!container || !container->addNewMediaEntry(entry, parentId)) qFatal("The entry was not added");
  return entry;
}

}  // namespace AuthoringObjects
