/*
 * Tests local objects through their public calls: creation, the best sighting, the address text,
 * activators, the file round trip, and merging one object into another. The fixture provides the
 * server object, local copies linked to it, a geocoder with preset answers, and helpers to reload
 * an object or get its file form. A typical test changes an object, lets the main queue run where
 * the effect arrives through it, and then checks the object, its sync flag or its files. The sync
 * flag tells whether the object still agrees with its file, so tests set it or save first and then
 * expect a change to clear it. The merge tests also compare file forms before and after, to show
 * that a refused merge left the target as it was.
 */
#include <QImage>
#include <QRegularExpression>

#include "core/DecodingError.h"
#include "core/FileStore.h"
#include "core/FileSystemManager.h"
#include "model/ActivatorLocalData.h"
#include "model/HeldGeocoder.h"
#include "model/LocalObjectFixture.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "support/TestSupport.h"

namespace object_local_data_test {

namespace {

class ObjectLocalDataTest : public LocalObjectFixture {
 protected:
  // The picture is one flat colour because the tests compare sizes and qualities, not pixels.
  static QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
  }

  // The path is dereferenced without a check, so this helper suits only objects whose data path
  // can be resolved. The file name is fixed, and the object id keeps the sightings of different
  // objects apart.
  static QString sightingPath(const ObjectLocalData& object) {
    return *FileSystemManager::shared()->filePath(FileSystemManager::FileType::data, object.objectId(),
                                                  QStringLiteral("displayed.jpg"));
  }
};

TEST_F(ObjectLocalDataTest, NewObjectHasOnlyItsClassAFreshIdAndEqualTimes) {
  const auto object = ObjectLocalData::create(ObjectData::ObjectClass::sculpture);
  EXPECT_EQ(object->tags(), (TaggableData::Tags{{"ObjectClass", "sculpture"}}));
  // The anchors and the upper-case classes make the pattern strict: 8, three times 4, and 12 hex
  // digits joined by hyphens. An id in lower case or in braces would fail.
  EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$").match(object->objectId()).hasMatch());
  EXPECT_NE(object->objectId(), ObjectLocalData::create()->objectId());
  // Must come before the comparison below, since two unset times would also compare equal.
  ASSERT_TRUE(object->ownCreationTime());
  EXPECT_EQ(object->ownCreationTime(), object->lastAccessTime());
  EXPECT_TRUE(ObjectLocalData::create()->tags().empty());
}

TEST_F(ObjectLocalDataTest, BestSightingKeepsOnlyBetterQualityAndItsFileFollows) {
  const auto object = ObjectLocalData::create();
  // Starting from a synced object means that the cleared flag further down can only come from the
  // new sighting.
  object->setSyncWithFile(true);

  // The arguments are picture, quality, centre x, centre y and radius. A radius of 20 around (50,
  // 50) spans 30 to 70 both ways, hence the 40 by 40 cut-out in memory and on disk.
  EXPECT_TRUE(object->updateBestRecognition(picture(200, 100), 0.5, 50, 50, 20));
  EXPECT_EQ(object->bestRecognition()->image.size(), QSize(40, 40));
  EXPECT_EQ(QImage(sightingPath(*object)).size(), QSize(40, 40));
  // The sync flag is read only after the queued main-thread work has run.
  drainMainQueue();
  EXPECT_FALSE(object->isSyncWithFile()) << "the new quality must reach the object file";

  // An equal quality is not a better one, so the call reports false. Radius 30 would have given a
  // 60 by 60 picture; the unchanged 40 by 40 shows that the first sighting stayed.
  EXPECT_FALSE(object->updateBestRecognition(picture(200, 100), 0.5, 50, 50, 30));
  EXPECT_EQ(object->bestRecognition()->image.size(), QSize(40, 40));

  // A circle reaching over the edge is clipped to the picture.
  EXPECT_TRUE(object->updateBestRecognition(picture(200, 100), 0.9, 190, 50, 30));
  // Around (190, 50) with radius 30, x would run from 160 to 220 but ends at the picture's width
  // of 200, and y runs from 20 to 80. That leaves 40 by 60, which the file and the avatar image
  // must both show.
  EXPECT_DOUBLE_EQ(object->bestRecognition()->quality, 0.9);
  EXPECT_EQ(QImage(sightingPath(*object)).size(), QSize(40, 60));
  EXPECT_EQ(object->avatarImage()->size(), QSize(40, 60));
}

TEST_F(ObjectLocalDataTest, AddressTextShowsTheStoredAddressElseTheCoordinates) {
  const auto object = ObjectLocalData::create();
  EXPECT_FALSE(object->addressText());

  // With the geocoder failing, no name can arrive, so the text has to fall back on the
  // coordinates, shown with three of their six decimals and without the radius.
  geocoding->error = QStringLiteral("offline");
  object->setTagValue("ObjectCoords", "lat:48.123400,lon:11.500000,rad:5.000000");
  drainMainQueue();
  EXPECT_EQ(object->addressText(), QStringLiteral("(48.123, 11.500)"));

  // The coordinates are still set at this point, so this shows that a stored address takes
  // precedence over them.
  object->setAddressText(QStringLiteral("Stored street"));
  EXPECT_EQ(object->addressText(), QStringLiteral("Stored street"));
}

TEST_F(ObjectLocalDataTest, WithoutAGeocodingServiceTheCoordinatesShow) {
  // Location services created without a geocoder factory have nobody to ask. Resolving must then
  // end quietly and leave the coordinates that the copy shows from its master.
  SharedInstance<LocationServices>::replace(LocationServices::create());
  const auto object = localCopy();
  object->resolveAddress();
  drainMainQueue();
  EXPECT_EQ(object->addressText(), QStringLiteral("(48.123, 11.500)"));
}

TEST_F(ObjectLocalDataTest, ChangedCoordinatesReplaceTheAddressByTheGeocodedName) {
  // A place is a pair whose first part is the name that becomes the address. The second part does
  // not appear in the text.
  geocoding->places = {{QStringLiteral("Old Town"), QStringLiteral("Munich")}};
  const auto object = localCopy();
  drainMainQueue();
  EXPECT_EQ(object->addressText(), QStringLiteral("Old Town")) << "the master's location is resolved at linking";
  // Marked as synced after the first lookup, so that the flag checked below reflects the move and
  // its new address, not the linking.
  object->setSyncWithFile(true);

  geocoding->places = {{QStringLiteral("New Square"), {}}};
  object->setTagValue("ObjectCoords", "lat:50.000000,lon:8.000000,rad:5.000000");
  drainMainQueue();
  EXPECT_EQ(object->addressText(), QStringLiteral("New Square"));
  // Looks at the latest request because linking has already caused an earlier one. The pair holds
  // latitude, then longitude.
  EXPECT_EQ(geocoding->requests.back(), std::make_pair(50.0, 8.0));
  EXPECT_FALSE(object->isSyncWithFile());

  // An answer can succeed and still lack a name. The second part is not used in its place, and the
  // former "New Square" must not linger either, so the coordinates show.
  geocoding->places = {{std::nullopt, QStringLiteral("Nowhere")}};
  object->setTagValue("ObjectCoords", "lat:51.000000,lon:9.000000,rad:5.000000");
  drainMainQueue();
  EXPECT_EQ(object->addressText(), QStringLiteral("(51.000, 9.000)")) << "an answer without a name stores nothing";
}

// The author moves the object and moves it again before the geocoder has answered: in whatever order the answers
// come, only the name of the place where the object stands becomes its address.
TEST_F(ObjectLocalDataTest, ALatePlaceNameNamesOnlyThePlaceItWasAskedFor) {
  // The test keeps its own pointer to the geocoder that the services use, which lets it answer or
  // fail each request at a moment of its choosing.
  const auto held = std::make_shared<HeldGeocoder>();
  SharedInstance<LocationServices>::replace(LocationServices::create([held] { return held; }));
  const QString first = "lat:49.000000,lon:7.000000,rad:5.000000", second = "lat:50.000000,lon:8.000000,rad:5.000000";
  // Each move sends a request, and the answers refer to requests by their position. In the last
  // case the moves are second, first, second and only request 0 is answered: it was asked for the
  // place where the object stands again, so its name counts although it is not the newest request.
  const struct {
    const char* name;
    QStringList moves;
    std::vector<std::pair<size_t, std::optional<QString>>> answers;  // the request answered, and its name or a failure
    QString address;
  } cases[] = {
      {"in order", {first, second}, {{0, "First Street"}, {1, "Second Street"}}, "Second Street"},
      {"the later first", {first, second}, {{1, "Second Street"}, {0, "First Street"}}, "Second Street"},
      {"the later fails", {first, second}, {{1, std::nullopt}, {0, "First Street"}}, "(50.000, 8.000)"},
      {"back where it was asked", {second, first, second}, {{0, "Second Street"}}, "Second Street"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Positions in the answers start from 0 in each case, so requests left by the case before must
    // go first.
    held->requests.clear();
    const auto object = ObjectLocalData::create();
    for (const QString& move : c.moves) object->setTagValue("ObjectCoords", move);
    for (const auto& [index, name] : c.answers) {
      if (name) held->answer(index, {name, std::nullopt});
      else held->fail(index);
    }
    EXPECT_EQ(object->addressText(), c.address);
  }
  // The last case leaves requests unanswered. They are dropped here, before the test's objects and
  // services go away.
  held->requests.clear();
}

TEST_F(ObjectLocalDataTest, RemovalOfAServerActivatorIsSavedAndSurvivesRelinking) {
  const auto object = localCopy();
  // Saving first makes the object synced, so the removal alone accounts for the flag cleared
  // below.
  ASSERT_TRUE(object->saveToFile());

  EXPECT_TRUE(object->removeActivator("ACT-1"));
  EXPECT_FALSE(object->findActivator("ACT-1"));
  EXPECT_FALSE(object->isSyncWithFile());
  ASSERT_TRUE(object->saveToFile());

  const auto loaded = reloaded(*object);
  // A removed server activator stays in the map as its id with a null pointer. The id must be
  // present and the pointer empty; a missing id would let the server's activator show through
  // again.
  ASSERT_TRUE(loaded->activators().count("ACT-1"));
  EXPECT_FALSE(loaded->activators().at("ACT-1"));
  loaded->setMaster(server);
  // Dropping the values that the server also holds must not drop the removal marker, because the
  // server still has ACT-1. ACT-2 carries no marker and is still found.
  loaded->performChanges(false, false, [&] { loaded->dropSyncedValues(ChangeScope::all, server); });
  EXPECT_FALSE(loaded->findActivator("ACT-1"));
  EXPECT_TRUE(loaded->findActivator("ACT-2"));
}

TEST_F(ObjectLocalDataTest, RemovingAnOwnActivatorDeletesItAndItsFiles) {
  const auto object = ObjectLocalData::create();
  // Adding an activator needs the right to extend the object, which this creator id gives; with
  // another creator the addition is refused.
  object->setTagValue("CreatorId", "U1");
  const auto activator = ActivatorLocalData::initCodeActivator("CODE");
  ASSERT_TRUE(object->addNewActivator(activator));
  // The sight image lies in a file of its own, named by the activator id, so removal has to delete
  // it separately from the map entry.
  const auto sightFile = *ActivatorData::sightImageURL(activator->activatorId());
  ASSERT_TRUE(picture(4, 4).save(sightFile, "JPG"));

  EXPECT_TRUE(object->removeActivator(activator->activatorId()));
  // Unlike a server activator, an own one leaves no marker behind: nothing on the server could
  // bring it back. A second removal therefore finds nothing and reports false.
  EXPECT_FALSE(object->activators().count(activator->activatorId()));
  EXPECT_FALSE(QFile::exists(sightFile));
  EXPECT_FALSE(object->removeActivator(activator->activatorId()));
}

TEST_F(ObjectLocalDataTest, NewActivatorsNeedTheRightToExtend) {
  const auto object = ObjectLocalData::create();
  object->setTagValue("CreatorId", "someone else");
  EXPECT_FALSE(object->addNewActivator(ActivatorLocalData::initCodeActivator("CODE")));
  EXPECT_TRUE(object->activators().empty());
}

TEST_F(ObjectLocalDataTest, LocalObjectWithEveryKindOfSubItemRoundTripsThroughItsFile) {
  const auto object = localCopy();
  object->setTagValue("Description", "My own words");
  object->findActivator("ACT-1")->setTagValue("ForeignCode", "333");
  ASSERT_TRUE(object->removeActivator("ACT-2"));
  ASSERT_TRUE(object->addNewActivator(ActivatorLocalData::initCodeActivator("NEW-CODE")));
  // The cast is needed because adding and removing entries as the user's own edits is done through
  // the local container type.
  const auto container = std::dynamic_pointer_cast<MediaContainerLocalData>(object->mediaContainer());
  auto link = MediaEntryLocalData::initNew(MediaEntryData::MediaType::webLink, std::nullopt, std::nullopt);
  link->setTagValue("LinkUrl", "https://example.com");
  ASSERT_TRUE(container->addNewMediaEntry(link, std::nullopt));
  ASSERT_TRUE(container->removeMediaEntry("MEDIA-1"));
  object->setToBeDeleted(true);
  object->setWasUnlocked(true);
  object->setAddressText(QStringLiteral("Museum Street 1"));
  // Radius 16 around (32, 32) gives the 32 by 32 picture expected after reloading.
  object->updateBestRecognition(picture(64, 64), 0.75, 32, 32, 16);
  // Queued work runs before saving, so that it cannot change the object between the save and the
  // comparison.
  drainMainQueue();
  ASSERT_TRUE(object->saveToFile());

  const auto loaded = reloaded(*object);
  // Comparing the two file forms covers the tags, the sub-items and the removal markers in one go.
  // The checks below add what it would not reveal, such as the picture and the types of the
  // decoded sub-items.
  EXPECT_EQ(fileForm(*loaded), fileForm(*object));
  EXPECT_TRUE(loaded->isToBeDeleted());
  EXPECT_TRUE(loaded->wasUnlocked());
  EXPECT_EQ(loaded->addressText(), QStringLiteral("Museum Street 1"));
  ASSERT_TRUE(loaded->bestRecognition());
  EXPECT_DOUBLE_EQ(loaded->bestRecognition()->quality, 0.75);
  EXPECT_EQ(loaded->bestRecognition()->image.size(), QSize(32, 32));
  // Decoding must build the local kinds of activator and media entry; plain base objects could
  // hold the same tags and still fail these casts.
  EXPECT_TRUE(std::dynamic_pointer_cast<ActivatorLocalData>(loaded->activators().at("ACT-1")));
  EXPECT_TRUE(std::dynamic_pointer_cast<MediaEntryLocalData>(loaded->mediaContainer()->mediaEntry(link->mediaId())));
}

TEST_F(ObjectLocalDataTest, DecodingRequiresTheTimeAndQualityKeysButAcceptsNull) {
  struct Case {
    const char* name;
    QJsonValue lastAccessTime;
    QJsonValue bestAccessQuality;
    bool decodes;
  };
  // An undefined value stands for a key that is left out, which is not the same as a key present
  // with null.
  const QJsonValue missing = QJsonValue::Undefined;
  const std::vector<Case> cases{
      {"both null", QJsonValue::Null, QJsonValue::Null, true}, {"both numbers", 700.0, 0.5, true},
      {"time missing", missing, QJsonValue::Null, false},      {"quality missing", QJsonValue::Null, missing, false},
      {"time as text", "yesterday", QJsonValue::Null, false},
      {"time beyond any date", 1e300, QJsonValue::Null, false},
  };
  for (const auto& c : cases) {
    QJsonObject json = fileForm(*ObjectLocalData::create());
    // Both keys are removed first and then put back only where the case has a value, since the
    // file form of a new object already contains them. The number 1e300 is valid JSON but no
    // representable time, so it must be refused like text.
    json.remove("lastAccessTime");
    json.remove("bestAccessQuality");
    if (!c.lastAccessTime.isUndefined()) json.insert("lastAccessTime", c.lastAccessTime);
    if (!c.bestAccessQuality.isUndefined()) json.insert("bestAccessQuality", c.bestAccessQuality);
    const auto object = ObjectLocalData::create();
    if (c.decodes) {
      EXPECT_NO_THROW(object->decode(json, CodingContext::file())) << c.name;
      // Even the case with quality 0.5 gives no sighting, because a quality without its picture
      // file is of no use.
      EXPECT_FALSE(object->bestRecognition()) << c.name << ": there is no sighting file";
    } else {
      EXPECT_THROW(object->decode(json, CodingContext::file()), DecodingError) << c.name;
    }
  }
}

TEST_F(ObjectLocalDataTest, MergeKeepsTheSourcesOwnEditsOverItsServerValues) {
  const auto source = localCopy();
  source->setTagValue("Description", "Edited on the device");
  const auto target = ObjectLocalData::create();
  target->setTagValue("CreatorId", "U1");
  source->setTagValue("PublicId", "PUB-9");
  // Makes sure that the source really shows a public code; without it, the last check would pass
  // for the wrong reason.
  ASSERT_TRUE(source->tagValue("PublicId"));

  ASSERT_TRUE(target->mergeContent(*source));
  EXPECT_EQ(target->tagValue("Description"), QStringLiteral("Edited on the device"));
  // The source never set its class itself. It comes from the server copy behind it, so the merge
  // takes what the source shows, with its own edits in front.
  EXPECT_EQ(target->tagValue("ObjectClass"), QStringLiteral("painting"));
  EXPECT_FALSE(target->tagValue("PublicId")) << "the source's public code stays the source's";
}

// A merge takes the activators the source shows, those of its server copy too, even one that came without a creation
// time, as new activators of the user; one the source removed stays behind.
TEST_F(ObjectLocalDataTest, MergeCarriesEveryActivatorTheSourceShowsAsNewOnesOfTheUser) {
  server->activators().at("ACT-1")->setCreationTime(std::nullopt);
  const auto source = localCopy();
  ASSERT_TRUE(source->removeActivator("ACT-2"));
  const auto target = ObjectLocalData::create();

  ASSERT_TRUE(target->mergeContent(*source));
  // ACT-2 was removed in the source, so just one clone is expected, which is also what makes
  // reading the first map entry below sound.
  ASSERT_EQ(target->activators().size(), 1u);
  const auto& [cloneId, clone] = *target->activators().begin();
  EXPECT_NE(cloneId, QStringLiteral("ACT-1"));
  EXPECT_EQ(clone->tagValue("ForeignCode"), QStringLiteral("111"));
  EXPECT_TRUE(clone->ownCreationTime()) << "never taken for a copy of a server activator that has gone";
}

TEST_F(ObjectLocalDataTest, MergeWithATakenActivatorIdChangesNothing) {
  const auto target = localCopy();
  const auto source = ObjectLocalData::create();
  source->setTagValue("CreatorId", "U1");
  source->setTagValue("Comment", "from the source");
  ASSERT_TRUE(source->addNewActivator(ActivatorLocalData::initCodeActivator("OTHER")));
  const auto clash = ActivatorLocalData::create("ACT-1");
  // The target already shows ACT-1 through its master. The comment and the other activator could
  // be merged on their own, so they would betray a merge that started before it found the clash.
  ASSERT_TRUE(source->addNewActivator(clash));
  const auto before = fileForm(*target);

  EXPECT_FALSE(target->mergeContent(*source));
  EXPECT_EQ(fileForm(*target), before);
}

// The source goes once merged: its recordings and texts come along as files of the copies, or nothing comes while one
// of them is not on the device (not downloaded yet).
TEST_F(ObjectLocalDataTest, MergeCopiesTheFilesOfTheSourcesEntriesOrNothing) {
  // The run without the recording must come first: the second run writes that file, and it would
  // still be there for a later one.
  for (const bool recordingHere : {false, true}) {
    SCOPED_TRACE(recordingHere ? "every file here" : "the recording not here yet");
    const auto source = ObjectLocalData::create();
    source->mediaContainer()->addMediaEntry(
        MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, "REC-BELL", "TXT-BELL"));
    ASSERT_TRUE(FileStore::writeAtomically(*MediaEntryData::textFileURL("TXT-BELL"), "The bell"));
    if (recordingHere) {
      ASSERT_TRUE(FileStore::writeAtomically(*MediaEntryData::recordingFileURL("REC-BELL"), "bong"));
    }
    const auto target = ObjectLocalData::create();
    const auto before = fileForm(*target);

    // With the recording missing the merge must refuse as a whole, although the text file is
    // present in both runs.
    EXPECT_EQ(target->mergeContent(*source), recordingHere);
    if (!recordingHere) {
      EXPECT_EQ(fileForm(*target), before);
      continue;
    }
    ASSERT_EQ(target->mediaContainer()->mediaEntryTable().size(), 1u);
    const auto copy = target->mediaContainer()->mediaEntryTable().begin()->second;
    // The copy needs a file of its own under a new id, since the source's files go with the
    // source.
    EXPECT_NE(copy->fileId(), "REC-BELL");
    EXPECT_EQ(FileStore::read(*copy->mediaFileURL(copy->fileId())), QByteArray("bong"));
    EXPECT_EQ(FileStore::read(*MediaEntryData::textFileURL(copy->textFileId())), QByteArray("The bell"));
  }
}

TEST_F(ObjectLocalDataTest, MergedEntriesReferToTheCopiesNotToTheSourcesEntries) {
  const auto source = ObjectLocalData::create();
  const auto speak = MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, std::nullopt, std::nullopt);
  const auto soundtrack = MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, std::nullopt, std::nullopt);
  const auto avatar = MediaEntryLocalData::initNew(MediaEntryData::MediaType::avatar, std::nullopt, std::nullopt);
  // The two entries name each other, so whichever is copied first refers to an entry that has no
  // copy yet. References can only be translated once the new ids of both are known.
  soundtrack->setTagValue(MediaEntryData::parentSoundtrackKey, speak->mediaId());
  soundtrack->setTagValue(MediaEntryData::prefPrevSpeakIdKey, speak->mediaId());
  speak->setTagValue(MediaEntryData::prefNextSpeakIdKey, soundtrack->mediaId());
  speak->setTagValue(MediaEntryData::avatarMediaIdKey, QStringLiteral("NOT-COPIED"));
  for (const auto& entry : {speak, soundtrack, avatar}) source->mediaContainer()->addMediaEntry(entry);
  source->setTagValue(ObjectData::avatarMediaIdTag, avatar->mediaId());
  const auto target = ObjectLocalData::create();

  ASSERT_TRUE(target->mergeContent(*source));
  const auto& copies = target->mediaContainer()->mediaEntryTable();
  ASSERT_EQ(copies.size(), 3u);
  QSet<QString> sourceIds{speak->mediaId(), soundtrack->mediaId(), avatar->mediaId()};
  std::shared_ptr<MediaEntryData> speakCopy;
  std::shared_ptr<MediaEntryData> soundtrackCopy;
  for (const auto& [mediaId, entry] : copies) {
    EXPECT_FALSE(sourceIds.contains(mediaId)) << "every copy has an id of its own";
    // The copies have new ids, so they are recognised by their tags: only the soundtrack has a
    // parent, and of the others only the speak entry has a successor. The avatar copy matches
    // neither and is checked through the object's tag.
    if (entry->tagValue(MediaEntryData::parentSoundtrackKey)) soundtrackCopy = entry;
    else if (entry->tagValue(MediaEntryData::prefNextSpeakIdKey)) speakCopy = entry;
  }
  ASSERT_TRUE(speakCopy && soundtrackCopy);
  EXPECT_EQ(soundtrackCopy->tagValue(MediaEntryData::parentSoundtrackKey), speakCopy->mediaId());
  EXPECT_EQ(soundtrackCopy->tagValue(MediaEntryData::prefPrevSpeakIdKey), speakCopy->mediaId());
  EXPECT_EQ(speakCopy->tagValue(MediaEntryData::prefNextSpeakIdKey), soundtrackCopy->mediaId());
  EXPECT_EQ(speakCopy->tagValue(MediaEntryData::avatarMediaIdKey), QStringLiteral("NOT-COPIED"))
      << "a reference outside the copied entries stays as it was";
  const auto avatarCopy = target->tagValue(ObjectData::avatarMediaIdTag);
  ASSERT_TRUE(avatarCopy);
  EXPECT_TRUE(copies.count(*avatarCopy)) << "the object's avatar is the copied avatar";
  EXPECT_EQ(source->tagValue(ObjectData::avatarMediaIdTag), avatar->mediaId()) << "the source is unchanged";
}

}  // namespace

}  // namespace object_local_data_test
