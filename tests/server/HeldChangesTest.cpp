#include "core/Localization.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "server/AuthorFixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace held_changes_test {

using namespace std::chrono_literals;

namespace {

// The approver's decision on the change the stand-in holds.
struct Decision {
  const char* name;
  bool approved;
};

void PrintTo(const Decision& decision, std::ostream* os) { *os << decision.name; }

const auto decisions = ::testing::Values(Decision{"Approved", true}, Decision{"Refused", false});

std::string decisionName(const ::testing::TestParamInfo<Decision>& info) { return info.param.name; }

// The author publishes while the stand-in holds every change of the kind for approval, as a server does with the
// changes of authors it does not trust yet.
class HeldChangesTest : public AuthorFixture {
 protected:
  void holdNext(const QString& command) { server->send({{"changeAnswers", QJsonObject{{command, "Pending"}}}}); }

  void decide(bool approved) { server->send({{approved ? "approvePending" : "refusePending", true}}); }

  // The guide asks about the user's held changes, as its periodic step does, and waits for the answer.
  void ask() {
    const qsizetype answers = log.lines().filter(" pending message IDs").size();
    link()->getPendingMessageIds(*SettingsManager::shared()->userData());
    ASSERT_TRUE(waitUntil([&] { return log.lines().filter(" pending message IDs").size() > answers; }, 15s));
  }

  // The guide asks and settles what the server let go: the object is fetched anew.
  void askAndSettle() {
    ASSERT_NO_FATAL_FAILURE(ask());
    ASSERT_TRUE(waitUntil([] { return link()->pendingMessageSenders().empty(); }, 15s));
    drainMainQueue();
  }

  void expectAwaitingAcceptance(const std::shared_ptr<ObjectLocalData>& object) {
    EXPECT_EQ(link()->syncStateIcon(object), "pending_changes_icon");
    EXPECT_EQ(link()->syncState(object), 0) << "nothing to send again meanwhile";
    EXPECT_TRUE(link()->keepsOnClearing(*object));
  }

  void expectToPublishAgain(const std::shared_ptr<ObjectLocalData>& object) {
    EXPECT_EQ(link()->syncStateIcon(object), "to_commit_icon");
    EXPECT_EQ(link()->syncState(object), 1);
  }

  void expectInStep(const std::shared_ptr<ObjectLocalData>& object) {
    EXPECT_EQ(link()->syncStateIcon(object), "synced_icon");
    EXPECT_EQ(link()->syncState(object), 0);
  }

  qsizetype toldNotAccepted(const QString& name) const {
    return toldCount(localizedString("notAcceptedFormat", "SyncFlagState").arg(name));
  }
};

class HeldEditTest : public HeldChangesTest, public ::testing::WithParamInterface<Decision> {};
class HeldNewObjectTest : public HeldChangesTest, public ::testing::WithParamInterface<Decision> {};

}  // namespace

// The author's edit of "WELL" is held: the author's value stays on the device, through a quit and clearing, while the
// server copy shows what the server holds. Once the server stops listing the change, the object is fetched anew: an
// approved edit is the server's and the object is in step; a refused one is the author's work again, still to
// publish, and the author is told once.
TEST_P(HeldEditTest, StaysTheAuthorsUntilTheServerSettlesIt) {
  holdNext("setTags");
  const auto well = WorldLocalData::shared()->findOrCreateLocalObject("WELL");
  well->setTagValue("Description", "Well in the square");
  ASSERT_EQ(publish(well), ServerCommunicationManager::CommitResult::sent);
  ASSERT_EQ(link()->pendingMessageSenders().size(), 1u);
  EXPECT_EQ(well->tags().count("Description"), 1u) << "the author's value stays while the change is held";
  EXPECT_EQ(WorldServerData::shared()->findObject("WELL")->tagValue("Description"), "Well");
  expectAwaitingAcceptance(well);

  quitAndRelaunch();
  link()->clearObjects();
  const auto kept = localObject("WELL");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->tagValue("Description"), "Well in the square");
  ASSERT_NO_FATAL_FAILURE(ask());
  EXPECT_EQ(link()->pendingMessageSenders().size(), 1u) << "still listed, so still held";
  expectAwaitingAcceptance(kept);

  decide(GetParam().approved);
  ASSERT_NO_FATAL_FAILURE(askAndSettle());

  const QString onServer = serverContent("WELL").value("tags").toObject().value("Description").toString();
  EXPECT_EQ(WorldServerData::shared()->findObject("WELL")->tagValue("Description"), onServer);
  EXPECT_EQ(kept->tagValue("Description"), "Well in the square") << "nothing of the author's is lost";
  if (GetParam().approved) {
    EXPECT_EQ(onServer, "Well in the square");
    EXPECT_EQ(kept->tags().count("Description"), 0u) << "the server holds it now";
    expectInStep(kept);
  } else {
    EXPECT_EQ(onServer, "Well");
    expectToPublishAgain(kept);
  }
  ASSERT_NO_FATAL_FAILURE(ask());
  EXPECT_EQ(toldNotAccepted("Well in the square"), GetParam().approved ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Decisions, HeldEditTest, decisions, decisionName);

