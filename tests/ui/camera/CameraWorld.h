#pragma once

#include "model/MediaEntryData.h"
#include "model/UserGroupData.h"
#include "model/UserGroupServerData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

// Builds published objects in the server world for the camera screen's decisions. A speak entry gets a
// text file of its own, so that its content counts as available, and is in English unless it says
// otherwise; the visitor plays English, German and language-independent content of public objects, whose
// group shows its content without asking.
namespace CameraWorld {

using Tags = std::map<QString, QString>;

struct Entry {
  QString mediaId;
  Tags tags;
  // A speak without its text file is not available yet.
  bool withTextFile = true;
  // A picture entry gets a small file in this colour when it is valid.
  QColor picture = {};
};

struct Activator {
  QString activatorId;
  Tags tags;
};

inline void prepare() {
  const auto group = UserGroupServerData::initWithGroupId(UserGroupData::noGroupId);
  group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
  group->setTagValue(UserGroupData::subscribeQuietKey, QStringLiteral("true"));
  WorldServerData::shared()->groups()->insert(group);
  SettingsManager::shared()->playingFilter()->setLanguageIds({"en", "de", "independent"});
}

inline QJsonObject tagsJson(const Tags& tags) {
  QJsonObject json;
  for (const auto& [key, value] : tags) json.insert(key, value);
  return json;
}

inline void writeTextFile(const QString& textFileId) {
  const auto path = MediaEntryData::textFileURL(textFileId);
  ASSERT_TRUE(path);
  QDir().mkpath(QFileInfo(*path).path());
  QFile file(*path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("Spoken text");
}

inline void writePicture(const QString& fileId, const QColor& color) {
  const auto path = MediaEntryData::avatarImageFileURL(fileId);
  ASSERT_TRUE(path);
  QDir().mkpath(QFileInfo(*path).path());
  QImage image(8, 8, QImage::Format_RGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(*path, "PNG"));
}

inline std::shared_ptr<ObjectServerData> addObject(const QString& objectId, const Tags& tags,
                                                   const std::vector<Entry>& entries = {},
                                                   const std::vector<Activator>& activators = {}) {
  QJsonObject mediaEntries;
  for (const auto& entry : entries) {
    auto entryTags = entry.tags;
    const auto type = entryTags.find(MediaEntryData::mediaTypeKey);
    const bool isSpeak = type == entryTags.end() || type->second == "speak";
    if (isSpeak) entryTags.try_emplace(TaggableData::languageKey, "en");
    QJsonObject json{{"mediaId", entry.mediaId}, {"serverRevision", 1}, {"creationTime", 1000},
                     {"rank", QJsonValue::Null}, {"tags", tagsJson(entryTags)}};
    if (entry.withTextFile && isSpeak) {
      json.insert("textFileId", "T-" + objectId + "-" + entry.mediaId);
      writeTextFile("T-" + objectId + "-" + entry.mediaId);
    }
    if (entry.picture.isValid()) {
      json.insert("fileId", "P-" + objectId + "-" + entry.mediaId);
      writePicture("P-" + objectId + "-" + entry.mediaId, entry.picture);
    }
    mediaEntries.insert(entry.mediaId, json);
  }
  QJsonObject activatorsJson;
  for (const auto& activator : activators) {
    activatorsJson.insert(activator.activatorId,
                          QJsonObject{{"activatorId", activator.activatorId}, {"creationTime", 1000},
                                      {"rank", QJsonValue::Null}, {"tags", tagsJson(activator.tags)}});
  }
  auto object = ObjectServerData::create();
  object->decode(QJsonObject{{"objectId", objectId},
                             {"serverRevision", 1},
                             {"creationTime", 1000},
                             {"rank", QJsonValue::Null},
                             {"tags", tagsJson(tags)},
                             {"activators", activatorsJson},
                             {"mediaEntries", mediaEntries}},
                 CodingContext::file());
  WorldServerData::shared()->addObject(object);
  return object;
}

inline std::shared_ptr<ObjectLocalData> localCopy(const QString& objectId) {
  return WorldLocalData::shared()->findOrCreateLocalObject(objectId);
}

}  // namespace CameraWorld
