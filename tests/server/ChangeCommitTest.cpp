#include "core/AlertQueue.h"
#include "core/FileSystemManager.h"
#include "core/Localization.h"
#include "core/RecordingObserver.h"
#include "model/ActivatorLocalData.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "model/WorldLocalData.h"
#include "model/WorldServerData.h"
#include "platform/app/SharedInstance.h"
#include "server/DataRequestFixture.h"
#include "server/FakeChangeSender.h"
#include "server/RequestOutcome.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace change_commit_test {

using namespace std::chrono_literals;

namespace {

using Result = ServerCommunicationManager::CommitResult;
using ObjectOutcome = RequestOutcome<DataRequestStatus, std::optional<QString>, std::optional<QString>>;

}  // namespace

// The signed-in user may do anything with objects outside groups, the worlds are linked and the server world
// holds "OBJ-1".
class ChangeCommitTest : public DataRequestFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(DataRequestFixture::SetUp());
    // The rights come before any object is fetched or published, since the tests change, add and
    // delete objects as this user.
    signInWithEveryRight();
    // As at launch, so that a newly published object finds its server copy.
    WorldLocalData::shared()->linkObjectsToServerWorld();
    // Gives each test a server copy to compare with; "OBJ-2" stays unknown to the app until a test
    // fetches it.
    ASSERT_TRUE(fetch("OBJ-1"));
  }

  void TearDown() override {
    // The time-out is static and outlives the fixture, so the short values some tests set (0.5 and
    // 1.0) would otherwise reach the tests after them.
    ServerCommunicationManager::changeMessageTimeout = 60.0;
    DataRequestFixture::TearDown();
  }

  // Blocks until the request has ended and is true only on success. Besides loading an object for
  // the first time, tests use it to bring a server copy back or up to date.
  bool fetch(const QString& objectId) {
    ObjectOutcome outcome;
    request->objectData(objectId, outcome.handler());
    return outcome.wait() && outcome.status() == DataRequestStatus::success;
  }

  static std::shared_ptr<ServerCommunicationManager> link() { return ServerCommunicationManager::shared(); }

  // True once no message waits any more, whatever the outcome: a refusal, a time-out and a lost
  // connection empty the map as well. Callers therefore check the sender's states or the object
  // afterwards.
  bool allAnswered() {
    return waitUntil([] { return link()->committingMessages().empty(); }, 15s);
  }

  void answerWith(const QString& event, const QJsonValue& answer) {
    server->send({{"changeAnswers", QJsonObject{{event, answer}}}});
  }

  // "Change <command> path=<path> params=<params>: <answer>" lines of the stand-in, in the order received.
  QStringList changeLines() {
    // The output covers the whole test so far, so a test that publishes more than once compares
    // with an earlier line count or skips the lines it has already seen.
    QStringList lines = server->errorOutput().split('\n');
    lines.removeIf([](const QString& line) { return !line.startsWith("Change "); });
    return lines;
  }

  QJsonObject serverFiles() {
    const QStringList lines = server->errorOutput().split('\n');
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
      if (line->startsWith("Content files: "))
        return QJsonDocument::fromJson(line->mid(QString("Content files: ").size()).toUtf8()).object();
    }
    return {};
  }

  // Creates the local object if the world has none yet, so editing an object that was only fetched
  // works without a further step.
  std::shared_ptr<ObjectLocalData> localCopy(const QString& objectId) {
    return WorldLocalData::shared()->findOrCreateLocalObject(objectId);
  }

  // Null if the object has no container of this type; the tests dereference the result at once, so
  // it suits objects known to have one.
  static std::shared_ptr<MediaContainerLocalData> containerOf(const ObjectLocalData& object) {
    return std::dynamic_pointer_cast<MediaContainerLocalData>(object.mediaContainer());
  }
};

