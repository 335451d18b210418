/*
 * Checks how a server-side activator applies incoming messages. The fixture decodes it as part of
 * a server object and marks that object as in step with its file. A valid setTags message changes
 * the tags and clears the mark, while a message that cannot be applied throws and leaves tags,
 * object and mark as they were.
 */
#include "model/ActivatorServerData.h"

#include "model/CodableTextMessage.h"
#include "model/ObjectServerData.h"
#include "support/TestSupport.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace activator_server_data_test {

namespace {

// Is no CodableTextMessage, so it has no command to look at and must be refused by its type.
class OtherMessage : public IncomingMessageProtocol {};

// A code activator inside a server object that is in step with its file.
class ActivatorServerDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    object->decode(QJsonDocument::fromJson(R"({"objectId": "OBJ-1", "creationTime": null, "tags": {},
        "activators": {"A1": {"activatorId": "A1", "creationTime": null, "tags": {
          "ActivatorType": "code", "ForeignCode": "4006381333931", "Description": "Gate"}}},
        "mediaEntries": {}})")
                       .object(),
                   CodingContext::serverMessage());
    // Set after decoding, so a mark found cleared later was cleared by the message under test.
    object->setSyncWithFile(true);
    activator = std::dynamic_pointer_cast<ActivatorServerData>(object->findActivator("A1"));
    ASSERT_TRUE(activator);
  }

  void apply(const QString& command, const QString& params, const QString& text) {
    activator->applyMessage(CodableTextMessage::create(command, params, text));
  }

  std::shared_ptr<ObjectServerData> object = ObjectServerData::create();
  std::shared_ptr<ActivatorServerData> activator;
};

TEST_F(ActivatorServerDataTest, SetTagsWritesOwnTagsAndTheObjectIsSavedNextTime) {
  LogCapture log;
  apply("setTags", {}, R"({"Description": "Main gate", "ForeignCode": null})");

  EXPECT_TRUE(log.contains("Received command 'Set Tags'"));
  // Null keeps the key with an empty value instead of erasing it, and ActivatorType, which the
  // message does not mention, stays.
  const TaggableData::Tags expected{
      {"ActivatorType", "code"}, {"ForeignCode", std::nullopt}, {"Description", "Main gate"}};
  EXPECT_EQ(activator->tags(), expected);
  EXPECT_FALSE(object->isSyncWithFile());
}

// The server link marks each of these messages failed; removal of an activator is its object's to apply.
TEST_F(ActivatorServerDataTest, AMessageItCannotApplyIsRefusedAndChangesNothing) {
  // An empty line means that the log is not checked for that row.
  struct Case {
    QString command;
    QString params;
    QString text;
    QString line;
  };
  // The first text is cut off and does not parse; the second parses but holds a number where a
  // string is needed. The last two commands are refused although their parameters name this very
  // activator.
  const std::vector<Case> cases{
      {"setTags", {}, R"({"Description": )", "Error: Parsing command 'Set Tags': Data corrupted!"},
      {"setTags",
       {},
       R"({"Description": 5})",
       "Error: Parsing command 'Set Tags': Type 'String' mismatch: Expected to decode String but found another type."},
      {"remove", "activator:A1", {}, {}},
      {"addNew", "activator:A1", R"({"activatorId": "A1", "creationTime": null, "tags": {}})", {}},
  };
  // Copied once before the loop, so a change made by one row would also fail the rows after it.
  const TaggableData::Tags before = activator->tags();
  for (const auto& testCase : cases) {
    SCOPED_TRACE((testCase.command + " " + testCase.text).toStdString());
    LogCapture log;
    EXPECT_THROW(apply(testCase.command, testCase.params, testCase.text), MessageApplicationError);
    if (!testCase.line.isEmpty()) {
      EXPECT_TRUE(log.contains(testCase.line));
    }
    EXPECT_EQ(activator->tags(), before);
    EXPECT_EQ(object->findActivator("A1"), activator);
    EXPECT_TRUE(object->isSyncWithFile());
  }
  EXPECT_THROW(activator->applyMessage(std::make_shared<OtherMessage>()), MessageApplicationError);
}

}  // namespace

}  // namespace activator_server_data_test