// A new object held for approval is not on the server's side of the device yet, and stays the author's with its
// recording through a quit and clearing; refused, it is still to publish, and clearing keeps it.
TEST_P(HeldNewObjectTest, IsTheAuthorsWorkUntilTheServerAcceptsIt) {
  holdNext("addNew");
  writeFile(dataFile("REC-SKETCH.m4a"), "recorded sound");
  const auto sketch = ObjectLocalData::create(ObjectData::ObjectClass::sculpture);
  const QString sketchId = sketch->objectId();
  sketch->setTagValue(TaggableData::creatorIdKey, userId);
  sketch->setTagValue("Description", "Fountain sketch");
  const auto spoken = MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, "REC-SKETCH", std::nullopt);
  spoken->setTagValue("Language", "en");
  ASSERT_TRUE(std::dynamic_pointer_cast<MediaContainerLocalData>(sketch->mediaContainer())
                  ->addNewMediaEntry(spoken, std::nullopt));
  WorldLocalData::shared()->addObject(sketch);
  ASSERT_EQ(publish(sketch), ServerCommunicationManager::CommitResult::sent);
  ASSERT_EQ(link()->pendingMessageSenders().size(), 1u);
  EXPECT_FALSE(sketch->master());
  EXPECT_FALSE(WorldServerData::shared()->findObject(sketchId)) << "the server does not hold it yet";
  expectAwaitingAcceptance(sketch);

  quitAndRelaunch();
  link()->clearObjects();
  const auto kept = localObject(sketchId);
  ASSERT_TRUE(kept);
  EXPECT_TRUE(QFile::exists(dataFile("REC-SKETCH.m4a")));
  expectAwaitingAcceptance(kept);

  decide(GetParam().approved);
  ASSERT_NO_FATAL_FAILURE(askAndSettle());

  EXPECT_EQ(serverContent(sketchId).isEmpty(), !GetParam().approved);
  EXPECT_EQ(WorldServerData::shared()->findObject(sketchId) != nullptr, GetParam().approved);
  ASSERT_EQ(localObject(sketchId), kept);
  if (GetParam().approved) {
    EXPECT_TRUE(kept->master());
    expectInStep(kept);
  } else {
    EXPECT_FALSE(kept->master());
    expectToPublishAgain(kept);
    link()->clearObjects();
    EXPECT_EQ(localObject(sketchId), kept) << "clearing keeps what is still to publish";
  }
  EXPECT_TRUE(QFile::exists(dataFile("REC-SKETCH.m4a")));
  EXPECT_EQ(toldNotAccepted("Fountain sketch"), GetParam().approved ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Decisions, HeldNewObjectTest, decisions, decisionName);

// Ada's held edit is hers: while Ben is signed in, the guide asks only about Ben's changes, so the approval is not
// settled, nor the change dropped, and clearing and a quit keep Ada's value; once Ada signs in again it is settled.
TEST_F(HeldChangesTest, BelongsToTheUserWhoMadeItAcrossSignIns) {
  holdNext("setTags");
  const auto well = WorldLocalData::shared()->findOrCreateLocalObject("WELL");
  well->setTagValue("Description", "Well in the square");
  ASSERT_EQ(publish(well), ServerCommunicationManager::CommitResult::sent);
  ASSERT_EQ(link()->pendingMessageSenders().size(), 1u);

  ASSERT_TRUE(signIn(benEmail, benPasswordHash));
  decide(true);
  ASSERT_NO_FATAL_FAILURE(ask());
  EXPECT_TRUE(log.contains("Got 0 pending message IDs")) << "Ben has none";
  EXPECT_EQ(link()->pendingMessageSenders().size(), 1u);
  quitAndRelaunch();
  link()->clearObjects();
  const auto kept = localObject("WELL");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->tagValue("Description"), "Well in the square");
  expectAwaitingAcceptance(kept);

  ASSERT_TRUE(signIn(adaEmail, passwordHash));
  ASSERT_NO_FATAL_FAILURE(askAndSettle());
  EXPECT_EQ(kept->tagValue("Description"), "Well in the square");
  EXPECT_EQ(kept->tags().count("Description"), 0u) << "approved, so the server holds it";
  expectInStep(kept);
}