TEST_F(ChangeCommitTest, ARunSkipsSendersWithNothingNewAndTellsNothingToSendFromFailure) {
  struct Case {
    const char* name;
    // One pair for each sender: whether it has changes, then whether its message can be built.
    std::vector<std::pair<bool, bool>> sendersHaveChangesAndBuild;
    Result result;
    size_t messages;
  };
  // A message that cannot be built makes the whole run report failure, yet the other sender's
  // message still goes out: hence `failed` together with one message in the last case. Unchanged
  // senders do not count towards the result.
  const std::vector<Case> cases{
      {"no senders", {}, Result::nothingToSend, 0},
      {"nothing new anywhere", {{false, true}, {false, true}}, Result::nothingToSend, 0},
      {"an unchanged sender between two changed ones", {{true, true}, {false, true}, {true, true}}, Result::sent, 2},
      {"one message cannot be built", {{true, false}, {true, true}}, Result::failed, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const qsizetype linesBefore = changeLines().size();
    std::vector<std::shared_ptr<ServerChangeSenderProtocol>> senders;
    for (const auto& [hasChanges, builds] : c.sendersHaveChangesAndBuild) {
      auto sender = std::make_shared<FakeChangeSender>();
      sender->hasChanges = hasChanges;
      sender->builds = builds;
      senders.push_back(sender);
    }
    EXPECT_EQ(link()->commitChanges(senders, "A comment"), c.result);
    EXPECT_EQ(link()->committingMessages().size(), c.messages) << "waiting before any answer";
    ASSERT_TRUE(allAnswered());
    EXPECT_EQ(size_t(changeLines().size() - linesBefore), c.messages);
  }
}

TEST_F(ChangeCommitTest, EachMessageCarriesItsIdPathParametersCommentAndData) {
  const auto sender = std::make_shared<FakeChangeSender>();
  ASSERT_EQ(link()->commitChanges({sender}, ""), Result::sent);
  // The id has to be read while the message still waits, because the entry is gone from the map
  // once it is answered.
  const QString messageId = link()->committingMessages().begin()->first;
  ASSERT_TRUE(allAnswered());
  // Comparing the whole object also proves that no further key is sent, and that an empty comment
  // and empty parameters are sent as empty strings and not left out.
  EXPECT_EQ(payloadOf("setTags"), (QJsonObject{{"id", messageId},
                                               {"path", "object:OBJ-1"},
                                               {"params", ""},
                                               {"comment", ""},
                                               {"data", R"({"Description":"Fountain at night"})"}}));
}

TEST_F(ChangeCommitTest, TheAnswerDecidesTheCommitStateAndOnlyAnAppliedChangeCounts) {
  // `applied` says whether the app's server copy shows the new value, `pending` whether the sender
  // is kept for a later query. At most one of them is true in a case, and both are false when the
  // change was refused or failed.
  struct Case {
    const char* name;
    QJsonValue answer;
    QStringList path;
    ServerCommitState state;
    bool applied;
    bool pending;
    QString responseLine;
  };
  const std::vector<Case> cases{
      {"accepted", "Ok", {"object:OBJ-1"}, ServerCommitState::commited, true, false,
       "Got response for command setTags: Ok"},
      // Held for approval: the server may still refuse it, so the server copy does not show it yet.
      {"held back", "Pending", {"object:OBJ-1"}, ServerCommitState::pending, false, true,
       "Got response for command setTags: Pending"},
      {"refused", "Failed", {"object:OBJ-1"}, ServerCommitState::conflicted, false, false,
       "Got response for command setTags: Failed"},
      // The stand-in holds "OBJ-2", the app's server world does not: nothing could take the change here.
      {"accepted for an object the app does not hold", "Ok", {"object:OBJ-2"}, ServerCommitState::failed, false, false,
       "Got response for command setTags: Ok"},
      {"connection lost before the answer", "disconnect", {"object:OBJ-1"}, ServerCommitState::failed, false, false,
       ""},
  };
  const auto serverObject = WorldServerData::shared()->findObject("OBJ-1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(waitUntil([] { return link()->connectionApproved(); }, 15s));
    // Puts the old value back, since the accepted case leaves "Fountain at night" in the same
    // server object and a later case could then seem applied.
    serverObject->setTagValue("Description", "Fountain");
    const qsizetype linesBefore = log.lines().size();
    answerWith("setTags", c.answer);
    const auto sender = std::make_shared<FakeChangeSender>();
    sender->path = c.path;
    ASSERT_EQ(link()->commitChanges({sender}, "Evening light"), Result::sent);
    ASSERT_TRUE(allAnswered());

    // Compares the whole list, so a sender told twice, or told an interim state first, fails here
    // too.
    EXPECT_EQ(*sender->states, std::vector<ServerCommitState>{c.state});
    EXPECT_EQ(serverObject->tagValue("Description"),
              QString(c.applied ? "Fountain at night" : "Fountain"));
    EXPECT_EQ(link()->pendingMessageSenders().size(), c.pending ? 1u : 0u);
    const QStringList lines = log.lines().mid(linesBefore);
    if (!c.responseLine.isEmpty()) {
      EXPECT_TRUE(lines.contains(c.responseLine)) << lines.join('\n').toStdString();
    }
    // The failed state goes with this log line in both failing cases, even where the server did
    // answer "Ok" but the app holds no object to take the change.
    EXPECT_EQ(lines.contains("Time out"), c.state == ServerCommitState::failed);
    answerWith("setTags", QJsonValue::Null);
    // Held changes of earlier cases are not the subject of the later ones.
    server->send({{"refusePending", true}});
    link()->getPendingMessageIds(*SettingsManager::shared()->userData());
    ASSERT_TRUE(waitUntil([] { return link()->pendingMessageSenders().empty(); }, 15s));
  }
  // The refused case raised its alert through the main queue. It may still wait or already be the
  // one on show, so either place counts.
  drainMainQueue();
  EXPECT_TRUE(AlertQueue::sequenced().isPending("ServerMessageThe change was refused") ||
              AlertQueue::sequenced().currentId() == QString("ServerMessageThe change was refused"));
}

TEST_F(ChangeCommitTest, AnUnansweredMessageFailsAfterItsTimeOut) {
  // Half a second keeps the test short; it must be set before the commit below. The dropped
  // acknowledgement means nothing but the time-out can end the wait.
  ServerCommunicationManager::changeMessageTimeout = 0.5;
  dropAcks({"setTags"});
  const auto sender = std::make_shared<FakeChangeSender>();
  ASSERT_EQ(link()->commitChanges({sender}, ""), Result::sent);
  ASSERT_TRUE(allAnswered());
  EXPECT_EQ(*sender->states, std::vector<ServerCommitState>{ServerCommitState::failed});
  EXPECT_TRUE(log.contains("Time out"));
}

TEST_F(ChangeCommitTest, PendingSendersStayUntilTheServerNoLongerListsTheirMessages) {
  answerWith("setTags", "Pending");
  const auto object = localCopy("OBJ-1");
  object->setTagValue("Comment", "Needs a check");
  ASSERT_EQ(link()->commitChanges({object}, ""), Result::sent);
  ASSERT_TRUE(allAnswered());
  // The steps below need exactly one held message to start from.
  ASSERT_EQ(link()->pendingMessageSenders().size(), 1u);
  const auto user = SettingsManager::shared()->userData();

  struct Step {
    const char* name;
    bool settle;
    bool answerIsDamaged;
    size_t pendingAfter;
  };
  // The order matters: the second step approves the change on the server but damages the answer,
  // so the sender must stay at 1. Only the third step, with a readable answer, brings it to 0.
  const std::vector<Step> steps{
      {"still listed", false, false, 1},
      {"the query fails", true, true, 1},
      {"no longer listed", true, false, 0},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.settle) server->send({{"approvePending", true}});
    // The damaged answer contains an empty id list inside an object. Reading it as "nothing is
    // pending" would let go of a sender although the query failed. In the other steps the empty
    // value lifts the forced answer.
    if (step.answerIsDamaged)
      force("getPendingMessageIds", {QJsonObject{{"ids", QJsonArray{}}}});
    else
      server->send({{"forceAnswer", QJsonObject{{"getPendingMessageIds", QJsonValue()}}}});
    const qint64 changesBefore = object->changeCounter();
    // Counts successful and failed queries together, so the wait below ends whichever way the
    // query goes.
    const auto answers = [this] {
      return log.lines().filter("pending message IDs").size() + log.lines().filter("message IDs request failed").size();
    };
    const qsizetype answersBefore = answers();
    link()->getPendingMessageIds(*user);
    // In the first two steps the expected count holds before the query has even been answered, so
    // the check after this wait would prove nothing without it.
    ASSERT_TRUE(waitUntil([&] { return answers() > answersBefore; }, 15s));
    // One no longer listed is settled once its object came anew.
    EXPECT_TRUE(waitUntil([&] { return link()->pendingMessageSenders().size() == step.pendingAfter; }, 15s));
    EXPECT_EQ(object->changeCounter() > changesBefore, step.pendingAfter == 0) << "the object is told once it is out";
  }
}

