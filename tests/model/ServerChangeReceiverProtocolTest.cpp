/*
 * Throws decoding errors and one plain exception, hands each to parsingError as a caught
 * std::exception, and checks the lines logged and the start of the returned error's text.
 */
#include "core/DecodingError.h"
#include "model/ServerChangeReceiverProtocol.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace server_change_receiver_protocol_test {

namespace {

TEST(ServerChangeReceiverProtocolTest, ParsingErrorsAreLoggedByTheirKind) {
  struct Case {
    std::function<void()> fail;
    QStringList lines;
  };
  // The details "Not JSON." and "disk full" are given to the errors but do not appear in the
  // expected lines. A plain exception has no coding path, so it logs one line instead of two.
  const std::vector<Case> cases{
      {[] { throw DecodingError::valueNotFound("String", {"activators", "A-1", "activatorId"}); },
       {"Error: Parsing command 'Add New': Value 'String' not found: Expected String value but found null.",
        "codingPath: [activators, A-1, activatorId]"}},
      {[] { throw DecodingError::keyNotFound("objectId", {}); },
       {"Error: Parsing command 'Add New': key 'objectId' not found: No value associated with key 'objectId'.",
        "codingPath: []"}},
      {[] { throw DecodingError::dataCorrupted({"tags"}, "Not JSON."); },
       {"Error: Parsing command 'Add New': Data corrupted!", "codingPath: [tags]"}},
      {[] { throw std::runtime_error("disk full"); }, {"Error: Parsing command 'Add New': Got exception!"}},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.lines.first().toStdString());
    LogCapture log;
    try {
      testCase.fail();
    } catch (const std::exception& error) {
      const MessageApplicationError applicationError = ServerChangeReceiverProtocol::parsingError("Add New", error);
      EXPECT_TRUE(QString::fromUtf8(applicationError.what()).startsWith("Error: Parsing command 'Add New': "));
    }
    // The whole log is compared, so an extra line or another order fails too.
    EXPECT_EQ(log.lines(), testCase.lines);
  }
}

}  // namespace

}  // namespace server_change_receiver_protocol_test
