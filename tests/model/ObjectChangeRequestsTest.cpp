/*
 * Checks which requests an edited local object makes of the server, in what order, and what the
 * server's answers do to it. The commit helper runs commitChanges with a sender that records
 * messages instead of sending them. The recorded message is kept so that a test can call its
 * responseHandler later and play the server's answer. The tests use two kinds of object: a local
 * copy of one the server already has, and a new one that is in the local world alone and counts as
 * never published.
 */
#include <QDir>

#include "core/FileSystemManager.h"
#include "model/ActivatorLocalData.h"
#include "model/CodableTextMessage.h"
#include "model/LocalObjectFixture.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "support/TestSupport.h"

namespace object_change_requests_test {

namespace {

struct Sent {
  QString command;
  QStringList path;
  QString params;
  std::shared_ptr<CodableTextMessage> message;
};

class ObjectChangeRequestsTest : public LocalObjectFixture {
 protected:
  // Collects the messages in the order commitChanges hands them over; the sender returns true, so
  // each counts as accepted. The messages must be CodableTextMessage objects, since the cast would
  // otherwise give a null pointer that the next line dereferences.
  std::vector<Sent> commit(ObjectLocalData& object, bool* result = nullptr) {
    std::vector<Sent> sent;
    const bool answer =
        object.commitChanges(ChangeScope::all, false, [&sent](const QStringList& path, const auto& out) {
          const auto message = std::dynamic_pointer_cast<CodableTextMessage>(out);
          sent.push_back({message->command, path, message->commandParams, message});
          return true;
        });
    if (result) *result = answer;
    return sent;
  }

  static std::vector<std::pair<QString, QString>> commandsAndParams(const std::vector<Sent>& sent) {
    std::vector<std::pair<QString, QString>> list;
    for (const auto& s : sent) list.emplace_back(s.command, s.params);
    return list;
  }

  std::shared_ptr<ObjectLocalData> newObject() {
    auto object = ObjectLocalData::create(ObjectData::ObjectClass::photo);
    object->setTagValue("CreatorId", "U1");
    WorldLocalData::shared()->addObject(object);
    return object;
  }
};

// Marked for removal, the same object sends its removal alone: the server would refuse every other change of an
// object it no longer has.
TEST_F(ObjectChangeRequestsTest, PublishedObjectSendsItsMessagesInTheFixedOrderOrOnlyItsRemoval) {
  const auto object = localCopy();
  object->setTagValue("Description", "Edited");
  ASSERT_TRUE(object->removeActivator("ACT-2"));
  object->findActivator("ACT-1")->setTagValue("ForeignCode", "999");
  const auto added = ActivatorLocalData::initCodeActivator("NEW");
  ASSERT_TRUE(object->addNewActivator(added));
  ASSERT_TRUE(
      std::dynamic_pointer_cast<MediaContainerLocalData>(object->mediaContainer())->removeMediaEntry("MEDIA-1"));

  bool result = false;
  const auto sent = commit(*object, &result);
  EXPECT_TRUE(result);
  ASSERT_GE(sent.size(), 5U);
  // A tag change is addressed to the item itself, so its path ends in that item; adding or
  // removing goes to the parent, with the item's id in the params. The object has no parent, so
  // its own removal has an empty path.
  const QStringList objectPath{"object:OBJ-1"};
  EXPECT_EQ(sent[0].command, "setTags");
  EXPECT_EQ(sent[0].path, objectPath);
  // Activators in id order: the edited copy, its removal marker, the new one.
  const std::vector<std::tuple<QString, QStringList, QString>> activatorMessages{
      {"setTags", QStringList{"object:OBJ-1", "activator:ACT-1"}, ""},
      {"remove", objectPath, "activator:ACT-2"},
      {"addNew", objectPath, "activator:" + added->activatorId()},
  };
  std::vector<std::tuple<QString, QStringList, QString>> sentActivatorMessages;
  for (size_t i = 1; i < 4; ++i) sentActivatorMessages.emplace_back(sent[i].command, sent[i].path, sent[i].params);
  // With both lists sorted by params, positions 1 to 3 must hold exactly these three messages, in
  // whatever order they came.
  std::sort(sentActivatorMessages.begin(), sentActivatorMessages.end(),
            [](const auto& a, const auto& b) { return std::get<2>(a) < std::get<2>(b); });
  auto expected = activatorMessages;
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return std::get<2>(a) < std::get<2>(b); });
  EXPECT_EQ(sentActivatorMessages, expected);
  EXPECT_EQ(sent[4].command, "remove") << "the media container's messages come last";
  EXPECT_EQ(sent[4].params, "MEDIA-1");