TEST_F(ChangeCommitTest, CancelledMessagesAreForgottenAndTheirSendersReverted) {
  // The delay leaves half a second in which both messages are certain to be unanswered, so that
  // the cancelling comes before the answers.
  server->send({{"set", QJsonObject{{"ackDelayMs", 500}}}});
  const auto cancelled = std::make_shared<FakeChangeSender>();
  const auto kept = std::make_shared<FakeChangeSender>();
  ASSERT_EQ(link()->commitChanges({cancelled, kept}, ""), Result::sent);
  const qint64 worldChanges = WorldLocalData::shared()->changeCounter();

  // Cancelling happens on the app's side only: the message has already been sent, which is why a
  // late answer for it can still arrive and must find no entry.
  link()->cancelCommits({cancelled});

  EXPECT_EQ(link()->committingMessages().size(), 1u);
  EXPECT_EQ(link()->committingMessages().begin()->second.sender, kept);
  EXPECT_EQ(cancelled->reverts, std::vector<ChangeScope>{ChangeScope::all});
  EXPECT_TRUE(kept->reverts.empty());
  EXPECT_GT(WorldLocalData::shared()->changeCounter(), worldChanges);
  ASSERT_TRUE(allAnswered());
  EXPECT_TRUE(cancelled->states->empty()) << "its late answer is ignored";
  EXPECT_EQ(*kept->states, std::vector<ServerCommitState>{ServerCommitState::commited});
  // Two messages went out, but only the kept one may be reported as answered.
  EXPECT_EQ(log.lines().filter("Got response for command").size(), 1);
}

