/*
 * Checks how local objects and activators build messages for the server and how they react to the
 * answers. A send passes its path and message to emitMessage, which records both; the test then
 * plays the server by setting the commit state on the recorded message. An accepted message can
 * link the item to its server counterpart as master and drop own tags that the master already
 * supplies, since reads fall back along the chain of masters. Observers are called through the
 * main queue, so tests drain it before they attach an observer and again before they count calls.
 */
#include "core/RecordingObserver.h"
#include "model/ActivatorData.h"
#include "model/CodableTextMessage.h"
#include "model/ServerChangeSenderProtocol.h"
#include "model/TestObjectData.h"
#include "model/WorldLocalData.h"
#include "support/TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace server_change_sender_test {

namespace {

// What a tagged local class gives the default operations; records each re-alignment with a master.
template <class ServerClass>
class TestSender : public ServerChangeSenderProtocol {
 public:
  // One re-alignment: its scope, the master it was made against, and whether notifications were
  // being held back at that moment.
  struct Drop {
    ChangeScope scope;
    std::shared_ptr<HierarchicalObject> master;
    bool insideBatch;
  };

  // These three do nothing, as the tests only exercise sending, the handling of answers and the
  // dropping of tags.
  bool hasChangesToCommit(ChangeScope /*scope*/, bool /*flag*/) const override { return false; }
  bool commitChanges(ChangeScope /*scope*/, bool /*flag*/, const Emit& /*emitMessage*/) override { return false; }
  void revertChanges(ChangeScope /*scope*/) override {}

  std::vector<Drop> drops;

 protected:
  // The pointer form of the cast gives null for another class instead of throwing, so a plain
  // TaggableData as master simply counts as no server class.
  bool isServerClass(const HierarchicalObject& master) const override {
    return dynamic_cast<const ServerClass*>(&master) != nullptr;
  }
  void dropSyncedValues(ChangeScope scope, const std::shared_ptr<HierarchicalObject>& master) override {
    // TestSender does not derive from ObservableObject itself; the cast goes sideways through the
    // complete object and throws if that has no such base. The counter is read before the tags are
    // dropped, to record the state the caller set up.
    drops.push_back({scope, master, dynamic_cast<ObservableObject&>(*this).blockCounter() > 0});
    dropSyncedTags(dynamic_cast<const TaggableData&>(*master));
  }
};

// A local object; its files carry a key that messages leave out.
class SendingObject : public TestObjectData, public TestSender<ObjectData> {
 public:
  static std::shared_ptr<SendingObject> create(QString objectId) {
    std::shared_ptr<SendingObject> object(new SendingObject(std::move(objectId)));
    // The children are linked once a shared_ptr owns the object; inside the constructor no shared
    // pointer to it could exist yet.
    object->linkChildren();
    return object;
  }

  void encode(QJsonObject& json, const CodingContext& context) const override {
    TestObjectData::encode(json, context);
    // The extra key makes the two encodings differ, so a message built with the file form by
    // mistake would be noticed.
    if (!context.isServerMessage) json.insert("lastAccessTime", 0.0);
  }

 private:
  explicit SendingObject(QString objectId) : TestObjectData(std::nullopt, std::move(objectId)) {}
};

// ActivatorData is its own server class here, so one SendingActivator can serve as the server
// counterpart of another.
class SendingActivator : public ActivatorData, public TestSender<ActivatorData> {
 public:
  static std::shared_ptr<SendingActivator> create(QString activatorId) {
    return std::shared_ptr<SendingActivator>(new SendingActivator(std::move(activatorId)));
  }

  // Writes to the item's own tags only, never to a master. An empty value stores an entry without
  // a value; it does not erase the key.
  void setOwnTag(const QString& key, const std::optional<QString>& value) { mutableTags()[key] = value; }