// An update finds the held changes' file of an earlier version, which named each change's object alone: the change is
// the signed-in user's, awaits acceptance through the start, and is settled once the server lets it go.
TEST_F(HeldChangesTest, AChangeKeptByAnEarlierVersionIsTheSignedInUsersAndIsSettled) {
  holdNext("setTags");
  const auto well = WorldLocalData::shared()->findOrCreateLocalObject("WELL");
  well->setTagValue("Description", "Well in the square");
  ASSERT_EQ(publish(well), ServerCommunicationManager::CommitResult::sent);
  ASSERT_EQ(link()->pendingMessageSenders().size(), 1u);
  const QString messageId = link()->pendingMessageSenders().begin()->first;
  writeFile(*ServerCommunicationManager::pendingMessagesFileUrl(false),
            QJsonDocument(QJsonObject{{messageId, "WELL"}}).toJson());

  quitAndRelaunch();
  ASSERT_EQ(link()->pendingMessageSenders().size(), 1u);
  EXPECT_EQ(link()->pendingMessageSenders().begin()->second.userId, userId);
  link()->savePersistentData();
  quitAndRelaunch();
  ASSERT_EQ(link()->pendingMessageSenders().size(), 1u) << "kept in the file's own form";
  const auto kept = localObject("WELL");
  ASSERT_TRUE(kept);
  expectAwaitingAcceptance(kept);

  decide(true);
  ASSERT_NO_FATAL_FAILURE(askAndSettle());
  EXPECT_EQ(kept->tagValue("Description"), "Well in the square");
  expectInStep(kept);
}

// Once the server lets a held change go, the object is fetched anew. A refusal in passing (a busy server) settles
// nothing: the object and the author's value stay, and a later query settles the change. Only an answer that the
// object does not exist counts it as gone (the author's value then stays, as no longer on the server).
TEST_F(HeldChangesTest, ASettlingFetchRefusedInPassingKeepsTheObjectAndOnlyAMissingObjectIsGone) {
  const auto forceObjectAnswer = [this](const QJsonValue& items) {
    server->send({{"forceAnswer", QJsonObject{{"objectData", items}}}});
  };
  struct Case {
    const char* name;
    const char* message;
    bool isGone;
  };
  for (const Case& c : {Case{"refused in passing", "The server is busy", false},
                        Case{"no such object", "The object does not exist", true}}) {
    SCOPED_TRACE(c.name);
    holdNext("setTags");
    const auto well = WorldLocalData::shared()->findOrCreateLocalObject("WELL");
    const QString value = QStringLiteral("Well, ") + c.name;
    well->setTagValue("Description", value);
    ASSERT_EQ(publish(well), ServerCommunicationManager::CommitResult::sent);
    const QString notSettled = QStringLiteral("Held-back change of object WELL not settled yet");
    const qsizetype notSettledBefore = log.lines().filter(notSettled).size();
    forceObjectAnswer(QJsonArray{QJsonObject{{"response", "Failed"}, {"message", c.message}}});
    decide(true);
    ASSERT_NO_FATAL_FAILURE(ask());
    ASSERT_TRUE(waitUntil(
        [&] {
          return link()->pendingMessageSenders().empty() || log.lines().filter(notSettled).size() > notSettledBefore;
        },
        15s));
    drainMainQueue();
    forceObjectAnswer(QJsonValue::Null);
    if (c.isGone) {
      EXPECT_TRUE(link()->pendingMessageSenders().empty());
      EXPECT_FALSE(WorldServerData::shared()->findObject("WELL"));
      const auto kept = localObject("WELL");
      ASSERT_TRUE(kept) << "the author's value is not on the server the device knows";
      EXPECT_TRUE(kept->isNoLongerOnServer());
      EXPECT_EQ(kept->tagValue("Description"), value);
      continue;
    }
    const auto kept = localObject("WELL");
    ASSERT_TRUE(kept) << "taken for gone";
    EXPECT_TRUE(WorldServerData::shared()->findObject("WELL"));
    EXPECT_EQ(link()->pendingMessageSenders().size(), 1u);
    EXPECT_EQ(kept->tagValue("Description"), value);
    ASSERT_NO_FATAL_FAILURE(askAndSettle());
    expectInStep(kept);
  }
}

}  // namespace held_changes_test