// New, changed and removed objects, activators and media entries, with their files, in two runs.
TEST_F(ChangeCommitTest, APublicationReachesTheServerInOrderAndTheServerHoldsItAfterwards) {
  // Deleting needs a server copy as well, otherwise this would be an object the server does not
  // know of and no remove message would be sent.
  ASSERT_TRUE(fetch("OBJ-2"));
  // The entries below refer to these files by id, and publishing has to carry their content along,
  // so the files must exist first.
  writeFile(dataFile("REC-2.m4a"), "recorded sound");
  writeFile(dataFile("TXT-2.txt"), "Spoken text");
  writeFile(dataFile("PIC-2.avatarImage.jpg"), "picture bytes");

  const auto fountain = localCopy("OBJ-1");
  fountain->setTagValue("Description", "Fountain at night");
  const auto code = ActivatorLocalData::initCodeActivator("4711");
  ASSERT_TRUE(fountain->addNewActivator(code));
  ASSERT_TRUE(fountain->removeActivator("ACT-1"));
  const auto recording = MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, "REC-2", "TXT-2");
  ASSERT_TRUE(containerOf(*fountain)->addNewMediaEntry(recording, std::nullopt));
  ASSERT_TRUE(containerOf(*fountain)->removeMediaEntry("M1"));

  // Unlike the fountain, this object is unknown to the server, so it goes out whole: a single
  // "addNew" line, with its tags and its picture entry inside.
  const auto sketch = ObjectLocalData::create();
  sketch->setTagValue("Description", "Bench");
  WorldLocalData::shared()->addObject(sketch);
  const auto picture = MediaEntryLocalData::initNew(MediaEntryData::MediaType::avatar, "PIC-2", std::nullopt);
  ASSERT_TRUE(containerOf(*sketch)->addNewMediaEntry(picture, std::nullopt));

  const auto gone = localCopy("OBJ-2");
  gone->setToBeDeleted(true);

  // The objects are published in the order of this list, which the expected lines rely on:
  // fountain, then sketch, then the deletion.
  ASSERT_EQ(link()->commitChanges({fountain, sketch, gone}, "Spring"), Result::sent);
  ASSERT_TRUE(allAnswered());

  // The fountain's own tags first, then its activators, then its media, each in id order.
  QStringList activatorLines{"Change remove path=object:OBJ-1 params=activator:ACT-1: Ok",
                             "Change addNew path=object:OBJ-1 params=activator:" + code->activatorId() + ": Ok"};
  // The new activator's id is not fixed by the test, so it may sort before or after "ACT-1"; the
  // expected lines are swapped to match. The media lines below need the same.
  if (code->activatorId() < "ACT-1") std::swap(activatorLines[0], activatorLines[1]);
  QStringList mediaLines{"Change remove path=object:OBJ-1/media params=M1: Ok",
                         "Change addNew path=object:OBJ-1/media params=" + recording->mediaId() + ": Ok"};
  if (recording->mediaId() < "M1") std::swap(mediaLines[0], mediaLines[1]);
  const QStringList expected = QStringList{"Change setTags path=object:OBJ-1 params=: Ok"} + activatorLines +
                               mediaLines +
                               QStringList{"Change addNew path= params=object:" + sketch->objectId() + ": Ok",
                                           "Change remove path= params=object:OBJ-2: Ok"};
  EXPECT_EQ(changeLines(), expected);

  const QJsonObject fountainOnServer = serverContent("OBJ-1");
  EXPECT_EQ(fountainOnServer.value("tags").toObject().value("Description"), "Fountain at night");
  // The key list must hold the new id alone, which shows both that the code was added and that
  // "ACT-1" was removed.
  EXPECT_EQ(fountainOnServer.value("activators").toObject().keys(), QStringList{code->activatorId()});
  EXPECT_EQ(fountainOnServer.value("mediaEntries").toObject().keys(), QStringList{recording->mediaId()});
  const QJsonObject sketchOnServer = serverContent(sketch->objectId());
  EXPECT_EQ(sketchOnServer.value("mediaEntries").toObject().keys(), QStringList{picture->mediaId()});
  EXPECT_TRUE(serverContent("OBJ-2").isEmpty());
  const QJsonObject files = serverFiles();
  EXPECT_TRUE(files.value("recordings").toArray().contains("REC-2"));
  EXPECT_TRUE(files.value("texts").toArray().contains("TXT-2"));
  EXPECT_TRUE(files.value("mediaPictures").toArray().contains("PIC-2"));

  // The app's server copies took every change, so nothing is left to publish.
  EXPECT_FALSE(WorldServerData::shared()->findObject("OBJ-2"));
  // The deletion is complete only when the object has left both worlds, the user's own as well as
  // the app's picture of the server.
  EXPECT_FALSE(WorldLocalData::shared()->findObject("OBJ-2"));
  EXPECT_TRUE(WorldServerData::shared()->findObject(sketch->objectId()));
  // Had a server copy missed one of the changes, the object would still differ from it and be
  // offered for publishing again.
  for (const auto& object : {fountain, sketch}) {
    EXPECT_FALSE(object->hasChangesToCommit(ChangeScope::all, false)) << object->objectId().toStdString();
  }

  // The new recording entry, now on the server, changes its text and language.
  writeFile(dataFile("TXT-3.txt"), "Spoken text, revised");
  const auto published =
      std::dynamic_pointer_cast<MediaEntryLocalData>(containerOf(*fountain)->mediaEntry(recording->mediaId()));
  ASSERT_TRUE(published);
  // Text file and language travel separately: the language is a tag and goes with "setTags", the
  // text has its own "setTextData" message that names the file.
  published->setTextFileId("TXT-3");
  published->setTagValue("Language", "de");
  ASSERT_EQ(link()->commitChanges({fountain}, ""), Result::sent);
  ASSERT_TRUE(allAnswered());
  const QString entryPath = "object:OBJ-1/media/" + recording->mediaId();
  // Skips the seven lines of the first run: one for tags, two for activators, two for media and
  // two for the other objects.
  EXPECT_EQ(changeLines().mid(expected.size()),
            (QStringList{"Change setTags path=" + entryPath + " params=: Ok",
                         "Change setTextData path=" + entryPath + " params=TXT-3: Ok"}));
  const QJsonObject entryOnServer =
      serverContent("OBJ-1").value("mediaEntries").toObject().value(recording->mediaId()).toObject();
  EXPECT_EQ(entryOnServer.value("textFileId"), "TXT-3");
  EXPECT_EQ(entryOnServer.value("tags").toObject().value("Language"), "de");
  EXPECT_TRUE(serverFiles().value("texts").toArray().contains("TXT-3"));
  EXPECT_FALSE(fountain->hasChangesToCommit(ChangeScope::all, false));
}