 private:
  explicit SendingActivator(QString activatorId) : ActivatorData(std::move(activatorId)) {}
};

// The message is null if something other than a CodableTextMessage was emitted, so tests assert it
// before use.
struct Sent {
  QStringList path;
  std::shared_ptr<CodableTextMessage> message;
};

QJsonObject jsonObject(const QString& text) { return QJsonDocument::fromJson(text.toUtf8()).object(); }

QString overview(const TaggableData& item) {
  return item.displayText(TaggableData::DisplayType::overview, std::nullopt);
}

class ServerChangeSenderTest : public ::testing::Test {
 protected:
  // The object has to be in the local world, with the activator inside it, or nothing would be
  // sent. Draining at the end gets rid of notifications from the setup, which a later observer
  // would otherwise count.
  void SetUp() override {
    object->setOwnTag(TaggableData::descriptionKey, QStringLiteral("Bridge"));
    object->addActivator(activator);
    activator->setOwnTag(TaggableData::descriptionKey, QStringLiteral("Gate"));
    activator->setOwnTag(TaggableData::commentKey, std::nullopt);
    WorldLocalData::shared()->addObject(object);
    drainMainQueue();
  }

  // The world is shared by the whole process, so an object left in it would leak into the next
  // test.
  void TearDown() override { WorldLocalData::shared()->removeObject(object->objectId()); }

  // Returns true, as if the message had been taken on, and the sends under test report that
  // result.
  ServerChangeSenderProtocol::Emit emitMessage = [this](const QStringList& path,
                                                        const std::shared_ptr<OutgoingMessageProtocol>& message) {
    sent.push_back({path, std::dynamic_pointer_cast<CodableTextMessage>(message)});
    return true;
  };

  std::shared_ptr<SendingObject> object = SendingObject::create(QStringLiteral("OBJ-7"));
  std::shared_ptr<SendingActivator> activator = SendingActivator::create(QStringLiteral("A-1"));
  std::vector<Sent> sent;
};

TEST_F(ServerChangeSenderTest, MessagesCarryThePathsParamsAndTextsOfTheirCommand) {
  struct Case {
    const char* name;
    std::function<bool()> send;
    QStringList path;
    QString command;
    QString commandParams;
    QString description;
    QJsonObject messageJson;
  };
  QJsonObject objectJson;
  object->encode(objectJson, CodingContext::serverMessage());
  QJsonObject activatorJson;
  activator->encode(activatorJson, CodingContext::serverMessage());
  // A new item is not yet known to the server, so its message goes to the path of its parent and
  // the params name the item: "object:OBJ-7" with "activator:A-1". A change of tags goes to the
  // item's own path, "object:OBJ-7", "activator:A-1", with empty params. A new object has no
  // parent, so its path is empty.
  const std::vector<Case> cases{
      {"new object", [&] { return object->sendAddNew(emitMessage); }, {}, "addNew", "object:OBJ-7", "Add Bridge",
       objectJson},
      {"object's tags", [&] { return object->sendSetTags(emitMessage); }, {"object:OBJ-7"}, "setTags", "",
       "Set tags Bridge", QJsonObject{{"Description", "Bridge"}}},
      {"new activator", [&] { return activator->sendAddNew(emitMessage); }, {"object:OBJ-7"}, "addNew",
       "activator:A-1", "Add " + overview(*activator), activatorJson},
      {"activator's tags", [&] { return activator->sendSetTags(emitMessage); }, {"object:OBJ-7", "activator:A-1"},
       "setTags", "", "Set tags " + overview(*activator),
       QJsonObject{{"Description", "Gate"}, {"Comment", QJsonValue::Null}}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    sent.clear();

    ASSERT_TRUE(testCase.send());

    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].path, testCase.path);
    const auto& message = sent[0].message;
    ASSERT_TRUE(message);
    EXPECT_EQ(message->command, testCase.command);
    EXPECT_EQ(message->commandParams, testCase.commandParams);
    EXPECT_EQ(message->description, testCase.description);
    // Parsed objects are compared, so the order of keys and the spacing in the text do not matter.
    EXPECT_EQ(jsonObject(message->messageText()), testCase.messageJson);
    // The state stays empty until the server answers, and the handler has to be in place before
    // then.
    EXPECT_FALSE(message->commitState().has_value());
    EXPECT_TRUE(message->responseHandler);
  }
  EXPECT_FALSE(objectJson.contains("lastAccessTime"));
}

