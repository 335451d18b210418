/*
 * Tests how missing or contradictory data is found, reported and repaired, from a single tagged
 * item up to a whole local object. A check returns the worst state it met and hands its issues to
 * an optional callback; IssueLog collects them, and the tests then run the repairs that came with
 * them. Sub-items with fixed answers isolate the walks over activators and media entries from the
 * real checks, which the last fixture exercises together. The creator repair depends on the user
 * in the shared settings, so a test has to log one in before running it.
 */
#include "model/ActivatorLocalData.h"
#include "model/ConsistencyCheckProtocol.h"
#include "model/MediaContainerLocalData.h"
#include "model/MediaEntryLocalData.h"
#include "model/ObjectLocalData.h"
#include "model/ServerChangeSenderProtocol.h"
#include "model/TestMediaContainer.h"
#include "model/TestObjectData.h"
#include "model/UserServerData.h"
#include "platform/app/SharedInstance.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonObject>

#include <vector>

namespace consistency_checks_test {

namespace {

using Issue = ConsistencyCheckProtocol::Issue;

const QString creationTimeIssueEnd = QStringLiteral(": the creation time is not set.");
const QString creatorIssueEnd = QStringLiteral(": the creator is not set.");
const QDateTime someTime = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);

// A tagged item that can be checked and linked with a master.
class CheckedItem : public TaggableData, public ServerChangeSenderProtocol {
 public:
  static std::shared_ptr<CheckedItem> create() { return std::shared_ptr<CheckedItem>(new CheckedItem()); }

  // Writes straight into the item's own tags, so an entry without a value can be stored; such an
  // entry hides what the master would supply.
  void setOwnTag(const QString& key, const std::optional<QString>& value) { mutableTags()[key] = value; }

  bool hasChangesToCommit(ChangeScope /*scope*/, bool /*flag*/) const override { return false; }
  bool commitChanges(ChangeScope /*scope*/, bool /*flag*/, const Emit& /*emitMessage*/) override { return true; }
  void revertChanges(ChangeScope /*scope*/) override {}

 protected:
  bool isServerClass(const HierarchicalObject& /*master*/) const override { return false; }
  void dropSyncedValues(ChangeScope /*scope*/, const std::shared_ptr<HierarchicalObject>& /*master*/) override {}

 private:
  CheckedItem() = default;
};

// A sender that is no tagged item, like the local world.
class UntaggedSender : public ServerChangeSenderProtocol {
 public:
  bool hasChangesToCommit(ChangeScope /*scope*/, bool /*flag*/) const override { return false; }
  bool commitChanges(ChangeScope /*scope*/, bool /*flag*/, const Emit& /*emitMessage*/) override { return true; }
  void revertChanges(ChangeScope /*scope*/) override {}

 protected:
  bool isServerClass(const HierarchicalObject& /*master*/) const override { return false; }
  void dropSyncedValues(ChangeScope /*scope*/, const std::shared_ptr<HierarchicalObject>& /*master*/) override {}
};

// Sub-items whose own check answers a fixed state, reporting one issue named after the item unless ok.
class FixedCheck : public ConsistencyCheckProtocol {
 public:
  FixedCheck(QString name, ConsistencyState state) : _name(std::move(name)), _state(state) {}

  // Records the scope on every call, even when no callback is given, so a test can count the
  // checks and see what they were asked for. The issue carries no repair.
  ConsistencyState checkConsistency(ChangeScope scope, const IssueCallback& report) override {
    scopes.push_back(scope);
    if (_state != ConsistencyState::ok && report) report({_state, _name, {}});
    return _state;
  }

  std::vector<ChangeScope> scopes;

 private:
  QString _name;
  ConsistencyState _state;
};

// An activator that can also check itself, as the walk requires: one made with plain
// ActivatorData::create lacks the check and is reported as an internal problem.
class CheckedActivator : public ActivatorData, public FixedCheck {
 public:
  static std::shared_ptr<CheckedActivator> create(const QString& activatorId, ConsistencyState state) {
    return std::shared_ptr<CheckedActivator>(new CheckedActivator(activatorId, state));
  }

