#include "model/CodableTextMessage.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace codable_text_message_test {

namespace {

TEST(CodableTextMessageTest, EachCommitStateIsStoredAndHandedToTheResponseHandler) {
  const auto message = CodableTextMessage::create("addNew", "object:OBJ-1", "{}");
  EXPECT_FALSE(message->commitState().has_value());
  std::vector<ServerCommitState> reported;
  message->responseHandler = [&reported, &message](ServerCommitState state) {
    // The state is stored before the sender hears of it, so the sender may read it from the message.
    EXPECT_EQ(message->commitState(), state);
    reported.push_back(state);
  };

  const std::vector<ServerCommitState> states{ServerCommitState::pending, ServerCommitState::commited,
                                              ServerCommitState::failed, ServerCommitState::conflicted,
                                              ServerCommitState::revertRequest};
  for (const auto state : states) message->setCommitState(state);

  EXPECT_EQ(reported, states);
  EXPECT_EQ(message->commitState(), ServerCommitState::revertRequest);
}

TEST(CodableTextMessageTest, StoresTheStateWithoutResponseHandler) {
  const auto message = CodableTextMessage::create("remove", "activator:A-1", "");

  static_cast<OutgoingMessageProtocol&>(*message).setCommitState(ServerCommitState::failed);

  EXPECT_EQ(message->commitState(), ServerCommitState::failed);
}

// A new object's text runs to many megabytes and is written where it is sent, away from the main thread: the
// writer holds its own copy of the payload, and writes the text the server has always received.
TEST(CodableTextMessageTest, APayloadGivenAsAnObjectIsKeptAndWrittenAsItsCompactJsonOnAnyThread) {
  const QJsonObject payload{{"objectId", "OBJ-1"},
                            {"tags", QJsonObject{{"Description", "Grüße \"quoted\" \\ back\nslash"}}},
                            {"rank", 2.5},
                            {"creationTime", QJsonValue()},
                            {"mediaEntries", QJsonObject{}}};
  struct Case {
    const char* name;
    std::shared_ptr<CodableTextMessage> message;
    QString text;
    std::optional<QJsonObject> json;
  };
  const std::vector<Case> cases{
      {"an object", CodableTextMessage::create("addNew", "object:OBJ-1", payload),
       R"({"creationTime":null,"mediaEntries":{},"objectId":"OBJ-1","rank":2.5,)"
       R"("tags":{"Description":"Grüße \"quoted\" \\ back\nslash"}})",
       payload},
      {"a text", CodableTextMessage::create("setTextData", "TXT-1", "Grüße"), "Grüße", std::nullopt},
      {"no text", CodableTextMessage::create("remove", "activator:A-1", ""), "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.message->messageText(), c.text);
    EXPECT_EQ(c.message->messageJson(), c.json);
    QString written;
    std::thread([writeText = c.message->textWriter(), &written] { written = writeText(); }).join();
    EXPECT_EQ(written, c.text);
  }
}

}  // namespace

}  // namespace codable_text_message_test
