/*
 * Exercises the local copies that a user holds of server objects, together with the files both
 * sides name. A test decodes a server object into the shared server world, asks the shared local
 * world for a copy by object id, and then looks at what the copy reads through its master, what it
 * owns, and which files remain on disk. Creating a copy may also turn older tags and the avatar
 * picture into media entries, depending on the developer settings in force at that moment. The
 * worlds, the settings and the file system manager are shared instances, so the fixture resets
 * them around each test.
 */
#include "model/ObjectLocalData.h"

#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "model/ActivatorLocalData.h"
#include "model/MediaContainerData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectServerData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace local_copies_test {

// The local copy of a server object, and the move of older objects' link and relation tags into media entries
// that it makes while developer mode is in force.
namespace {

// Creation time and rank are written as explicit nulls, so the keys are present though they carry
// no value. The object is taken by value, which leaves the caller's JSON unchanged.
QJsonObject tagged(QJsonObject json, const QJsonObject& tags = {}) {
  json.insert("creationTime", QJsonValue());
  json.insert("rank", QJsonValue());
  json.insert("tags", tags);
  return json;
}

class LocalCopiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The temporary home is a member and so exists before this runs. A manager left over from an
    // earlier test could still point to another home.
    SharedInstance<FileSystemManager>::reset();
    SettingsManager::shared()->userData()->setUserId(QStringLiteral("U1"));
  }
  // Queued work runs first, while the shared instances it may use still exist. The temporary home
  // goes last, when the fixture is destroyed.
  void TearDown() override {
    drainMainQueue();
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
    SharedInstance<SettingsManager>::reset();
    SharedInstance<FileSystemManager>::reset();
  }

  // As the server sends it, so that it may carry an avatar picture's file id.
  static std::shared_ptr<ObjectServerData> serverObject(const QJsonObject& tags,
                                                        std::optional<QString> avatarFileId = std::nullopt) {
    // The object has one location activator and an empty table of media entries, so entries found
    // in a copy later were made by the copy itself.
    QJsonObject json = tagged({{"objectId", "S1"},
                               {"activators", QJsonObject{{"A1", tagged({{"activatorId", "A1"},
                                                                         {"acquisitionData", QJsonValue()}},
                                                                        {{"ActivatorType", "location"}})}}},
                               {"mediaEntries", QJsonObject{}}},
                              tags);
    // Without a file id the key is left out altogether rather than sent as null.
    if (avatarFileId) json.insert("avatarImageId", *avatarFileId);
    auto object = ObjectServerData::create();
    object->decode(json, CodingContext::serverMessage());
    // Being in the shared server world is what lets the local world find the object by "S1" and
    // copy it.
    WorldServerData::shared()->addObject(object);
    return object;
  }
  // Developer mode is in force only with both the setting and the right. They are separate
  // parameters so that a test can grant one without the other. Call this before the copy is made,
  // since the migration happens during its creation.
  static void setDeveloper(bool settingOn, bool holdsRight) {
    const auto settings = SettingsManager::shared();
    settings->setDeveloperMode(settingOn);
    const QSet<QString> rights = holdsRight ? QSet<QString>{"developer"} : QSet<QString>{};
    settings->userData()->setGeneralRights(UserData::RightData(rights));
  }
  static std::vector<std::shared_ptr<MediaEntryLocalData>> ownEntries(const ObjectLocalData& copy) {
    std::vector<std::shared_ptr<MediaEntryLocalData>> entries;
    for (const auto& [mediaId, entry] : copy.mediaContainer()->mediaEntryTable()) {
      // Entries of another class are passed over, so callers can rely on the local type.
      if (const auto local = std::dynamic_pointer_cast<MediaEntryLocalData>(entry)) entries.push_back(local);
    }
    return entries;
  }
  // Returns the first entry of that kind in table order, or null when there is none.
  static std::shared_ptr<MediaEntryLocalData> entryOfKind(const ObjectLocalData& copy, MediaEntryData::MediaType kind) {
    for (const auto& entry : ownEntries(copy)) {
      if (entry->mediaType() == kind) return entry;
    }
    return nullptr;
  }
  static QString avatarFile(const QString& fileId) { return *MediaEntryData::avatarImageFileURL(fileId); }

  TemporaryHome _home;
};

