/*
 * Checks how a set-tags command changes a tagged item, from the message text to the tags, the log
 * and the observer. The fixture builds an item with three tags, and apply wraps a text into a
 * message and hands it over directly, so return value, exception and tags can be read at once.
 * Observer calls arrive through the main queue, so a test has to drain it before counting them.
 */
#include "core/RecordingObserver.h"
#include "model/CodableTextMessage.h"
#include "model/ServerChangeReceiverProtocol.h"
#include "model/TaggableData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace apply_set_tags_command_test {

namespace {

class ApplySetTagsCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    item->setTagValue(TaggableData::descriptionKey, QStringLiteral("Old"));
    item->setTagValue(TaggableData::commentKey, QStringLiteral("Note"));
    item->setTagValue(TaggableData::languageKey, QStringLiteral("de"));
    // Empties the queue before the observer is attached, so that nothing left over from the three
    // writes above can be counted as an effect of the command.
    drainMainQueue();
    item->addObserver(QStringLiteral("test"), observer);
  }

  bool apply(const QString& text, const QString& command = QStringLiteral("setTags")) {
    return TaggableData::applySetTagsCommand(*item, CodableTextMessage::create(command, QString(), text));
  }

  std::shared_ptr<TaggableData> item = TaggableData::create();
  std::shared_ptr<RecordingObserver> observer = std::make_shared<RecordingObserver>();
  // Must mirror the three writes in SetUp, because the failure tests compare against it to prove
  // that nothing changed.
  const TaggableData::Tags original{{TaggableData::commentKey, QStringLiteral("Note")},
                                    {TaggableData::descriptionKey, QStringLiteral("Old")},
                                    {TaggableData::languageKey, QStringLiteral("de")}};
};

TEST_F(ApplySetTagsCommandTest, WritesEntriesKeepsNullsAsOwnEmptyEntriesAndLeavesOtherKeys) {
  LogCapture log;

  EXPECT_TRUE(apply(R"({"Description":"New","Comment":null,"Dating":"1890"})"));

  // The null leaves Comment present without a value instead of erasing it, and Language stays
  // because the command does not name it.
  const TaggableData::Tags expected{{TaggableData::commentKey, std::nullopt},
                                    {TaggableData::descriptionKey, QStringLiteral("New")},
                                    {QStringLiteral("Dating"), QStringLiteral("1890")},
                                    {TaggableData::languageKey, QStringLiteral("de")}};
  EXPECT_EQ(item->tags(), expected);
  EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Received command 'Set Tags'")});
  drainMainQueue();
  // Three entries were written, yet they reach the observer as a single call.
  EXPECT_EQ(observer->calls().size(), 1U);
  EXPECT_TRUE(item->isUserAction());
}

TEST_F(ApplySetTagsCommandTest, LeavesOtherMessagesToTheReceiver) {
  class OtherMessage : public IncomingMessageProtocol {};
  LogCapture log;

  EXPECT_FALSE(apply(R"({"Description":"New"})", QStringLiteral("addNew")));
  EXPECT_FALSE(TaggableData::applySetTagsCommand(*item, std::make_shared<OtherMessage>()));

  EXPECT_EQ(item->tags(), original);
  EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ApplySetTagsCommandTest, DamagedDataLogsWhyAndChangeNothing) {
  struct Case {
    const char* text;
    QStringList errorLines;
  };
  const std::vector<Case> cases{
      {"", {"Error: Parsing command 'Set Tags': Data corrupted!", "codingPath: []"}},
      {R"({"Description":)", {"Error: Parsing command 'Set Tags': Data corrupted!", "codingPath: []"}},
      {R"(["Description"])",
       {"Error: Parsing command 'Set Tags': Type 'Dictionary<String, Any>' mismatch: Expected to decode "
        "Dictionary<String, Any> but found another type.",
        "codingPath: []"}},
      {R"({"Description":"New","Rank":5})",
       {"Error: Parsing command 'Set Tags': Type 'String' mismatch: Expected to decode String but found another "
        "type.",
        "codingPath: [Rank]"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.text);
    LogCapture log;

    // The Rank case shows that an error stops the whole command: Description is valid there, but
    // must keep its value Old.
    EXPECT_THROW(apply(QString::fromUtf8(testCase.text)), MessageApplicationError);

    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("Received command 'Set Tags'")} + testCase.errorLines);
    EXPECT_EQ(item->tags(), original);
  }
  drainMainQueue();
  EXPECT_TRUE(observer->calls().empty());
}

}  // namespace

}  // namespace apply_set_tags_command_test
