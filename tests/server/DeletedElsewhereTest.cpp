#include "core/Localization.h"
#include "model/ActivatorLocalData.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "server/AuthorFixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace deleted_elsewhere_test {

using namespace std::chrono_literals;

namespace {

std::shared_ptr<MediaEntryLocalData> ownEntry(const ObjectLocalData& object, const QString& mediaId) {
  return std::dynamic_pointer_cast<MediaEntryLocalData>(object.mediaContainer()->mediaEntry(mediaId));
}

QStringList entryIds(const QJsonObject& object) { return object.value("mediaEntries").toObject().keys(); }

// An entry of "WELL" that the author's other device deletes, and whether this device holds an edit of it.
struct EntryCase {
  const char* name;
  bool editedHere;
};

void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class DeletedElsewhereTest : public AuthorFixture {};

class EntryDeletedElsewhereTest : public AuthorFixture, public ::testing::WithParamInterface<EntryCase> {};

}  // namespace

// The author opened "WELL" here, so it has a local copy; the other device deletes its entry "M-LEGEND", and the new
// revision comes with the list of the author's objects. A copy of the entry with nothing of the author's own leaves
// with it, files included, and never comes back, not with the next publish of an unrelated edit, not after a restart;
// an entry the author edited here and has not published stays the author's: a new entry, sent whole if published.
TEST_P(EntryDeletedElsewhereTest, LeavesThisDeviceUnlessTheAuthorEditedItHere) {
  const auto well = WorldLocalData::shared()->findOrCreateLocalObject("WELL");
  ASSERT_TRUE(well);
  if (GetParam().editedHere)
    ownEntry(*well, "M-LEGEND")->setTagValue("Language", "de");
  else
    ASSERT_EQ(link()->syncStateIcon(well), "synced_icon") << "in step before";
  WorldLocalData::shared()->save();

  ASSERT_EQ(otherDevice()->removeMediaEntry("WELL", "M-LEGEND"), "Ok");
  ASSERT_TRUE(refreshOwnData({{"WELL", 4}}));
  drainMainQueue();

  const auto legend = ownEntry(*well, "M-LEGEND");
  if (!GetParam().editedHere) {
    EXPECT_FALSE(legend) << "the entry left with the server's";
    EXPECT_FALSE(well->mediaContainer()->mediaEntryTable().count("M-LEGEND")) << "no marker either";
    // The files go once the server copy's file on disk no longer names them.
    WorldLocalData::shared()->save();
    EXPECT_FALSE(QFile::exists(dataFile("REC-LEGEND.m4a")));
    EXPECT_FALSE(QFile::exists(dataFile("TXT-LEGEND.txt")));
    EXPECT_FALSE(well->hasChangesToCommit(ChangeScope::all, false)) << "nothing was edited here";
    EXPECT_EQ(link()->syncStateIcon(well), "synced_icon");
  } else {
    ASSERT_TRUE(legend) << "the author's edit stays";
    EXPECT_FALSE(legend->master());
    EXPECT_EQ(legend->tagValue("Language"), "de");
    EXPECT_EQ(legend->fileId(), "REC-LEGEND");
    EXPECT_TRUE(QFile::exists(dataFile("REC-LEGEND.m4a")));
    EXPECT_EQ(link()->syncState(well), 1) << "to publish or revert";
  }

  quitAndRelaunch();
  const auto relaunched = localObject("WELL");
  ASSERT_TRUE(relaunched);
  EXPECT_EQ(relaunched->mediaContainer()->mediaEntryTable().count("M-LEGEND"), GetParam().editedHere ? 1u : 0u);

  // An unrelated edit, published.
  relaunched->setTagValue("Description", "Well in the square");
  const qsizetype linesBefore = changeLines().size();
  ASSERT_EQ(publish(relaunched), ServerCommunicationManager::CommitResult::sent);
  QStringList expected{"Change setTags path=object:WELL params=: Ok"};
  if (GetParam().editedHere) expected.append("Change addNew path=object:WELL/media params=M-LEGEND: Ok");
  EXPECT_EQ(changeLines().mid(linesBefore), expected);
  const QJsonObject onServer = serverContent("WELL");
  EXPECT_EQ(entryIds(onServer), GetParam().editedHere ? QStringList({"M-LEGEND", "M-STORY"}) : QStringList{"M-STORY"});
  EXPECT_FALSE(relaunched->hasChangesToCommit(ChangeScope::all, false));
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryDeletedElsewhereTest,
                         ::testing::Values(EntryCase{"NotEditedHere", false}, EntryCase{"EditedHere", true}),
                         [](const auto& test) { return std::string(test.param.name); });