TEST_F(ChangeCommitTest, ARefusedUnansweredOrInterruptedCommitLeavesTheLocalEditInPlace) {
  // Ends the "no answer" case after one second and has to be set before its commit.
  ServerCommunicationManager::changeMessageTimeout = 1.0;
  struct Case {
    const char* name;
    QJsonObject control;
  };
  const std::vector<Case> cases{
      {"refused", {{"changeAnswers", QJsonObject{{"setTags", "Failed"}}}}},
      {"no answer", {{"set", QJsonObject{{"dropAcks", QJsonArray{"setTags"}}}}}},
      {"connection lost in the middle", {{"changeAnswers", QJsonObject{{"setTags", "disconnect"}}}}},
  };
  const auto fountain = localCopy("OBJ-1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(waitUntil([] { return link()->connectionApproved(); }, 15s));
    server->send(c.control);
    // The case name is part of the value, so an edit left over from the case before cannot pass
    // for this one.
    fountain->setTagValue("Description", QStringLiteral("Fountain, %1").arg(c.name));
    ASSERT_EQ(link()->commitChanges({fountain}, ""), Result::sent);
    ASSERT_TRUE(allAnswered());
    EXPECT_EQ(fountain->tags().at("Description"), QStringLiteral("Fountain, %1").arg(c.name));
    EXPECT_TRUE(fountain->hasChangesToCommit(ChangeScope::all, false));
    // The edit must not show in the server copy, or the object would seem published and the
    // difference that keeps it publishable would vanish.
    EXPECT_EQ(WorldServerData::shared()->findObject("OBJ-1")->tagValue("Description"), QString("Fountain"));
    // Both controls are lifted after each case, whichever one it used, so that a refusal does not
    // carry on into the "no answer" case.
    server->send({{"changeAnswers", QJsonObject{{"setTags", QJsonValue()}}}});
    server->send({{"set", QJsonObject{{"dropAcks", QJsonArray{}}}}});
  }
}

namespace {

// The three things the link reports for one object, read together. In the steps below `state` is 2
// while a message is under way, 1 with local changes or problems, and 0 otherwise, also while the
// server holds a change back.
struct SyncFlag {
  QString icon;
  QString text;
  int state;
};

// A sender or a plain item inside an object's tree.
class TreeSender : public HierarchicalObject, public FakeChangeSender {};
class TreeItem : public HierarchicalObject {};

}  // namespace

TEST_F(ChangeCommitTest, AnObjectShowsWhetherItIsBeingSentHasProblemsChangesOrWaitsForTheServer) {
  // Keeps each message under way long enough for the "being sent" steps to see it before the
  // answer comes.
  server->send({{"set", QJsonObject{{"ackDelayMs", 300}}}});
  const auto sketch = ObjectLocalData::create();
  sketch->setTagValue("CreatorId", userId);
  sketch->setTagValue("Description", "Bench");
  WorldLocalData::shared()->addObject(sketch);
  const auto flag = [&sketch] {
    const auto manager = link();
    return SyncFlag{manager->syncStateIcon(sketch), manager->syncStateText(sketch), manager->syncState(sketch)};
  };
  const auto expect = [&flag](const char* step, const QString& icon, const QString& textKey, int state) {
    SCOPED_TRACE(step);
    const SyncFlag shown = flag();
    EXPECT_EQ(shown.icon.toStdString(), icon.toStdString());
    EXPECT_EQ(shown.text.toStdString(), localizedString(textKey, "SyncFlagState").toStdString());
    // If a key had no text, both sides of the comparison above could show the same placeholder and
    // agree, so the placeholder itself is ruled out here.
    EXPECT_NE(shown.text, "**" + textKey + "**") << "every state has its text";
    EXPECT_EQ(shown.state, state);
  };

  expect("never sent", "to_commit_icon", "hasLocalChanges", 1);
  ASSERT_EQ(link()->commitChanges({sketch}, ""), Result::sent);
  expect("being sent", "send_to_server_icon", "isCommiting", 2);
  ASSERT_TRUE(allAnswered());
  expect("accepted", "synced_icon", "noLocalChanges", 0);

  // An entry that names a parent entry the object does not have.
  const auto orphan = MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, std::nullopt, std::nullopt);
  ASSERT_TRUE(containerOf(*sketch)->addNewMediaEntry(orphan, QString("NO-SUCH-ENTRY")));
  expect("an entry without its parent", "error_icon", "hasProblems", 1);
  // Each faulty entry is taken out before the next step, so that a problem shown there comes from
  // the new entry alone. Adding and removing an entry must cancel out, as the "synced" step
  // further down confirms.
  ASSERT_TRUE(containerOf(*sketch)->removeMediaEntry(orphan->mediaId()));
  // An entry that does not say what kind it is.
  const auto untyped = MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, std::nullopt, std::nullopt);
  untyped->setTagValue("Language", "en");
  untyped->setTagValue("MediaType", std::nullopt);
  ASSERT_TRUE(containerOf(*sketch)->addNewMediaEntry(untyped, std::nullopt));
  expect("an entry of no kind", "alert_icon", "hasProblems", 1);
  ASSERT_TRUE(containerOf(*sketch)->removeMediaEntry(untyped->mediaId()));
  expect("the entries taken out again", "synced_icon", "noLocalChanges", 0);

  // The link entry is the sender; the object is reached through its container.
  const auto entry = MediaEntryLocalData::initNew(MediaEntryData::MediaType::webLink, std::nullopt, std::nullopt);
  entry->setTagValue("LinkUrl", "https://example.org/bench");
  ASSERT_TRUE(containerOf(*sketch)->addNewMediaEntry(entry, std::nullopt));
  // The entry is published first so that its next edit goes out as its own "setTags" message, the
  // kind the "Pending" answer applies to. An entry new to the server would be sent as "addNew".
  ASSERT_EQ(link()->commitChanges({sketch}, ""), Result::sent);
  ASSERT_TRUE(allAnswered());
  answerWith("setTags", "Pending");
  const auto published =
      std::dynamic_pointer_cast<MediaEntryLocalData>(containerOf(*sketch)->mediaEntry(entry->mediaId()));
  ASSERT_TRUE(published);
  published->setTagValue("Language", "de");
  // Only the entry is passed as sender, yet the flag read is the object's: the state has to be
  // found by way of the entry's parents.
  ASSERT_EQ(link()->commitChanges({published}, ""), Result::sent);
  expect("an entry being sent", "send_to_server_icon", "isCommiting", 2);
  ASSERT_TRUE(allAnswered());
  expect("held back by the server", "pending_changes_icon", "hasPendingChanges", 0);
  server->send({{"approvePending", true}});
  // The approval on the server changes nothing in the app until it asks for the messages still
  // pending.
  link()->getPendingMessageIds(*SettingsManager::shared()->userData());
  ASSERT_TRUE(waitUntil([] { return link()->pendingMessageSenders().empty(); }, 15s));
  expect("approved", "synced_icon", "noLocalChanges", 0);

  sketch->setToBeDeleted(true);
  expect("marked for deletion", "deleted_icon", "hasLocalChanges", 1);
}