  // No answer has come for the first commit, so those edits are still waiting; the mark alone must
  // hold them back.
  object->setToBeDeleted(true);
  const auto removal = commit(*object, &result);
  EXPECT_TRUE(result);
  ASSERT_EQ(removal.size(), 1U);
  EXPECT_EQ(removal[0].command, "remove");
  EXPECT_EQ(removal[0].path, QStringList());
  EXPECT_EQ(removal[0].params, "object:OBJ-1");
  EXPECT_EQ(removal[0].message->description, "Remove object OBJ-1");
}

TEST_F(ObjectChangeRequestsTest, NeverPublishedObjectSendsOnlyItsAddNewWithEverything) {
  const auto object = newObject();
  ASSERT_TRUE(object->addNewActivator(ActivatorLocalData::initCodeActivator("CODE")));

  const auto sent = commit(*object);
  ASSERT_EQ(commandsAndParams(sent),
            (std::vector<std::pair<QString, QString>>{{"addNew", "object:" + object->objectId()}}));
  EXPECT_EQ(sent[0].path, QStringList());
  EXPECT_TRUE(sent[0].message->messageText().contains("CODE"));
  EXPECT_FALSE(sent[0].message->messageText().contains("lastAccessTime")) << "per-user keys stay on the device";
}

TEST_F(ObjectChangeRequestsTest, NeverPublishedObjectMarkedForDeletionIsRemovedHereAndNotPublished) {
  const auto object = newObject();
  object->saveToFile();
  const QString file = QDir(FileSystemManager::shared()->directoryPath(FileSystemManager::FileType::objects))
                           .filePath(object->objectId() + ".local.json");
  ASSERT_TRUE(QFile::exists(file));
  object->setToBeDeleted(true);
  ASSERT_TRUE(object->hasChangesToCommit(ChangeScope::all, false));

  // Starts as true so that the false below must come from commitChanges, which sent nothing. The
  // pointer held by the test keeps the object alive while the world drops it and its file goes.
  bool result = true;
  EXPECT_TRUE(commit(*object, &result).empty());
  EXPECT_FALSE(result);
  EXPECT_FALSE(WorldLocalData::shared()->findObject(object->objectId()));
  EXPECT_FALSE(QFile::exists(file));
}

TEST_F(ObjectChangeRequestsTest, ObjectRemovalNeedsTheRightToRemove) {
  SettingsManager::shared()->userData()->setUserId(QStringLiteral("U2"));
  const auto object = localCopy();
  object->setToBeDeleted(true);
  EXPECT_TRUE(commit(*object).empty());
  EXPECT_TRUE(object->hasChangesToCommit(ChangeScope::own, false));
}

TEST_F(ObjectChangeRequestsTest, MissingPicturesAndRecordingsAreNotPublishedAsEmptyData) {
  const auto object = newObject();
  const auto container = std::dynamic_pointer_cast<MediaContainerLocalData>(object->mediaContainer());
  ASSERT_TRUE(container->addNewMediaEntry(
      MediaEntryLocalData::initNew(MediaEntryData::MediaType::avatar, QStringLiteral("NO-SUCH-FILE"), std::nullopt),
      std::nullopt));
  bool result = true;
  // One picture that cannot be read holds back the whole addNew, because the object would
  // otherwise be published with an empty one.
  EXPECT_TRUE(commit(*object, &result).empty());
  EXPECT_FALSE(result);

  const auto published = localCopy();
  ASSERT_TRUE(published->addNewActivator(ActivatorLocalData::initSightActivator(
      QStringLiteral("SIGHT-WITHOUT-PICTURE"), *AcquisitionInfo::create(), QImage(), 0, 0, 1)));
  // Here the activator would be a message of its own, so the check is that no message carries its
  // id; others may be sent.
  for (const auto& s : commit(*published)) EXPECT_NE(s.params, "activator:SIGHT-WITHOUT-PICTURE");
}

