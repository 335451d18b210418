/*
 * Builds test objects by writing the JSON of an object file and decoding it, so the model's own
 * reading code runs instead of setters. One function makes the part common to local and server
 * objects, and the callers add the keys that differ before they decode. Objects can be left on
 * their own or put into the shared local or server world, where they stay after the call. The
 * writers put pictures and texts where the model looks for them by file id, so the home directory
 * should be a temporary one before they are called.
 */
#pragma once

#include "core/CodingContext.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectLocalData.h"
#include "model/ObjectServerData.h"
#include "model/TaggableData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <vector>

// Small objects for the preview's tests, read as a local object file would be.
namespace PreviewObjects {

// A media entry of an object. The two file ids are optional, and an empty one leaves its key out
// of the JSON altogether.
struct Entry {
  QString mediaId;
  TaggableData::Tags tags;
  QString textFileId = {};
  QString fileId = {};
};

// A tag without a value is kept as a JSON null instead of being dropped, so the decoder sees the
// key.
inline QJsonObject tagsJson(const TaggableData::Tags& tags) {
  QJsonObject json;
  for (const auto& [key, value] : tags) json.insert(key, value ? QJsonValue(*value) : QJsonValue());
  return json;
}

// An activator of an object: its id and tags.
struct Activator {
  QString activatorId;
  TaggableData::Tags tags;
};

// Activators and entries are JSON objects keyed by their ids, not arrays. Of two with the same id
// the later replaces the earlier, and the order of the vectors is not kept.
inline QJsonObject objectJson(const QString& objectId, const TaggableData::Tags& tags, const std::vector<Entry>& entries,
                              const std::vector<Activator>& activators) {
  QJsonObject activatorsJson;
  for (const Activator& activator : activators)
    activatorsJson.insert(activator.activatorId, QJsonObject{{"activatorId", activator.activatorId},
                                                             {"creationTime", 1000},
                                                             {"rank", QJsonValue()},
                                                             {"tags", tagsJson(activator.tags)}});
  QJsonObject mediaEntries;
  for (const Entry& entry : entries) {
    QJsonObject json{{"mediaId", entry.mediaId}, {"creationTime", 1000}, {"rank", QJsonValue()},
                     {"tags", tagsJson(entry.tags)}};
    if (!entry.textFileId.isEmpty()) json.insert("textFileId", entry.textFileId);
    if (!entry.fileId.isEmpty()) json.insert("fileId", entry.fileId);
    mediaEntries.insert(entry.mediaId, json);
  }
  return QJsonObject{{"objectId", objectId},   {"creationTime", 1000},      {"rank", QJsonValue()},
                     {"tags", tagsJson(tags)}, {"activators", activatorsJson}, {"mediaEntries", mediaEntries}};
}

// A local object of that id with the tags, entries and activators given; not in any world.
inline std::shared_ptr<ObjectLocalData> make(const QString& objectId, const TaggableData::Tags& tags,
                                             const std::vector<Entry>& entries = {},
                                             const std::vector<Activator>& activators = {}) {
  auto json = objectJson(objectId, tags, entries, activators);
  // These two keys belong to the local form only, so they are added here and not in the shared
  // part; null stands for no value yet.
  json.insert("lastAccessTime", QJsonValue());
  json.insert("bestAccessQuality", QJsonValue());
  auto object = ObjectLocalData::create();
  object->decode(json, CodingContext::file());
  // An EXPECT, since the fatal ASSERT macros can be used only in functions that return void. A
  // mismatch is reported and the object is still returned.
  EXPECT_EQ(object->objectId(), objectId);
  return object;
}

// The same, kept in the local world.
inline std::shared_ptr<ObjectLocalData> add(const QString& objectId, const TaggableData::Tags& tags,
                                            const std::vector<Entry>& entries = {},
                                            const std::vector<Activator>& activators = {}) {
  auto object = make(objectId, tags, entries, activators);
  // The pointer handed to the world is also the one returned, so a test can go on changing the
  // object's tags.
  WorldLocalData::shared()->addObject(object);
  return object;
}

// A server object of that id in the server world.
inline std::shared_ptr<ObjectServerData> addServer(const QString& objectId, const TaggableData::Tags& tags) {
  auto json = objectJson(objectId, tags, {}, {});
  // The key that server objects have beyond the shared part, in place of the two access keys of
  // local ones.
  json.insert("serverRevision", 1);
  auto object = ObjectServerData::create();
  object->decode(json, CodingContext::file());
  WorldServerData::shared()->addObject(object);
  return object;
}

// A picture file under the file id, one colour all over.
inline void writePicture(const QString& fileId, const QColor& color, QSize size = {64, 48}) {
  const auto path = MediaEntryData::avatarImageFileURL(fileId);
  ASSERT_TRUE(path.has_value());
  // Neither saving an image nor opening a file creates missing directories, so the path is made
  // first. An existing directory is no error.
  QDir().mkpath(QFileInfo(*path).path());
  QImage image(size, QImage::Format_RGB32);
  image.fill(color);
  ASSERT_TRUE(image.save(*path, "JPG"));
}

// A text file under the id.
inline void writeText(const QString& textFileId, const QString& text) {
  const auto path = MediaEntryData::textFileURL(textFileId);
  ASSERT_TRUE(path.has_value());
  QDir().mkpath(QFileInfo(*path).path());
  // The file is closed, and its buffer written out, when this object goes at the end of the
  // function, so the text can be read once the call returns.
  QFile file(*path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text.toUtf8());
}

}  // namespace PreviewObjects