TEST_F(ServerChangeSenderTest, ItemsOutsideTheLocalWorldBuildNothing) {
  const auto loose = SendingActivator::create(QStringLiteral("A-2"));
  const auto unstored = SendingObject::create(QStringLiteral("OBJ-8"));
  const auto inUnstoredObject = SendingActivator::create(QStringLiteral("A-3"));
  unstored->addActivator(inUnstoredObject);
  // An item needs an unbroken way up to an object held by the world. A-2 fails at the first step,
  // OBJ-8 is itself not in the world, and A-3 has a parent but that parent is OBJ-8. The raw
  // pointers stay valid because the variables above own the items.
  const std::vector<std::pair<const char*, ServerChangeSenderProtocol*>> senders{
      {"no parent", loose.get()}, {"object not in the world", unstored.get()},
      {"activator of an object not in the world", inUnstoredObject.get()}};
  for (const auto& [name, sender] : senders) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(sender->sendAddNew(emitMessage));
    EXPECT_FALSE(sender->sendSetTags(emitMessage));
  }
  EXPECT_TRUE(sent.empty());
}

class DropSyncedTagsTest : public ::testing::Test {
 protected:
  // Builds the chain item, master, grandMaster. The observer is attached after the drain, so it
  // sees only what the test itself causes.
  void SetUp() override {
    master->setMaster(grandMaster);
    item->setMaster(master);
    drainMainQueue();
    item->addObserver(QStringLiteral("test"), observer);
  }

  std::shared_ptr<SendingActivator> item = SendingActivator::create(QStringLiteral("A-1"));
  std::shared_ptr<SendingActivator> master = SendingActivator::create(QStringLiteral("A-1"));
  std::shared_ptr<SendingActivator> grandMaster = SendingActivator::create(QStringLiteral("A-1"));
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
};

TEST_F(DropSyncedTagsTest, DropsOwnTagsEqualToWhatTheMasterSupplies) {
  grandMaster->setOwnTag("Language", "de");
  grandMaster->setOwnTag("Dating", "1890");
  master->setOwnTag(TaggableData::descriptionKey, "Gate");
  master->setOwnTag(ActivatorData::beaconsCountKey, std::nullopt);
  master->setOwnTag("Dating", std::nullopt);
  item->setOwnTag(TaggableData::descriptionKey, "Gate");          // the master's own value
  item->setOwnTag(ActivatorData::beaconsCountKey, "1");           // the master's empty entry reads as its default
  item->setOwnTag("Language", "de");                              // held by the master's master
  item->setOwnTag(TaggableData::commentKey, std::nullopt);        // nobody supplies a value
  item->setOwnTag("Dating", "1890");                              // the master's empty entry hides its master's
  item->setOwnTag(TaggableData::needUnlockKey, "true");           // differs

  item->dropSyncedTags(*master);

  // Four of the six own tags go. "Dating" stays although the master's master also has "1890": the
  // master's empty entry blocks that value, so dropping the own tag would change what is read.
  const TaggableData::Tags expected{{"Dating", "1890"}, {TaggableData::needUnlockKey, "true"}};
  EXPECT_EQ(item->tags(), expected);
  // The description is no longer an own tag, yet it reads the same because it now comes from the
  // master.
  EXPECT_EQ(item->tagValue(TaggableData::descriptionKey), "Gate");
  drainMainQueue();
  // Four tags were dropped, but the observer is called once.
  EXPECT_EQ(observer->calls().size(), 1U);
}

TEST_F(DropSyncedTagsTest, ClearsAnEqualOwnCreationTimeAndNotifiesOnlyWhenSomethingWent) {
  const QDateTime created = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
  master->setCreationTime(created);
  master->setOwnTag(TaggableData::descriptionKey, "Gate");
  item->setOwnTag(TaggableData::descriptionKey, "Door");

  // One second of difference is enough to keep the own time, and "Door" differs from "Gate", so
  // nothing is dropped. The empty call list also shows that setting the time does not notify by
  // itself, so the single call further down comes from the drop.
  item->setCreationTime(created.addSecs(1));
  item->dropSyncedTags(*master);
  drainMainQueue();
  EXPECT_TRUE(observer->calls().empty());
  EXPECT_TRUE(item->ownCreationTime().has_value());

  item->setCreationTime(created);
  item->dropSyncedTags(*master);
  drainMainQueue();
  EXPECT_EQ(observer->calls().size(), 1U);
  EXPECT_FALSE(item->ownCreationTime().has_value());
  EXPECT_EQ(item->tagValue(TaggableData::descriptionKey), "Door");
}