TEST_F(LocalCopiesTest, CopyReadsEverythingThroughTheServerObject) {
  const auto server = serverObject({{"Description", "Bell tower"}, {"CreatorId", "OTHER"}});
  const auto copy = WorldLocalData::shared()->findOrCreateLocalObject("S1");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->master(), server);
  EXPECT_EQ(copy->mediaContainer()->master(), server->mediaContainer());
  // The copy's own tag table is empty, yet the description below is found: the value comes from
  // the master and is not duplicated.
  EXPECT_TRUE(copy->tags().empty());
  EXPECT_FALSE(copy->ownCreationTime());
  EXPECT_EQ(copy->tagValue("Description"), QString("Bell tower"));
  // Activators are mirrored in the same way: the copy holds a local one under the same id, whose
  // master is the server's activator.
  const auto activator = std::dynamic_pointer_cast<ActivatorLocalData>(copy->activators().at("A1"));
  ASSERT_TRUE(activator);
  EXPECT_EQ(activator->master(), server->activators().at("A1"));
  EXPECT_FALSE(copy->hasChangesToCommit(ChangeScope::all, false)) << "a fresh copy has nothing to publish";
}

// One row of the migration table: the two conditions for developer mode, the tags the server
// sends, the entries expected in the copy, and the old tag keys that the copy must no longer
// answer.
struct MigrationCase {
  const char* name;
  bool settingOn;
  bool holdsRight;
  QJsonObject serverTags;
  std::vector<std::tuple<MediaEntryData::MediaType, QString, QString>> entries;  // kind, type tag, value
  QStringList hiddenTags;
};