TEST_F(ChangeCommitTest, OnlyAnUnbrokenChainOfSendersLinksAMessageToTheObjectAbove) {
  // The state has to be read while the message is unanswered, since afterwards the object would
  // not show 2 in either case.
  server->send({{"set", QJsonObject{{"ackDelayMs", 300}}}});
  const auto object = ObjectLocalData::create();
  object->setTagValue("CreatorId", userId);
  struct Case {
    const char* name;
    std::shared_ptr<HierarchicalObject> middle;
    bool involved;
  };
  // Both cases build sender, middle and object in the same way and differ only in whether the
  // middle item is a sender itself. A plain item breaks the chain, so the object above does not
  // count as being sent.
  const std::vector<Case> cases{{"a sender in between", std::make_shared<TreeSender>(), true},
                                {"a plain item in between", std::make_shared<TreeItem>(), false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.middle->setParent(object);
    const auto sender = std::make_shared<TreeSender>();
    sender->setParent(c.middle);
    ASSERT_EQ(link()->commitChanges({sender}, ""), Result::sent);
    EXPECT_EQ(link()->syncState(object) == 2, c.involved);
    EXPECT_EQ(link()->syncStateIcon(object) == "send_to_server_icon", c.involved);
    // Waiting here keeps the first case's message from still marking the object as being sent when
    // the second case expects the opposite.
    ASSERT_TRUE(allAnswered());
  }
}

TEST_F(ChangeCommitTest, RemovingLocalObjectsSkipsThoseAlreadyGoneAndTellsTheWorldOnce) {
  const auto world = WorldLocalData::shared();
  const auto kept = ObjectLocalData::create();
  std::vector<std::shared_ptr<ObjectLocalData>> removed{ObjectLocalData::create(), ObjectLocalData::create()};
  // Never added to the world, and placed between the two real ones below, so that stopping at an
  // unknown object would leave the last one in place.
  const auto alreadyGone = ObjectLocalData::create();
  for (const auto& object : {kept, removed[0], removed[1]}) world->addObject(object);
  // Only this one gets a file, which the load at the end of the test needs to show that removing
  // deletes the file too.
  ASSERT_TRUE(removed[0]->saveToFile());
  const auto observer = std::make_shared<RecordingObserver>();
  world->addObserver("test", observer);
  // Lets notices still queued from adding the objects run out before the removal. The call count
  // below is taken over the observer's whole life, so the queue is emptied again before it is
  // read.
  drainMainQueue();

  ServerCommunicationManager::removeLocalObjects({removed[0], alreadyGone, removed[1]});
  drainMainQueue();

  EXPECT_EQ(observer->calls().size(), 1u);
  EXPECT_EQ(world->findObject(kept->objectId()), kept);
  for (const auto& object : removed) EXPECT_FALSE(world->findObject(object->objectId()));
  EXPECT_FALSE(ObjectLocalData::create()->loadFromFile(removed[0]->objectId())) << "its file went with it";
  EXPECT_TRUE(changeLines().isEmpty());
}

TEST_F(ChangeCommitTest, PublishingANeverSentObjectMarkedForDeletionOnlyRemovesItHere) {
  const auto sketch = ObjectLocalData::create();
  WorldLocalData::shared()->addObject(sketch);
  sketch->setToBeDeleted(true);

  // The server has never heard of the object, so there is nothing to tell it: the result is
  // `nothingToSend`, and the object leaves the local world at once without waiting for an answer.
  EXPECT_EQ(link()->commitChanges({sketch}, ""), Result::nothingToSend);

  EXPECT_FALSE(WorldLocalData::shared()->findObject(sketch->objectId()));
  EXPECT_TRUE(link()->committingMessages().empty());
}

namespace {

// What a restart after a kill finds: both worlds as their files hold them, linked as at launch.
void restartFromFiles() {
  // Dropping the shared instances loses whatever was only in memory; the next `shared()` call
  // starts with fresh worlds. Nothing is saved here, so what a test finds afterwards was on disk
  // already.
  SharedInstance<WorldLocalData>::reset();
  SharedInstance<WorldServerData>::reset();
  WorldLocalData::shared()->load();
  WorldServerData::shared()->load();
  // Linking comes last because it needs the objects of both worlds to be loaded.
  WorldLocalData::shared()->linkObjectsToServerWorld();
}

}  // namespace

TEST_F(ChangeCommitTest, AKillAfterAPublicationLosesNoPublishedValue) {
  const auto fountain = localCopy("OBJ-1");
  fountain->setTagValue("Description", "Fountain at night");
  const auto sketch = ObjectLocalData::create();
  sketch->setTagValue("Description", "Bench");
  WorldLocalData::shared()->addObject(sketch);
  WorldLocalData::shared()->save();
  ASSERT_EQ(link()->commitChanges({fountain, sketch}, ""), Result::sent);
  ASSERT_TRUE(allAnswered());
  // From here on the value exists only in the server copy. Should that copy not be on disk when
  // the local one is written without it, the restart would lose the description.
  ASSERT_TRUE(sketch->tags().empty()) << "the local copy now reads its values from the server copy";

  // The local copies are written without the values they dropped, and the process dies before anything else.
  WorldLocalData::shared()->save();
  restartFromFiles();

  for (const auto& [objectId, description] : {std::pair<QString, QString>{"OBJ-1", "Fountain at night"},
                                              {sketch->objectId(), "Bench"}}) {
    SCOPED_TRACE(objectId.toStdString());
    const auto reloaded = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject(objectId));
    ASSERT_TRUE(reloaded);
    // The link to the server copy must be back as well: the local file no longer holds the
    // description, so the value read next can only come through it.
    EXPECT_TRUE(reloaded->master());
    EXPECT_EQ(reloaded->tagValue("Description"), description);
    EXPECT_FALSE(reloaded->hasChangesToCommit(ChangeScope::all, false));
  }
}

