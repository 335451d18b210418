/*
 * Decodes the object and group JSON of the demo folder as server messages and compares the result
 * with the raw JSON, the file names and the media files in the data folder. The folders are listed
 * at run time, so a file added to the demo is checked without a change here, though the exact
 * counts of recordings and groups must then still hold. Besides decoding, the tests follow the
 * references between items: the root object, related objects, parents and the files that
 * activators and media entries name.
 */
#include "model/ActivatorData.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryData.h"
#include "model/ObjectServerData.h"
#include "model/UserGroupServerData.h"
#include "platform/audio/AudioFileDecoder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QUrl>

#include <gtest/gtest.h>

namespace demo_content_test {

// The demo content is what the stand-in serves; the app must read every object and group of it exactly as
// the server sends them, and find every file they name.
namespace {

const QDir demo(sourcePath(QStringLiteral("demo")));
// 102400 bytes, compared with a strict less-than, so a picture of exactly that size already fails.
constexpr qint64 largestPicture = 100 * 1024;

// A file that cannot be opened reads as empty rather than failing here; the callers' checks on the
// content report it.
QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A missing or malformed file gives an empty object, which shows later as absent values: a
// revision, for one, then reads as 0 and fails the check for at least 1.
QJsonObject readJson(const QString& path) { return QJsonDocument::fromJson(readBytes(path)).object(); }

// Gives bare file names without the folder, sorted. A missing folder gives an empty list.
QStringList jsonFiles(const QString& folder) {
  return QDir(demo.filePath(folder)).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

QString dataFile(const QString& name) { return demo.filePath(QStringLiteral("data/") + name); }

// The ASSERT leaves just this helper, not the calling test, so the remaining pictures are still
// checked; the trace names the one that failed.
void expectPicture(const QString& name) {
  SCOPED_TRACE(name.toStdString());
  const QFileInfo info(dataFile(name));
  ASSERT_TRUE(info.exists());
  EXPECT_LT(info.size(), largestPicture);
  EXPECT_FALSE(QImage(info.filePath()).isNull());
}

}  // namespace

TEST(DemoContentTest, EveryObjectDecodesWholeAndFindsItsFiles) {
  const QStringList files = jsonFiles(QStringLiteral("objects"));
  // Without a minimum, an empty folder would pass, since the loop would never run.
  ASSERT_GE(files.size(), 3);
  int recordings = 0;
  for (const QString& name : files) {
    SCOPED_TRACE(name.toStdString());
    const QJsonObject entry = readJson(demo.filePath(QStringLiteral("objects/") + name));
    EXPECT_GE(entry.value(QStringLiteral("revision")).toInt(), 1);
    const QJsonObject json = entry.value(QStringLiteral("object")).toObject();
    const auto object = ObjectServerData::create();
    // Capturing starts before the decode, so a complaint the decoder merely logs fails the test as
    // an exception would.
    LogCapture log;
    ASSERT_NO_THROW(object->decode(json, CodingContext::serverMessage()));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    // The file name is the object id plus ".json". The checks of related objects and of the root
    // object rely on this: they look for file names, not decoded ids.
    EXPECT_EQ(object->objectId() + QStringLiteral(".json"), name);

    // Sizes are compared with the raw JSON because an activator lost in decoding would otherwise
    // go unnoticed: the loop below sees just those that were decoded.
    ASSERT_EQ(object->activators().size(), json.value(QStringLiteral("activators")).toObject().size());
    EXPECT_FALSE(object->activators().empty());
    for (const auto& [activatorId, activator] : object->activators()) {
      ASSERT_NE(activator, nullptr);
      SCOPED_TRACE(activatorId.toStdString());
      switch (activator->activatorType()) {
        case ActivatorData::ActivatorType::sight:
          // The picture to recognize is named after the activator's own id, not after a media
          // entry.
          expectPicture(activatorId + QStringLiteral(".sight.jpg"));
          break;
        case ActivatorData::ActivatorType::code:
          EXPECT_TRUE(activator->tagValue(QStringLiteral("ForeignCode")).has_value());
          break;
        default:
          // The remaining types need a place or a beacon; one of the two tags is enough.
          EXPECT_TRUE(activator->tagValue(QStringLiteral("ObjectCoords")) ||
                      activator->tagValue(QStringLiteral("BeaconId")));
          break;
      }
    }

    const auto& entries = object->mediaContainer()->mediaEntryTable();
    ASSERT_EQ(entries.size(), json.value(QStringLiteral("mediaEntries")).toObject().size());
    // A set, since several spoken entries may share a language; what counts is which languages
    // occur.
    QSet<QString> spokenLanguages;
    for (const auto& [mediaId, media] : entries) {
      ASSERT_NE(media, nullptr);
      if (media->mediaType() == MediaEntryData::MediaType::speak) {
        // A spoken entry without a language adds an empty string, which makes the comparison after
        // the loop fail.
        spokenLanguages.insert(media->tagValue(QStringLiteral("Language")).value_or(QString()));
        // A spoken entry with a text file is checked by that text alone and does not count as a
        // recording.
        if (!media->textFileId().isEmpty()) {
          EXPECT_FALSE(readBytes(dataFile(media->textFileId() + QStringLiteral(".txt"))).isEmpty())
              << mediaId.toStdString();
          continue;
        }
        // A recording is in the format the application records in itself.
        ++recordings;
        QString error;
        const auto recording =
            AudioFileDecoder::decode(dataFile(media->fileId() + QStringLiteral(".m4a")), 12000, 2, &error);
        // The decoded recording is dereferenced below, so a failure has to end the test here, with
        // the decoder's message.
        ASSERT_TRUE(recording) << error.toStdString();
        EXPECT_EQ(recording->sourceSampleRate, 12000);
        EXPECT_EQ(recording->sourceChannelCount, 2);
        EXPECT_GT(recording->audio.duration(), 2.0);
      } else if (media->mediaType() == MediaEntryData::MediaType::webLink) {
        const QUrl link(media->tagValue(QStringLiteral("LinkUrl")).value_or(QString()));
        // A missing tag gives an empty link without a scheme, so it fails here too.
        EXPECT_EQ(link.scheme(), QStringLiteral("https")) << mediaId.toStdString();
      } else if (media->mediaType() == MediaEntryData::MediaType::relatedObj) {
        const QString related = media->tagValue(QStringLiteral("RelatedObjectId")).value_or(QString());
        EXPECT_TRUE(files.contains(related + QStringLiteral(".json"))) << mediaId.toStdString();
      } else {
        // Any other media type is taken to be a picture and must have its file.
        expectPicture(media->fileId() + QStringLiteral(".avatarImage.jpg"));
      }
    }
    // Both languages have to be there for each object, and no third one.
    EXPECT_EQ(spokenLanguages, (QSet<QString>{"en", "de"}));
  }
  // Counted over all objects. The number is exact, so adding or removing a demo recording means
  // changing it.
  EXPECT_EQ(recordings, 2);
}

TEST(DemoContentTest, GroupsDecodeWholeAndTheGlobalTagsNameDemoItems) {
  const QStringList groups = jsonFiles(QStringLiteral("groups"));
  ASSERT_EQ(groups.size(), 2);
  int groupsWithTerms = 0;
  for (const QString& name : groups) {
    SCOPED_TRACE(name.toStdString());
    // The group is not given the id from its file name, so the comparison below shows what the
    // decoding read.
    const auto group = UserGroupServerData::initWithGroupId(QString());
    LogCapture log;
    ASSERT_NO_THROW(group->decode(readJson(demo.filePath(QStringLiteral("groups/") + name)),
                                  CodingContext::serverMessage()));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();
    EXPECT_EQ(group->groupId() + QStringLiteral(".json"), name);
    groupsWithTerms += group->isLicenseConfirmRequired() ? 1 : 0;
  }
  // One group is open to all, the other wants its terms confirmed before its objects are shown.
  EXPECT_EQ(groupsWithTerms, 1);

  const QJsonObject tags =
      readJson(demo.filePath(QStringLiteral("content.json"))).value(QStringLiteral("tags")).toObject();
  // A missing key is not a string either, so this also checks that the key is there.
  for (const char* key : {"LicenseVersion", "RootObjectId", "PublicCodeServers", "PublicSbCodeServers"})
    EXPECT_TRUE(tags.value(QLatin1String(key)).isString()) << key;
  const QString rootObjectFile = tags.value(QStringLiteral("RootObjectId")).toString() + QStringLiteral(".json");
  EXPECT_TRUE(jsonFiles(QStringLiteral("objects")).contains(rootObjectFile));
}

// The museum is there to be explored every way the guide meets an object: a dozen pieces below the root,
// and among them a trained picture, a printed code, a spot beacon, a place, and a piece locked until its
// place is entered.
TEST(DemoContentTest, TheMuseumOffersEveryWayToMeetAnObject) {
  const QString rootId =
      readJson(demo.filePath(QStringLiteral("content.json"))).value("tags").toObject().value("RootObjectId").toString();
  int underRoot = 0;
  QSet<QString> waysIn;
  for (const QString& name : jsonFiles(QStringLiteral("objects"))) {
    const auto object = ObjectServerData::create();
    object->decode(readJson(demo.filePath(QStringLiteral("objects/") + name)).value("object").toObject(),
                   CodingContext::serverMessage());
    // Counts direct children of the root; an object without the parent tag has no value and never
    // equals the root id.
    underRoot += object->tagValue(QStringLiteral("ParentObjectId")) == rootId ? 1 : 0;
    for (const auto& [activatorId, activator] : object->activators()) {
      // A locked object counts solely as "locked", and just through an activator that both unlocks
      // it and has coordinates. A code on a locked object therefore does not add "code".
      if (object->needUnlock()) {
        if (activator->unlocksObject() && activator->tagValue(QStringLiteral("ObjectCoords"))) {
          waysIn.insert(QStringLiteral("locked"));
        }
      } else if (activator->tagValue(QStringLiteral("BeaconId"))) {
        // The beacon tag is looked at before the type, so an activator that has one counts as
        // "beacon" whatever its type says.
        waysIn.insert(QStringLiteral("beacon"));
      } else {
        waysIn.insert(ActivatorData::rawValue(activator->activatorType()));
      }
    }
  }
  EXPECT_GE(underRoot, 12);
  // The sets must be equal: a way that is missing fails, and so does one not listed here.
  EXPECT_EQ(waysIn, (QSet<QString>{"sight", "code", "beacon", "location", "locked"}));
}

}  // namespace demo_content_test