// A local activator of a published object answered by the server; the server object already holds the
// activator the accepted message made.
class ChangeResponseTest : public ServerChangeSenderTest {
 protected:
  // The base setup must run first, as it puts the activator into the object. The activator then
  // starts out with an unrelated master, so that a test can see it being replaced.
  void SetUp() override {
    ServerChangeSenderTest::SetUp();
    serverActivator->setOwnTag(TaggableData::descriptionKey, QStringLiteral("Gate"));
    serverObject->addActivator(serverActivator);
    object->setMaster(serverObject);
    activator->setOwnTag(QStringLiteral("Dating"), QStringLiteral("1890"));
    activator->setMaster(oldMaster);
    drainMainQueue();
    activator->addObserver(QStringLiteral("test"), observer);
  }

  // Clears earlier messages so that the first one recorded belongs to this send. It returns null
  // if nothing was emitted, which callers have to assert.
  std::shared_ptr<CodableTextMessage> sentMessage(const std::function<bool()>& send) {
    sent.clear();
    EXPECT_TRUE(send());
    return sent.empty() ? nullptr : sent[0].message;
  }

  // The server object has the same id as the local one and is its master; the counterpart of an
  // activator is looked up in it by activator id.
  std::shared_ptr<TestObjectData> serverObject = TestObjectData::create(QStringLiteral("OBJ-7"));
  std::shared_ptr<SendingActivator> serverActivator = SendingActivator::create(QStringLiteral("A-1"));
  std::shared_ptr<TaggableData> oldMaster = TaggableData::create();
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
  const TaggableData::Tags localTags{{TaggableData::commentKey, std::nullopt},
                                     {QStringLiteral("Dating"), QStringLiteral("1890")},
                                     {TaggableData::descriptionKey, QStringLiteral("Gate")}};
};

TEST_F(ChangeResponseTest, AcceptedAddNewLinksTheServerCounterpartAndDropsWhatItHolds) {
  {
    const auto state = ServerCommitState::commited;
    activator->setMaster(oldMaster);
    activator->setOwnTag(TaggableData::descriptionKey, QStringLiteral("Gate"));
    activator->drops.clear();
    const auto message = sentMessage([&] { return activator->sendAddNew(emitMessage); });
    ASSERT_TRUE(message);

    // Plays the server's answer. The handler runs within this call, so the master and the tags can
    // be checked right after it without draining the queue.
    message->setCommitState(state);

    EXPECT_EQ(activator->master(), serverActivator);
    // The activator has to stop observing the old master and start observing the new one, or
    // changes of an unrelated item would still reach it.
    EXPECT_FALSE(oldMaster->observers().contains("Master"));
    EXPECT_TRUE(serverActivator->observers().contains("Master"));
    ASSERT_EQ(activator->drops.size(), 1U);
    EXPECT_EQ(activator->drops[0].scope, ChangeScope::all);
    EXPECT_EQ(activator->drops[0].master, serverActivator);
    // The tags are dropped while notifications are held back, so observers do not see the steps in
    // between.
    EXPECT_TRUE(activator->drops[0].insideBatch);
    // The description "Gate" equals the server's and goes. The empty comment goes as well, since
    // the server supplies no value there either. The server knows no "Dating", so "1890" stays as
    // a local change.
    const TaggableData::Tags expected{{QStringLiteral("Dating"), QStringLiteral("1890")}};
    EXPECT_EQ(activator->tags(), expected);
  }
}