TEST_F(ChangeCommitTest, ALocalCopyWhoseServerCopyIsMissingIsNeverPublishedAsANewObject) {
  const auto fountain = localCopy("OBJ-1");
  fountain->setTagValue("Comment", "Restored in 1911");
  WorldLocalData::shared()->save();
  // The server copy's file is gone, as after a reset of the server data.
  QFile::remove(*FileSystemManager::shared()->filePath(FileSystemManager::FileType::objects, "OBJ-1", "server.json"));
  restartFromFiles();
  const auto orphan = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject("OBJ-1"));
  ASSERT_TRUE(orphan);
  // Confirms the starting point: the object has been published before, but nothing links it to a
  // server copy any more.
  ASSERT_FALSE(orphan->master());

  // With no server copy the object looks like one never sent. Publishing it as new would offer the
  // server an object it already holds, so the commit fails and no message leaves.
  EXPECT_EQ(link()->commitChanges({orphan}, ""), Result::failed);
  EXPECT_TRUE(changeLines().isEmpty());
  EXPECT_TRUE(log.contains("Object OBJ-1 waits for its server copy before it is published"));
  EXPECT_EQ(orphan->tagValue("Comment"), QString("Restored in 1911")) << "the edit waits with it";

  // Once the server copy is back, the edit goes out as a change of the existing object.
  ASSERT_TRUE(fetch("OBJ-1"));
  ASSERT_EQ(link()->commitChanges({orphan}, ""), Result::sent);
  ASSERT_TRUE(allAnswered());
  EXPECT_EQ(changeLines(), QStringList{"Change setTags path=object:OBJ-1 params=: Ok"});
}