 private:
  CheckedActivator(const QString& activatorId, ConsistencyState state)
      : ActivatorData(activatorId), FixedCheck(activatorId, state) {}
};

class CheckedEntry : public MediaEntryData, public FixedCheck {
 public:
  static std::shared_ptr<CheckedEntry> create(const QString& mediaId, ConsistencyState state,
                                              MediaType type = MediaType::speak) {
    std::shared_ptr<CheckedEntry> entry(new CheckedEntry(mediaId, state));
    // The kind is stored as a tag after construction. Because speak is the default, an entry made
    // without a type, such as the soundtrack in a later test, is of kind speak as well.
    entry->mutableTags()[mediaTypeKey] = rawValue(type);
    return entry;
  }

  void setParentSoundtrack(const QString& mediaId) { mutableTags()[parentSoundtrackKey] = mediaId; }

 private:
  CheckedEntry(const QString& mediaId, ConsistencyState state)
      : MediaEntryData(mediaId, std::nullopt, std::nullopt), FixedCheck(mediaId, state) {}
};

struct IssueLog {
  std::vector<Issue> issues;

  // The callback holds a pointer to this log, so the log must stay in place and outlive every
  // check that uses it.
  ConsistencyCheckProtocol::IssueCallback callback() {
    return [this](const Issue& issue) { issues.push_back(issue); };
  }
  QStringList messages() const {
    QStringList texts;
    for (const auto& issue : issues) texts << issue.message;
    return texts;
  }
};

class ConsistencyChecksTest : public ::testing::Test {
 protected:
  // Login state lives in a shared instance; resetting it on both sides keeps a user logged in by
  // one test from changing the creator repair in another.
  void SetUp() override { SharedInstance<SettingsManager>::reset(); }
  void TearDown() override { SharedInstance<SettingsManager>::reset(); }

