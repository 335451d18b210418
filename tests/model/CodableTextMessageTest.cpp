#include "model/CodableTextMessage.h"

#include <gtest/gtest.h>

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

}  // namespace

}  // namespace codable_text_message_test