TEST_F(ObjectChangeRequestsTest, WhatCountsAsAChangeToCommit) {
  const auto object = localCopy();
  EXPECT_FALSE(object->hasChangesToCommit(ChangeScope::all, false));
  ASSERT_TRUE(object->removeActivator("ACT-1"));
  EXPECT_TRUE(object->hasChangesToCommit(ChangeScope::all, false));
  EXPECT_TRUE(object->hasChangesToCommit(ChangeScope::children, false));
  EXPECT_FALSE(object->hasChangesToCommit(ChangeScope::own, false)) << "markers are sub-items";
  EXPECT_FALSE(object->hasChangesToCommit(ChangeScope::all, true));
  // A value outside the enumeration matches no scope and answers false, rather than being treated
  // as all.
  EXPECT_FALSE(object->hasChangesToCommit(static_cast<ChangeScope>(7), false));
  EXPECT_TRUE(newObject()->hasChangesToCommit(ChangeScope::own, false));
}

TEST_F(ObjectChangeRequestsTest, AnswersToAnActivatorRemoval) {
  struct Case {
    ServerCommitState state;
    bool markerStays;
  };
  // A removed activator stays in the map as a marker under its id until the server confirms. With
  // commited the entry for ACT-2 is erased and nothing is left to commit; with the other states it
  // remains, and the removal still counts as a change to send.
  const std::vector<Case> cases{{ServerCommitState::commited, false},
                                // Held for approval: the server still has the activator.
                                {ServerCommitState::pending, true},
                                {ServerCommitState::failed, true},
                                {ServerCommitState::conflicted, true}};
  for (const auto& c : cases) {
    const auto object = localCopy();
    ASSERT_TRUE(object->removeActivator("ACT-2"));
    const auto sent = commit(*object);
    ASSERT_EQ(sent.size(), 1U);
    // Set by hand between commit and answer, so that the false below shows the answer itself marks
    // the object as out of step with its file, whichever state it brings.
    object->setSyncWithFile(true);
    sent[0].message->responseHandler(c.state);
    EXPECT_EQ(object->activators().count("ACT-2") == 1, c.markerStays) << static_cast<int>(c.state);
    EXPECT_EQ(object->hasChangesToCommit(ChangeScope::all, false), c.markerStays);
    EXPECT_FALSE(object->isSyncWithFile());
  }
}

TEST_F(ObjectChangeRequestsTest, AnsweredObjectRemovalTakesTheObjectOutOfBothWorlds) {
  const auto object = localCopy();
  object->setToBeDeleted(true);
  const auto sent = commit(*object);
  ASSERT_EQ(sent.size(), 1U);

  // The same handler is called twice: failed must leave the object in place without using the
  // handler up, so that commited can still remove it.
  sent[0].message->responseHandler(ServerCommitState::failed);
  EXPECT_TRUE(WorldLocalData::shared()->findObject("OBJ-1"));
  sent[0].message->responseHandler(ServerCommitState::commited);
  EXPECT_FALSE(WorldLocalData::shared()->findObject("OBJ-1"));
  EXPECT_FALSE(WorldServerData::shared()->findObject("OBJ-1"));
}

TEST_F(ObjectChangeRequestsTest, RevertShowsTheServerCopyAgain) {
  const auto object = localCopy();
  object->setTagValue("ObjectCoords", "lat:1.000000,lon:2.000000,rad:3.000000");
  object->setTagValue("Description", "Edited");
  object->setToBeDeleted(true);
  ASSERT_TRUE(object->removeActivator("ACT-1"));
  // Counted after the edits, since setting ObjectCoords may already have asked for an address. A
  // higher count then belongs to the revert, and the last request must be for 48.1234, 11.5 and
  // not for the edited 1, 2.
  const size_t requestsBefore = geocoding->requests.size();

  object->revertChanges(ChangeScope::all);
  EXPECT_TRUE(object->tags().empty());
  EXPECT_FALSE(object->isToBeDeleted());
  EXPECT_TRUE(object->findActivator("ACT-1"));
  EXPECT_FALSE(object->hasChangesToCommit(ChangeScope::all, false));
  ASSERT_GT(geocoding->requests.size(), requestsBefore);
  EXPECT_EQ(geocoding->requests.back(), std::make_pair(48.1234, 11.5)) << "the address is asked for the server's place";

  const auto unpublished = newObject();
  // With no server copy to go back to, reverting an unpublished object means taking it out of the
  // local world.
  unpublished->revertChanges(ChangeScope::all);
  EXPECT_FALSE(WorldLocalData::shared()->findObject(unpublished->objectId()));
}

}  // namespace

}  // namespace object_change_requests_test