  static void logIn(const QString& userId) { SettingsManager::shared()->userData()->setUserId(userId); }
};

struct TaggedCase {
  const char* name;
  bool ownTime;
  std::optional<std::optional<QString>> ownCreator;  // outer absent: no own entry; inner absent: hiding entry
  bool masterTime;
  std::optional<QString> masterCreator;
  std::vector<QString> issueEnds;
};

TEST_F(ConsistencyChecksTest, DefaultCheckReportsMissingCreationTimeThenCreatorReadingThroughTheMaster) {
  // Values are read through the master unless the item has its own entry. In the last case the own
  // entry is empty, so the master's U1 stays hidden and the creator counts as missing, while both
  // creation times are set.
  const std::vector<TaggedCase> cases{
      {"nothing anywhere", false, std::nullopt, false, std::nullopt, {creationTimeIssueEnd, creatorIssueEnd}},
      {"own values", true, std::optional<QString>("U1"), false, std::nullopt, {}},
      {"local copy reads both from its master", false, std::nullopt, true, QString("U1"), {}},
      {"master gives the creator only", false, std::nullopt, false, QString("U1"), {creationTimeIssueEnd}},
      {"own entry without value hides the master's creator", true, std::optional<QString>(), true, QString("U1"),
       {creatorIssueEnd}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    const auto master = CheckedItem::create();
    if (testCase.masterTime) master->setCreationTime(someTime);
    if (testCase.masterCreator) master->setOwnTag(TaggableData::creatorIdKey, testCase.masterCreator);
    const auto item = CheckedItem::create();
    item->setMaster(master);
    if (testCase.ownTime) item->setCreationTime(someTime);
    // Unwraps only the outer optional: an inner one without value is written as an entry, which is
    // different from writing nothing.
    if (testCase.ownCreator) item->setOwnTag(TaggableData::creatorIdKey, *testCase.ownCreator);

    IssueLog log;
    const auto state = item->checkConsistency(ChangeScope::all, log.callback());

    const auto expected = testCase.issueEnds.empty() ? ConsistencyState::ok : ConsistencyState::error;
    EXPECT_EQ(state, expected);
    // Without a callback nothing can be reported, but the state must be the same.
    EXPECT_EQ(item->checkConsistency(ChangeScope::all, {}), expected);
    ASSERT_EQ(log.issues.size(), testCase.issueEnds.size());
    for (size_t i = 0; i < log.issues.size(); ++i) {
      EXPECT_EQ(log.issues[i].state, ConsistencyState::error);
      EXPECT_TRUE(log.issues[i].message.endsWith(testCase.issueEnds[i])) << log.issues[i].message.toStdString();
      EXPECT_TRUE(log.issues[i].repair);
    }
  }
}

TEST_F(ConsistencyChecksTest, DefaultCheckCoversOwnDataOnlyAndNothingForOtherScopesOrSenders) {
  const auto item = CheckedItem::create();
  UntaggedSender world;
  // The default check belongs to own data, so the children scope finds nothing, although the item
  // lacks both values. The value 3 is treated the same way, as no scope at all, and a sender that
  // is no tagged item has no tags to check.
  const struct {
    const char* name;
    ServerChangeSenderProtocol& sender;
    ChangeScope scope;
    ConsistencyState expected;
  } cases[] = {
      {"own", *item, ChangeScope::own, ConsistencyState::error},
      {"all", *item, ChangeScope::all, ConsistencyState::error},
      {"children", *item, ChangeScope::children, ConsistencyState::ok},
      {"no scope", *item, static_cast<ChangeScope>(3), ConsistencyState::ok},
      {"untagged sender", world, ChangeScope::all, ConsistencyState::ok},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    IssueLog log;
    EXPECT_EQ(testCase.sender.checkConsistency(testCase.scope, log.callback()), testCase.expected);
    EXPECT_EQ(log.issues.empty(), testCase.expected == ConsistencyState::ok);
  }
}

TEST_F(ConsistencyChecksTest, RepairsFixTheIssuesTheyCameWith) {
  logIn(QStringLiteral("U7"));
  auto item = CheckedItem::create();
  IssueLog log;
  item->checkConsistency(ChangeScope::all, log.callback());
  ASSERT_EQ(log.issues.size(), 2u);
  // After the reset, only the repairs kept in the log can hold the item alive. They may run long
  // after the check, so they must own it rather than point to it.
  const std::weak_ptr<CheckedItem> watched = item;
  item.reset();
  ASSERT_FALSE(watched.expired()) << "a repair holds the item it fixes";

  const auto checked = watched.lock();
  const auto changesBefore = checked->changeCounter();
  log.issues[0].repair();
  EXPECT_TRUE(checked->ownCreationTime().has_value());
  EXPECT_GT(checked->changeCounter(), changesBefore) << "a silent repair would be lost at the next start";
  log.issues[1].repair();
  EXPECT_EQ(checked->tagValue(TaggableData::creatorIdKey), QString("U7"));
  EXPECT_EQ(checked->checkConsistency(ChangeScope::all, {}), ConsistencyState::ok);
}

TEST_F(ConsistencyChecksTest, CreationTimeRepairMarksTheObjectFileOutdated) {
  const auto object = TestObjectData::create();
  object->setOwnTag(TaggableData::creatorIdKey, QString("U1"));
  // Claims to be in step with the file, so that the test can see the repair withdraw the mark. The
  // creator is set above to leave the creation time as the only issue.
  object->setSyncWithFile(true);
  IssueLog log;
  ConsistencyCheckProtocol::checkTaggedItem(*object, log.callback());
  ASSERT_EQ(log.issues.size(), 1u);

  log.issues[0].repair();

  EXPECT_FALSE(object->isSyncWithFile());
  EXPECT_EQ(ConsistencyCheckProtocol::checkTaggedItem(*object, {}), ConsistencyState::ok);
}

TEST_F(ConsistencyChecksTest, CreatorRepairWhileNobodyIsLoggedInLeavesTheIssue) {
  const auto item = CheckedItem::create();
  item->setCreationTime(someTime);
  IssueLog log;
  item->checkConsistency(ChangeScope::all, log.callback());
  ASSERT_EQ(log.issues.size(), 1u);

  // No user is logged in after SetUp, so the repair has no id to write. It must leave the tag
  // without a value, and the next check reports the same issue again.
  log.issues[0].repair();

  EXPECT_FALSE(item->tagValue(TaggableData::creatorIdKey).has_value());
  IssueLog again;
  EXPECT_EQ(item->checkConsistency(ChangeScope::all, again.callback()), ConsistencyState::error);
  ASSERT_EQ(again.issues.size(), 1u);
  EXPECT_TRUE(again.issues[0].message.endsWith(creatorIssueEnd));
}

TEST_F(ConsistencyChecksTest, IssueMessagesFillTheFormatOnce) {
  // Arguments go in by number, not by position in the text: speak and Bell become "Bell (speak)".
  // An argument may itself contain %1, as in "50%1 off"; filling the arguments one after another
  // would replace that too and spoil the message. An unknown key yields the key between asterisks.
  const struct {
    const char* key;
    QStringList arguments;
    QString expected;
  } cases[] = {
      {"consistOrphanFoundFormat", {"Bell"}, "Bell: the main audio it belongs to is missing."},
      {"consistLanguageNotSetFormat", {"speak", "Bell"}, "Bell (speak): the language is not set."},
      {"consistLanguageNotSetFormat", {"50%1 off", "speak"}, "speak (50%1 off): the language is not set."},
      {"noSuchIssueFormat", {"Bell"}, "**noSuchIssueFormat**"},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.key);
    EXPECT_EQ(ConsistencyCheckProtocol::issueMessage(testCase.key, testCase.arguments), testCase.expected);
  }
}

TEST(ConsistencyStateTest, CombinedStatesTakeTheWorst) {
  using enum ConsistencyState;
  EXPECT_EQ(worstOf(ok, warning), warning);
  EXPECT_EQ(worstOf(error, warning), error);
  EXPECT_EQ(worstOf(warning, ok), warning);
  EXPECT_EQ(worstOf(ok, ok), ok);
}

// Describes one sub-item for both walk tests, which turn it into an activator or a media entry.
// They look at isMarker first, so a marker's state is ignored.
struct SubItem {
  QString id;
  std::optional<ConsistencyState> state;  // absent: a sub-item that cannot check itself
  bool isMarker = false;
};

struct WalkCase {
  const char* name;
  ConsistencyState running;
  std::vector<SubItem> items;
  ConsistencyState expected;
  QStringList messages;  // in id order
};

// Shared by the activator and the entry walk, so both must follow the same rules. An earlier error
// stays although A is ok, and a sub-item without a check makes the result an error instead of
// being passed over.
const std::vector<WalkCase>& walkCases() {
  using enum ConsistencyState;
  static const std::vector<WalkCase> cases{
      {"none keeps the running state", warning, {}, warning, {}},
      {"a warning makes a warning", ok, {{"A", warning}, {"B", ok}}, warning, {"A"}},
      {"an error anywhere wins", ok, {{"A", warning}, {"B", error}}, error, {"A", "B"}},
      {"an earlier error stays", error, {{"A", ok}}, error, {}},
      {"an unchecked sub-item is an internal problem", ok, {{"A", std::nullopt}}, error, {"Internal problem"}},
      {"markers are skipped", ok, {{"A", std::nullopt, true}, {"B", ok}}, ok, {}},
  };
  return cases;
}

TEST_F(ConsistencyChecksTest, ActivatorWalkChecksEachFoundActivatorWithScopeAll) {
  for (const auto& testCase : walkCases()) {
    SCOPED_TRACE(testCase.name);
    const auto object = TestObjectData::create();
    std::vector<std::shared_ptr<CheckedActivator>> checkable;
    for (const auto& item : testCase.items) {
      if (item.isMarker) {
        object->addRemovalMarker(item.id);
      } else if (item.state) {
        checkable.push_back(CheckedActivator::create(item.id, *item.state));
        object->addActivator(checkable.back());
      } else {
        object->addActivator(ActivatorData::create(item.id));
      }
    }
    IssueLog log;
    EXPECT_EQ(object->checkActivatorsConsistency(testCase.running, log.callback()), testCase.expected);
    EXPECT_EQ(object->checkActivatorsConsistency(testCase.running, {}), testCase.expected);
    auto messages = log.messages();
    // The order of the activator walk is not part of the test, so the messages are sorted to match
    // the expected id order.
    messages.sort();
    EXPECT_EQ(messages, testCase.messages);
    for (const auto& issue : log.issues) EXPECT_EQ(bool(issue.repair), false);
    // Two recorded scopes, because the walk ran twice above, once with and once without a
    // callback.
    for (const auto& activator : checkable)
      EXPECT_EQ(activator->scopes, std::vector<ChangeScope>(2, ChangeScope::all));
  }
}

TEST_F(ConsistencyChecksTest, EntryWalkChecksEachOwnEntryWithScopeAll) {
  for (const auto& testCase : walkCases()) {
    SCOPED_TRACE(testCase.name);
    const auto container = TestMediaContainer::create();
    std::vector<std::shared_ptr<CheckedEntry>> checkable;
    for (const auto& item : testCase.items) {
      if (item.isMarker) {
        container->addMarker(item.id);
      } else if (item.state) {
        checkable.push_back(CheckedEntry::create(item.id, *item.state));
        container->addMediaEntry(checkable.back());
      } else {
        container->addMediaEntry(MediaEntryData::create(item.id));
      }
    }
    IssueLog log;
    EXPECT_EQ(container->checkEntriesConsistency(std::nullopt, false, log.callback(), testCase.running),
              testCase.expected);
    // Not sorted first, unlike in the activator test: entries are expected to be reported in id
    // order.
    EXPECT_EQ(log.messages(), testCase.messages);
    for (const auto& entry : checkable) EXPECT_EQ(entry->scopes, std::vector<ChangeScope>{ChangeScope::all});
  }
}

TEST_F(ConsistencyChecksTest, EntryWalkSelectsByKindAndSoundtracks) {
  using enum ConsistencyState;
  // The soundtrack is of kind speak and belongs to the entry speak. It therefore turns the speak
  // selection into an error, and leaving soundtracks out brings the result back to that entry's
  // warning.
  const auto container = TestMediaContainer::create();
  container->addMediaEntry(CheckedEntry::create("speak", warning));
  container->addMediaEntry(CheckedEntry::create("link", error, MediaEntryData::MediaType::webLink));
  const auto soundtrack = CheckedEntry::create("soundtrack", error);
  soundtrack->setParentSoundtrack("speak");
  container->addMediaEntry(soundtrack);

  const struct {
    const char* name;
    std::optional<MediaEntryData::MediaType> kind;
    bool excludeSoundtracks;
    ConsistencyState expected;
    QStringList messages;
  } cases[] = {
      {"every kind", std::nullopt, false, error, {"link", "soundtrack", "speak"}},
      {"one kind", MediaEntryData::MediaType::speak, false, error, {"soundtrack", "speak"}},
      {"one kind without soundtracks", MediaEntryData::MediaType::speak, true, warning, {"speak"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    IssueLog log;
    EXPECT_EQ(container->checkEntriesConsistency(testCase.kind, testCase.excludeSoundtracks, log.callback(), ok),
              testCase.expected);
    EXPECT_EQ(log.messages(), testCase.messages);
  }
}

// A local object whose own data, activators and media are complete unless a case breaks one of them.
class LocalObjectCheckTest : public ConsistencyChecksTest {
 protected:
  void SetUp() override {
    ConsistencyChecksTest::SetUp();
    logIn(QStringLiteral("U1"));
    // No creation time is set for the object, activator or entry, so the complete case passes only
    // if they already have one when created.
    object = ObjectLocalData::create();
    object->setTagValue(TaggableData::creatorIdKey, QString("U1"));
    activator = ActivatorLocalData::initCodeActivator(QStringLiteral("C-1"));
    activator->setTagValue(TaggableData::creatorIdKey, QString("U1"));
    ASSERT_TRUE(object->addNewActivator(activator));
    entry = MediaEntryLocalData::initNew(MediaEntryData::MediaType::speak, std::nullopt, std::nullopt);
    entry->setTagValue(TaggableData::creatorIdKey, QString("U1"));
    entry->setTagValue(TaggableData::languageKey, QString("de"));
    object->mediaContainer()->addMediaEntry(entry);
  }


 public:
  // Picture data on a code activator, which does not use it.
  void addPictureDataToActivator() {
    // The picture data is slipped in through the file format: the activator is encoded, the extra
    // member inserted and the result decoded back into the same activator. The final assertion
    // confirms that decoding kept it; otherwise the warning cases would test nothing.
    QJsonObject json;
    activator->encode(json, CodingContext::file());
    QJsonObject acquisition;
    ActivatorData::AcquisitionData::create()->encode(acquisition);
    json.insert("acquisitionData", acquisition);
    activator->decode(json, CodingContext::file());
    ASSERT_TRUE(activator->acquisitionData());
  }

  // Public because the case functions reach them through a LocalObjectCheckTest reference, which
  // C++ does not allow for protected members from a test class derived from it.
  std::shared_ptr<ObjectLocalData> object;
  std::shared_ptr<ActivatorLocalData> activator;
  std::shared_ptr<MediaEntryLocalData> entry;
};

struct ObjectCase {
  const char* name;
  std::function<void(LocalObjectCheckTest&)> breakIt;
  ChangeScope scope;
  ConsistencyState expected;
  QStringList issueEnds;
  ConsistencyState afterRepairs;  // checked with scope all
};

TEST_F(LocalObjectCheckTest, IssuesOfTheWholeObjectAndTheirRepairs) {
  using enum ConsistencyState;
  const auto noCreator = [](LocalObjectCheckTest& t) { t.object->setTagValue(TaggableData::creatorIdKey, {}); };
  const auto pictureDataOnCode = [](LocalObjectCheckTest& t) { t.addPictureDataToActivator(); };
  // No entry has the id GONE, so the speak entry becomes a soundtrack whose main audio is missing.
  const auto orphan = [](LocalObjectCheckTest& t) {
    t.entry->setTagValue(MediaEntryData::parentSoundtrackKey, QString("GONE"));
  };
  const auto everything = [=](LocalObjectCheckTest& t) {
    noCreator(t);
    pictureDataOnCode(t);
    orphan(t);
  };
  const QString pictureDataEnd = ": holds picture data that this kind of activator does not use.";
  const QString orphanEnd = ": the main audio it belongs to is missing.";
  // Issues are expected in the order own data, activators, media. The repairs only cover what the
  // scope reported, so afterRepairs shows what was left: with own scope the orphan remains and
  // gives an error, with children scope the missing creator does.
  const std::vector<ObjectCase> cases{
      {"complete", [](LocalObjectCheckTest&) {}, ChangeScope::all, ok, {}, ok},
      {"own creator missing", noCreator, ChangeScope::all, error, {creatorIssueEnd}, ok},
      {"activator warning", pictureDataOnCode, ChangeScope::all, warning, {pictureDataEnd}, ok},
      {"orphaned soundtrack", orphan, ChangeScope::all, error, {orphanEnd}, ok},
      {"every part broken", everything, ChangeScope::all, error, {creatorIssueEnd, pictureDataEnd, orphanEnd}, ok},
      {"own scope leaves sub-items alone", everything, ChangeScope::own, error, {creatorIssueEnd}, error},
      {"children scope leaves own data alone", everything, ChangeScope::children, error,
       {pictureDataEnd, orphanEnd}, error},
      {"no scope", everything, static_cast<ChangeScope>(-1), ok, {}, error},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // Builds a new object for each case, since the previous one has been damaged and repaired;
    // this comes on top of the call the framework has already made.
    SetUp();
    testCase.breakIt(*this);

    IssueLog log;
    EXPECT_EQ(object->checkConsistency(testCase.scope, log.callback()), testCase.expected);
    // A second check before any repair must give the same state, so checking alone must not mend
    // anything.
    EXPECT_EQ(object->checkConsistency(testCase.scope, {}), testCase.expected);
    ASSERT_EQ(log.issues.size(), size_t(testCase.issueEnds.size()));
    for (qsizetype i = 0; i < testCase.issueEnds.size(); ++i) {
      EXPECT_TRUE(log.issues[i].message.endsWith(testCase.issueEnds[i])) << log.issues[i].message.toStdString();
      ASSERT_TRUE(log.issues[i].repair);
      log.issues[i].repair();
    }
    EXPECT_EQ(object->checkConsistency(ChangeScope::all, {}), testCase.afterRepairs);
  }
}

TEST_F(LocalObjectCheckTest, MarkedObjectIsOnlyCheckedForItsChildren) {
  object->setTagValue(TaggableData::creatorIdKey, {});
  addPictureDataToActivator();
  object->setToBeDeleted(true);

  IssueLog log;
  // With scope all, the deletion mark suppresses the missing creator and the activator's warning
  // alike. Asked for children alone, the object still passes on the activator's warning, which is
  // the single issue in the shared log.
  EXPECT_EQ(object->checkConsistency(ChangeScope::all, log.callback()), ConsistencyState::ok);
  EXPECT_TRUE(log.issues.empty());
  EXPECT_EQ(object->checkConsistency(ChangeScope::children, log.callback()), ConsistencyState::warning);
  EXPECT_EQ(log.issues.size(), 1u);
}

}  // namespace

}  // namespace consistency_checks_test