TEST_F(ChangeResponseTest, RefusedOrUnmatchedAddNewOnlyNotifies) {
  struct Case {
    const char* name;
    ServerCommitState state;
    QString activatorId;
  };
  // The last case is accepted, but the server object holds only A-1, so there is no counterpart
  // for A-9 to link to.
  const std::vector<Case> cases{{"failed", ServerCommitState::failed, "A-1"},
                                {"conflicted", ServerCommitState::conflicted, "A-1"},
                                {"held for approval", ServerCommitState::pending, "A-1"},
                                {"revert request", ServerCommitState::revertRequest, "A-1"},
                                {"no counterpart on the server", ServerCommitState::commited, "A-9"}};
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto newActivator = SendingActivator::create(testCase.activatorId);
    newActivator->setOwnTag(TaggableData::descriptionKey, QStringLiteral("Gate"));
    // Without a parent in the world the send would build nothing and there would be no message to
    // answer.
    object->addActivator(newActivator);
    const auto recorder = std::make_shared<RecordingObserver>();
    drainMainQueue();
    newActivator->addObserver(QStringLiteral("test"), recorder);
    const auto message = sentMessage([&] { return newActivator->sendAddNew(emitMessage); });
    ASSERT_TRUE(message);

    message->setCommitState(testCase.state);

    EXPECT_EQ(newActivator->master(), nullptr);
    EXPECT_TRUE(newActivator->drops.empty());
    EXPECT_EQ(newActivator->tags().size(), 1U);
    drainMainQueue();
    // The single call tells observers that an answer came, though neither the master nor the tags
    // changed.
    EXPECT_EQ(recorder->calls().size(), 1U);
    EXPECT_TRUE(newActivator->isUserAction());
  }
}

TEST_F(ChangeResponseTest, AcceptedSetTagsDropsOnlyAgainstAMasterOfTheServerClass) {
  struct Case {
    const char* name;
    ServerCommitState state;
    std::shared_ptr<HierarchicalObject> master;
    bool drops;
  };
  // Tags are dropped only if the change was accepted and the master is of the server class. A
  // change held for approval is not yet on the server, so dropping its tags would make the local
  // value vanish from view.
  const std::vector<Case> cases{
      {"commited", ServerCommitState::commited, serverActivator, true},
      {"held for approval", ServerCommitState::pending, serverActivator, false},
      {"failed", ServerCommitState::failed, serverActivator, false},
      {"conflicted", ServerCommitState::conflicted, serverActivator, false},
      {"master of another class", ServerCommitState::commited, oldMaster, false},
      {"no master", ServerCommitState::commited, nullptr, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // The first case drops the description, so each case sets it again. The list of drops is
    // cleared after the master is set, so that it holds only what the answer causes.
    activator->setOwnTag(TaggableData::descriptionKey, QStringLiteral("Gate"));
    activator->setMaster(testCase.master);
    activator->drops.clear();
    const auto message = sentMessage([&] { return activator->sendSetTags(emitMessage); });
    ASSERT_TRUE(message);

    message->setCommitState(testCase.state);

    EXPECT_EQ(activator->master(), testCase.master);
    EXPECT_EQ(activator->drops.size(), testCase.drops ? 1U : 0U);
    EXPECT_EQ(activator->tags().contains(TaggableData::descriptionKey), !testCase.drops);
    // The first entry may be read only if a drop is expected, as the list is empty otherwise.
    if (testCase.drops) {
      EXPECT_TRUE(activator->drops[0].insideBatch);
    }
  }
}

TEST_F(ChangeResponseTest, AMessageDoesNotKeepItsItemAlive) {
  auto message = sentMessage([&] { return activator->sendSetTags(emitMessage); });
  ASSERT_TRUE(message);
  // The object and the fixture each hold a reference to the activator. Once both are gone, the
  // expired pointer proves that the message and its handler keep none.
  object->removeActivator(activator->activatorId());
  const std::weak_ptr<SendingActivator> item = activator;
  activator.reset();
  ASSERT_TRUE(item.expired());

  // The answer comes after the item is gone: the handler must cope with that, and the message
  // still records its state.
  message->setCommitState(ServerCommitState::commited);

  EXPECT_EQ(message->commitState(), ServerCommitState::commited);
}

}  // namespace

}  // namespace server_change_sender_test
