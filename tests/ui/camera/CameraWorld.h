#pragma once

#include "model/MediaEntryData.h"
#include "model/UserGroupData.h"
#include "model/UserGroupServerData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "settings/SettingsManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

// Builds published objects in the server world for the camera screen's decisions. A speak entry gets a
// text file of its own, so that its content counts as available, and is in English unless it says
// otherwise; the visitor plays English, German and language-independent content of public objects.
namespace CameraWorld {

using Tags = std::map<QString, QString>;

struct Entry {
  QString mediaId;
  Tags tags;
  // A speak without its text file is not available yet.
  bool withTextFile = true;
};

struct Activator {
  QString activatorId;
  Tags tags;
};

inline void prepare() {
  const auto group = UserGroupServerData::initWithGroupId(UserGroupData::noGroupId);
  group->setTagValue(UserGroupData::accessibilityKey, QStringLiteral("public"));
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