// A published edit whose answer was lost: the local copy lets go of it only when a download brings it, and the
// server copy has not been written since.
TEST_F(ChangeCommitTest, WhatALocalCopyLetsGoOfIsOnDiskInTheServerCopyBeforeTheLocalCopyIsWritten) {
  answerWith("setTags", "disconnect");
  const auto fountain = localCopy("OBJ-1");
  fountain->setTagValue("Description", "Fountain at night");
  ASSERT_EQ(link()->commitChanges({fountain}, ""), Result::sent);
  ASSERT_TRUE(allAnswered());
  ASSERT_EQ(fountain->tags().count("Description"), 1u) << "no answer, so the edit stays";
  answerWith("setTags", QJsonValue::Null);
  ASSERT_TRUE(waitUntil([] { return link()->connectionApproved(); }, 15s));
  ASSERT_TRUE(fetch("OBJ-1"));
  // The download brought the same value the local edit had, so the local copy dropped its own.
  // Until the server copy is written, the value is held in memory only.
  ASSERT_EQ(fountain->tags().count("Description"), 0u) << "the server copy holds it now";

  // Only the user's objects are written before the process dies.
  WorldLocalData::shared()->save();
  restartFromFiles();

  const auto reloaded = WorldLocalData::shared()->findObject("OBJ-1");
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->tagValue("Description"), QString("Fountain at night"));
}

// The disk takes the local copy but not its server copy: the local file keeps the values until the server copy holds
// them on disk, whatever happens to the process meanwhile.
TEST_F(ChangeCommitTest, ALocalCopyStaysUnwrittenUntilItsServerCopyReachesTheDisk) {
  answerWith("setTags", "disconnect");
  const auto fountain = localCopy("OBJ-1");
  fountain->setTagValue("Description", "Fountain at night");
  // Puts the edit into the local file while the local copy still holds it; this is the stored
  // value that must survive the failed write further down.
  WorldLocalData::shared()->save();
  ASSERT_EQ(link()->commitChanges({fountain}, ""), Result::sent);
  ASSERT_TRUE(allAnswered());
  answerWith("setTags", QJsonValue::Null);
  ASSERT_TRUE(waitUntil([] { return link()->connectionApproved(); }, 15s));
  ASSERT_TRUE(fetch("OBJ-1"));
  ASSERT_EQ(fountain->tags().count("Description"), 0u) << "the server copy holds it now, in memory";

  // A directory in the server copy's place: the atomic write cannot rename its file there.
  const QString serverFile =
      *FileSystemManager::shared()->filePath(FileSystemManager::FileType::objects, "OBJ-1", "server.json");
  const QString localFile =
      *FileSystemManager::shared()->filePath(FileSystemManager::FileType::objects, "OBJ-1", "local.json");
  // The file has to go first, since a directory cannot be made under a name that is taken.
  ASSERT_TRUE(QFile::remove(serverFile));
  ASSERT_TRUE(QDir().mkdir(serverFile));
  WorldLocalData::shared()->save();
  // Reads the file itself, because the object in memory has already let go of the value and would
  // show it through its server copy.
  const auto storedTags = QJsonDocument::fromJson(contentOf(localFile)).object().value("tags").toObject();
  EXPECT_EQ(storedTags.value("Description").toString(), "Fountain at night") << "the local file still holds it";

  // Once the disk takes the server copy, the local copy follows; a kill after that loses nothing either.
  ASSERT_TRUE(QDir().rmdir(serverFile));
  WorldLocalData::shared()->save();
  EXPECT_TRUE(QFileInfo(serverFile).isFile());
  EXPECT_FALSE(QJsonDocument::fromJson(contentOf(localFile)).object().value("tags").toObject().contains("Description"))
      << "the local copy is written without what its server copy holds";
  restartFromFiles();
  const auto reloaded = WorldLocalData::shared()->findObject("OBJ-1");
  ASSERT_TRUE(reloaded);
  EXPECT_EQ(reloaded->tagValue("Description"), QString("Fountain at night"));
}

// The disk does not take the mark of a change the server holds back for approval: the change counts as failed, so the
// local copy keeps its values, and neither a kill nor clearing loses the edit.
TEST_F(ChangeCommitTest, AChangeHeldBackWhoseMarkCannotBeSavedKeepsTheLocalEdit) {
  answerWith("setTags", "Pending");
  // A directory in the file's place: the atomic write cannot rename its file there.
  ASSERT_TRUE(QDir().mkpath(*ServerCommunicationManager::pendingMessagesFileUrl(link()->isTestServerMode())));
  const auto fountain = localCopy("OBJ-1");
  fountain->setTagValue("Description", "Fountain at night");
  ASSERT_EQ(link()->commitChanges({fountain}, ""), Result::sent);
  ASSERT_TRUE(allAnswered());
  // A held change is kept as pending only if its mark is on disk. Otherwise a restart would forget
  // that the server still has to decide, while the local copy had already given up its values.
  EXPECT_TRUE(link()->pendingMessageSenders().empty());
  EXPECT_TRUE(fountain->hasChangesToCommit(ChangeScope::all, false)) << "the local change stays";
  EXPECT_EQ(fountain->tags().count("Description"), 1u);

  WorldLocalData::shared()->save();
  restartFromFiles();
  // Clearing is expected to spare objects with unpublished changes. Had the edit been counted as
  // pending, nothing would mark this object as the user's work and it could be dropped with the
  // rest.
  link()->clearObjects();
  const auto reloaded = std::dynamic_pointer_cast<ObjectLocalData>(WorldLocalData::shared()->findObject("OBJ-1"));
  ASSERT_TRUE(reloaded) << "kept as the user's work";
  EXPECT_EQ(reloaded->tagValue("Description"), QString("Fountain at night"));
  EXPECT_TRUE(reloaded->hasChangesToCommit(ChangeScope::all, false));
}

}  // namespace change_commit_test