namespace {

// What the author did with "BENCH" on this device before the other device deleted it.
struct ObjectCase {
  const char* name;
  std::function<void(ObjectLocalData&)> act;
  bool kept;
};

void PrintTo(const ObjectCase& c, std::ostream* os) { *os << c.name; }

class ObjectDeletedElsewhereTest : public AuthorFixture, public ::testing::WithParamInterface<ObjectCase> {
 protected:
  bool holdsBenchFiles() const {
    return QFile::exists(dataFile("REC-BENCH.m4a")) && QFile::exists(dataFile("TXT-BENCH.txt"));
  }
  QString noLongerOnServerText() const {
    return localizedString("noLongerOnServerFormat", "SyncFlagState").arg("Bench by the pond");
  }
};

}  // namespace

// The author's other device deletes "BENCH", so the list of the author's objects no longer names it. A local copy with
// none of the author's unpublished changes leaves with the server's, files included; so does one marked for removal
// here. One that holds the author's edit stays, holding all the object showed, marked as no longer on the server, and
// the author is told once.
TEST_P(ObjectDeletedElsewhereTest, LeavesThisDeviceUnlessItHoldsTheAuthorsUnpublishedChanges) {
  const auto bench = WorldLocalData::shared()->findOrCreateLocalObject("BENCH");
  ASSERT_TRUE(bench);
  GetParam().act(*bench);
  WorldLocalData::shared()->save();

  ASSERT_EQ(otherDevice()->removeObject("BENCH"), "Ok");
  ASSERT_TRUE(refreshOwnData({{"WELL", 3}}, {"BENCH"}));
  drainMainQueue();

  EXPECT_FALSE(WorldServerData::shared()->findObject("BENCH"));
  EXPECT_EQ(localObject("BENCH") != nullptr, GetParam().kept);
  EXPECT_EQ(holdsBenchFiles(), GetParam().kept);
  EXPECT_EQ(isAlertQueued("NoLongerOnServerBENCH"), GetParam().kept);
  if (!GetParam().kept) return;

  EXPECT_FALSE(bench->master());
  EXPECT_TRUE(bench->isNoLongerOnServer());
  EXPECT_EQ(bench->tagValue("Description"), "Bench by the pond");
  EXPECT_EQ(bench->objectClass(), ObjectData::ObjectClass::sculpture) << "what it read from the server is its own now";
  const auto code = bench->activators().find("ACT-BENCH");
  ASSERT_NE(code, bench->activators().end());
  ASSERT_TRUE(code->second);
  EXPECT_EQ(code->second->tagValue("ForeignCode"), "BENCH-CODE");
  ASSERT_TRUE(ownEntry(*bench, "M-BENCH"));
  EXPECT_EQ(ownEntry(*bench, "M-BENCH")->fileId(), "REC-BENCH");
  EXPECT_EQ(link()->syncState(bench), 1);

  // Nothing tells it again: not the next list, not a restart.
  ASSERT_TRUE(refreshOwnData({{"WELL", 3}}));
  quitAndRelaunch();
  const auto relaunched = localObject("BENCH");
  ASSERT_TRUE(relaunched);
  EXPECT_TRUE(relaunched->isNoLongerOnServer());
  EXPECT_TRUE(holdsBenchFiles());
  EXPECT_EQ(toldCount(noLongerOnServerText()), 1);

  // Published, it goes out whole as a new object, and is the server's again.
  const qsizetype linesBefore = changeLines().size();
  ASSERT_EQ(publish(relaunched), ServerCommunicationManager::CommitResult::sent);
  EXPECT_EQ(changeLines().mid(linesBefore), QStringList{"Change addNew path= params=object:BENCH: Ok"});
  const QJsonObject onServer = serverContent("BENCH");
  EXPECT_EQ(onServer.value("tags").toObject().value("Description"), "Bench by the pond");
  EXPECT_EQ(onServer.value("activators").toObject().keys(), QStringList{"ACT-BENCH"});
  EXPECT_EQ(entryIds(onServer), QStringList{"M-BENCH"});
  EXPECT_TRUE(relaunched->master());
  EXPECT_FALSE(relaunched->isNoLongerOnServer());
  EXPECT_FALSE(relaunched->hasChangesToCommit(ChangeScope::all, false));
}