TEST_F(LocalCopiesTest, LegacyTagsBecomeEntriesOnlyWhileDeveloperModeIsInForce) {
  using Kind = MediaEntryData::MediaType;
  const QJsonObject legacy{{"HomePageUrl", "https://example.org"}, {"AuthorObjectId", "AUTHOR-1"}};
  // A link tag becomes a webLink entry and an object id becomes a relatedObj entry, with the old
  // key mapped to a type: "ObjectPediaUrl" with value "w" gives type "wikipedia" and URL "w". A
  // tag whose value is null produces no entry and is not hidden either.
  const std::vector<MigrationCase> cases{
      {"developer mode off", false, true, legacy, {}, {}},
      {"setting on without the developer right", true, false, legacy, {}, {}},
      {"developer mode in force",
       true,
       true,
       legacy,
       {{Kind::webLink, "homepage", "https://example.org"}, {Kind::relatedObj, "author", "AUTHOR-1"}},
       {"HomePageUrl", "AuthorObjectId"}},
      {"a legacy tag without value stays", true, true, {{"VideoUrl", QJsonValue()}}, {}, {}},
      {"every link and relation kind",
       true,
       true,
       {{"ObjectPediaUrl", "w"}, {"SocialProfileUrl", "s"}, {"VideoUrl", "v"}, {"AvatarImageUrl", "i"},
        {"StyleObjectId", "STYLE-1"}},
       {{Kind::webLink, "wikipedia", "w"},
        {Kind::webLink, "socialMedia", "s"},
        {Kind::webLink, "video", "v"},
        {Kind::webLink, "image", "i"},
        {Kind::relatedObj, "style", "STYLE-1"}},
       {"ObjectPediaUrl", "SocialProfileUrl", "VideoUrl", "AvatarImageUrl", "StyleObjectId"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both worlds are emptied so that the lookup below creates a new copy under this row's
    // settings instead of returning the one from the row before.
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
    setDeveloper(c.settingOn, c.holdsRight);
    QJsonObject tags = c.serverTags;
    // The signed-in user is made the creator of the object; the migrated entries are expected to
    // carry the same creator id.
    tags.insert("CreatorId", "U1");
    serverObject(tags);
    const auto copy = WorldLocalData::shared()->findOrCreateLocalObject("S1");
    ASSERT_TRUE(copy);

    const auto entries = ownEntries(*copy);
    // The total is compared as well as the single matches, so an extra entry that no row asked for
    // fails the test too.
    EXPECT_EQ(entries.size(), c.entries.size());
    for (const auto& [kind, type, value] : c.entries) {
      const auto matches = std::count_if(entries.begin(), entries.end(), [&](const auto& entry) {
        // Links and relations keep their type and their value under different keys, so the kind
        // decides which pair is compared. An entry made by the migration has no master, because
        // the server does not know it.
        const bool isLink = kind == Kind::webLink;
        return entry->mediaType() == kind &&
               entry->tagValue(isLink ? MediaEntryData::linkTypeKey : MediaEntryData::relationTypeKey) == type &&
               entry->tagValue(isLink ? MediaEntryData::linkUrlKey : MediaEntryData::relatedObjectIdKey) == value &&
               entry->tagValue(TaggableData::creatorIdKey) == QString("U1") && !entry->master();
      });
      EXPECT_EQ(matches, 1) << type.toStdString();
    }
    for (const auto& key : c.hiddenTags) {
      EXPECT_FALSE(copy->tagValue(key)) << key.toStdString();
      EXPECT_TRUE(copy->tags().count(key)) << "hidden by an own entry without value";
    }
    // A migration leaves something to publish, whereas a copy without new entries counts as
    // unchanged.
    EXPECT_EQ(copy->hasChangesToCommit(ChangeScope::all, false), !c.entries.empty());
  }
}

TEST_F(LocalCopiesTest, AvatarEntryGetsItsOwnCopyOfTheServerPicture) {
  setDeveloper(true, true);
  // The picture has to be on disk before the copy is created, because it is duplicated at that
  // point.
  ASSERT_TRUE(FileStore::writeAtomically(avatarFile("SERVER-PIC"), QByteArray("jpeg")));
  const auto server = serverObject({{"CreatorId", "U1"}}, QString("SERVER-PIC"));
  const auto copy = WorldLocalData::shared()->findOrCreateLocalObject("S1");
  ASSERT_TRUE(copy);

  const auto avatar = entryOfKind(*copy, MediaEntryData::MediaType::avatar);
  ASSERT_TRUE(avatar);
  // The copy refers to its new avatar entry through a tag of its own, which the server object does
  // not receive.
  EXPECT_EQ(copy->tags().at(ObjectData::avatarMediaIdTag), avatar->mediaId());
  EXPECT_FALSE(server->tags().count(ObjectData::avatarMediaIdTag)) << "the server object stays as it was";
  // A file id of its own separates the entry from the server's picture, so deleting the entry's
  // files below cannot take the server's file along.
  EXPECT_NE(avatar->fileId(), QString("SERVER-PIC"));
  EXPECT_TRUE(QFile::exists(avatarFile(avatar->fileId())));

  avatar->deleteFiles(nullptr);
  EXPECT_TRUE(QFile::exists(avatarFile("SERVER-PIC"))) << "dropping the entry leaves the server's picture";
}

TEST_F(LocalCopiesTest, NoAvatarEntryWithoutAPictureToCopy) {
  setDeveloper(true, true);
  const std::vector<std::pair<const char*, std::optional<QString>>> cases{
      {"no avatar file id", std::nullopt},
      {"picture not on the device", QString("MISSING-PIC")},
  };
  for (const auto& [name, fileId] : cases) {
    SCOPED_TRACE(name);
    SharedInstance<WorldLocalData>::reset();
    SharedInstance<WorldServerData>::reset();
    // The home page tag is there as a control: its webLink entry shows that the migration ran, so
    // the missing avatar is due to the missing picture and not to developer mode being off.
    serverObject({{"CreatorId", "U1"}, {"HomePageUrl", "https://example.org"}}, fileId);
    const auto copy = WorldLocalData::shared()->findOrCreateLocalObject("S1");
    ASSERT_TRUE(copy);
    EXPECT_FALSE(entryOfKind(*copy, MediaEntryData::MediaType::avatar));
    EXPECT_FALSE(copy->tags().count(ObjectData::avatarMediaIdTag));
    EXPECT_TRUE(entryOfKind(*copy, MediaEntryData::MediaType::webLink)) << "the tag migration still runs";
  }
}

// A server object as the server sends it, with avatar entries by media id (file id, text file id) and picture
// activators by id.
std::shared_ptr<ObjectServerData> storeServerObject(const QString& objectId,
                                                     const std::map<QString, std::pair<QString, QString>>& entries,
                                                     const QStringList& activatorIds = {}) {
  QJsonObject entryJson;
  // The description contains the media id, so a test can later recognise which server entry a
  // value came from. The type is avatar, which is why the first id of each pair names a file found
  // through avatarFile.
  for (const auto& [mediaId, files] : entries) {
    entryJson.insert(mediaId, tagged({{"mediaId", mediaId}, {"fileId", files.first}, {"textFileId", files.second}},
                                     {{"MediaType", "avatar"}, {"Description", "Seen " + mediaId}}));
  }
  QJsonObject activatorJson;
  for (const auto& activatorId : activatorIds) {
    activatorJson.insert(activatorId, tagged({{"activatorId", activatorId}, {"acquisitionData", QJsonValue()}},
                                             {{"ActivatorType", "picture"}}));
  }
  auto object = ObjectServerData::create();
  object->decode(tagged({{"objectId", objectId}, {"activators", activatorJson}, {"mediaEntries", entryJson}}),
                 CodingContext::serverMessage());
  // Storing a second object under an id already in use stands for the server's next revision of
  // that object.
  WorldServerData::shared()->addObject(object);
  return object;
}

void writeFiles(const QStringList& paths) {
  // A failed assertion leaves only this helper; the calling test goes on. The content is
  // arbitrary, as the tests look only at whether the files exist.
  for (const auto& path : paths) ASSERT_TRUE(FileStore::writeAtomically(path, "content"));
}

QString textFile(const QString& textFileId) { return *MediaEntryData::textFileURL(textFileId); }

TEST_F(LocalCopiesTest, AFileTheUsersObjectsStillUseOutlivesTheServerCopy) {
  SettingsManager::shared()->userData()->setGroupRights({{"", UserData::RightData::initFromIdList("extend")}});
  // The user's own object, never published: a picture entry with a text, and a picture activator.
  const auto mine = ObjectLocalData::create();
  WorldLocalData::shared()->addObject(mine);
  const auto ownEntry = MediaEntryLocalData::initNew(MediaEntryData::MediaType::avatar, "PIC-MINE", "TXT-MINE");
  mine->mediaContainer()->addMediaEntry(ownEntry);
  const auto ownActivator = ActivatorLocalData::initCodeActivator("4711");
  ASSERT_TRUE(mine->addNewActivator(ownActivator));
  // The path of the sight image is derived from the activator id alone. A server object with an
  // activator of the same id therefore names the very same file.
  const QString ownSight = *ActivatorData::sightImageURL(ownActivator->activatorId());
  writeFiles({avatarFile("PIC-MINE"), textFile("TXT-MINE"), ownSight});

  // A server object naming the same files, then dropped by the server.
  storeServerObject("HOSTILE", {{"E-H", {"PIC-MINE", "TXT-MINE"}}}, {ownActivator->activatorId()});
  // The departing object names three files, but the user's own object still uses all of them, so
  // none may be deleted with it.
  WorldServerData::shared()->removeObject("HOSTILE");
  for (const auto& path : {avatarFile("PIC-MINE"), textFile("TXT-MINE"), ownSight})
    EXPECT_TRUE(QFile::exists(path)) << path.toStdString();

  // Two published entries of a copy the user holds, removed by the server's next revision: one the user edited.
  writeFiles({avatarFile("PIC-GONE"), textFile("TXT-GONE"), avatarFile("PIC-EDITED"), textFile("TXT-EDITED"),
              avatarFile("PIC-OLD"), avatarFile("PIC-NEW")});
  // The three entries meet different fates: E-GONE is dropped untouched, E-EDITED is dropped after
  // the user changed it, and E-KEPT stays but gets another picture.
  storeServerObject("S1", {{"E-GONE", {"PIC-GONE", "TXT-GONE"}},
                           {"E-EDITED", {"PIC-EDITED", "TXT-EDITED"}},
                           {"E-KEPT", {"PIC-OLD", ""}}});
  const auto copy = WorldLocalData::shared()->findOrCreateLocalObject("S1");
  ASSERT_TRUE(copy);
  // This one tag of the user's own is what makes the entry worth keeping once the server drops it.
  copy->mediaContainer()->mediaEntry("E-EDITED")->setTagValue("Language", "de");
  // The new revision lists E-KEPT alone, so both other entries count as removed by the server.
  const auto revision = storeServerObject("S1", {{"E-KEPT", {"PIC-NEW", ""}}});
  // The copy still hangs on the earlier revision until it is linked again. The checks on entries
  // and files below hold after both the linking and the saving.
  WorldLocalData::shared()->linkObjectsToServerWorld();
  ASSERT_TRUE(revision->saveToFile());

  EXPECT_FALSE(copy->mediaContainer()->mediaEntryTable().count("E-GONE")) << "nothing of the user's, so it left too";
  EXPECT_FALSE(QFile::exists(avatarFile("PIC-GONE")));
  EXPECT_FALSE(QFile::exists(textFile("TXT-GONE")));
  EXPECT_TRUE(QFile::exists(avatarFile("PIC-EDITED")));
  EXPECT_TRUE(QFile::exists(textFile("TXT-EDITED")));
  const auto kept = copy->mediaContainer()->mediaEntry("E-EDITED");
  ASSERT_TRUE(kept);
  // The edited entry has lost its master. Its file ids and description used to be read from there,
  // so the copy must have taken them over for the values below to be right.
  EXPECT_FALSE(kept->master());
  EXPECT_EQ(kept->fileId(), QString("PIC-EDITED")) << "the edited copy keeps showing what it showed";
  EXPECT_EQ(kept->textFileId(), QString("TXT-EDITED"));
  EXPECT_EQ(kept->tagValue("Description"), QString("Seen E-EDITED"));
  EXPECT_EQ(kept->tagValue("Language"), QString("de"));
  // A file the server replaced is used by nobody any more and goes.
  EXPECT_FALSE(QFile::exists(avatarFile("PIC-OLD")));
  // E-KEPT still has a master and nothing of its own in the way, so it shows the new revision's
  // picture at once.
  EXPECT_EQ(copy->mediaContainer()->mediaEntry("E-KEPT")->fileId(), QString("PIC-NEW"));
}

// Objects removed together ask one index of the user's objects: a file that a copy took over from the first
// departing object (the user edited its entry) is in use when the second, naming the same file, goes.
TEST_F(LocalCopiesTest, ObjectsRemovedTogetherSeeTheFilesTheUsersCopiesTookOver) {
  writeFiles({avatarFile("PIC-SHARED"), textFile("TXT-SHARED")});
  storeServerObject("S-FIRST", {{"E-FIRST", {"PIC-SHARED", "TXT-SHARED"}}});
  storeServerObject("S-SECOND", {{"E-SECOND", {"PIC-SHARED", "TXT-SHARED"}}});
  // Only the first object gets a local copy, so after the removal that copy is the sole user of
  // the shared files.
  const auto copy = WorldLocalData::shared()->findOrCreateLocalObject("S-FIRST");
  ASSERT_TRUE(copy);
  // The edit makes the copy's entry survive the removal of its master, and with it the claim to
  // both files.
  copy->mediaContainer()->mediaEntry("E-FIRST")->setTagValue("Language", "de");

  // An id that the server world does not hold is passed over and does not keep the others from
  // being removed.
  WorldServerData::shared()->removeObjects({"S-FIRST", "S-SECOND", "NOT-HELD"});

  EXPECT_FALSE(WorldServerData::shared()->findObject("S-FIRST"));
  EXPECT_FALSE(WorldServerData::shared()->findObject("S-SECOND"));
  // The first removal hands the files to the edited entry. Had the second one judged by the state
  // before that, it would have found no user and deleted them.
  EXPECT_TRUE(QFile::exists(avatarFile("PIC-SHARED")));
  EXPECT_TRUE(QFile::exists(textFile("TXT-SHARED")));
  EXPECT_EQ(copy->mediaContainer()->mediaEntry("E-FIRST")->fileId(), QString("PIC-SHARED"));
}

}  // namespace

}  // namespace local_copies_test