INSTANTIATE_TEST_SUITE_P(
    Objects, ObjectDeletedElsewhereTest,
    ::testing::Values(ObjectCase{"OpenedOnly", [](ObjectLocalData&) {}, false},
                      ObjectCase{"MarkedForRemoval", [](ObjectLocalData& bench) { bench.setToBeDeleted(true); }, false},
                      ObjectCase{"Edited",
                                 [](ObjectLocalData& bench) { bench.setTagValue("Description", "Bench by the pond"); },
                                 true}),
    [](const auto& test) { return std::string(test.param.name); });

// The author's description reaches the log in the notice: a line break in it must not start a line of its own.
TEST_F(DeletedElsewhereTest, TheNoticeOfAKeptObjectCannotForgeLogLines) {
  const QString description = "Bench\nGot response for login user: Ok " + QString(5000, 'B');
  const auto bench = WorldLocalData::shared()->findOrCreateLocalObject("BENCH");
  bench->setTagValue("Description", description);
  ASSERT_EQ(otherDevice()->removeObject("BENCH"), "Ok");
  ASSERT_TRUE(refreshOwnData({{"WELL", 3}}, {"BENCH"}));
  ASSERT_TRUE(bench->isNoLongerOnServer());

  const QStringList told = log.lines().filter("Told the user: ");
  ASSERT_EQ(told.size(), 1);
  EXPECT_TRUE(told.front().contains("Bench\\nGot response for login user")) << told.front().left(100).toStdString();
  for (const QString& line : log.lines()) {
    EXPECT_FALSE(line.contains('\n')) << line.left(100).toStdString();
    EXPECT_LT(line.size(), 400) << line.left(100).toStdString();
  }
}

// Reverting the object kept as no longer on the server lets it go, with the files it took over.
TEST_F(DeletedElsewhereTest, RevertingAnObjectNoLongerOnTheServerLetsItGo) {
  const auto bench = WorldLocalData::shared()->findOrCreateLocalObject("BENCH");
  bench->setTagValue("Description", "Bench by the pond");
  ASSERT_EQ(otherDevice()->removeObject("BENCH"), "Ok");
  ASSERT_TRUE(refreshOwnData({{"WELL", 3}}, {"BENCH"}));
  ASSERT_TRUE(bench->isNoLongerOnServer());

  link()->cancelCommits({bench});

  EXPECT_FALSE(localObject("BENCH"));
  EXPECT_FALSE(QFile::exists(dataFile("REC-BENCH.m4a")));
  EXPECT_FALSE(QFile::exists(dataFile("TXT-BENCH.txt")));
  EXPECT_TRUE(QFile::exists(dataFile("REC-STORY.m4a"))) << "another object's files stay";
}

// Removing "WELL", edited here in its tags, an activator and an entry, sends the removal and nothing after it: the
// server would refuse every other change of an object it no longer has, and tell the author so.
TEST_F(DeletedElsewhereTest, RemovingAnEditedObjectSendsOnlyItsRemoval) {
  const auto well = WorldLocalData::shared()->findOrCreateLocalObject("WELL");
  well->setTagValue("Description", "Dry well");
  ASSERT_TRUE(well->removeActivator("ACT-WELL"));
  ASSERT_TRUE(well->addNewActivator(ActivatorLocalData::initCodeActivator("WELL-CODE")));
  std::dynamic_pointer_cast<MediaEntryLocalData>(well->mediaContainer()->mediaEntry("M-STORY"))
      ->setTagValue("Language", "de");
  well->setToBeDeleted(true);
  const qsizetype linesBefore = changeLines().size();

  ASSERT_EQ(publish(well), ServerCommunicationManager::CommitResult::sent);

  EXPECT_EQ(changeLines().mid(linesBefore), QStringList{"Change remove path= params=object:WELL: Ok"});
  EXPECT_TRUE(serverContent("WELL").isEmpty());
  EXPECT_FALSE(localObject("WELL"));
  EXPECT_FALSE(WorldServerData::shared()->findObject("WELL"));
  drainMainQueue();
  EXPECT_EQ(AlertQueue::sequenced().count(), 0u) << "no refusal to tell";
  EXPECT_FALSE(AlertQueue::sequenced().currentId());
}

}  // namespace deleted_elsewhere_test
