/*
 * Sends group requests through the fixture's request object and checks what comes of them: the
 * outcome given to the handler, the payload sent, the log and the groups stored in
 * WorldServerData. Each test passes outcome.handler() to a call and must wait() before reading
 * status or values, since the answer arrives later. Two tests use force() to put an answer of
 * their own in place of the usual one.
 */
#include "model/UserGroupServerData.h"
#include "model/WorldServerData.h"
#include "server/DataRequestFixture.h"
#include "server/RequestOutcome.h"
#include "server/ServerCommunicationManager.h"
#include "settings/SettingsManager.h"

#include <gtest/gtest.h>

namespace group_requests_test {

namespace {

using GroupOutcome = RequestOutcome<DataRequestStatus, std::optional<QString>, std::shared_ptr<UserGroupServerData>>;
using FilterState = FilterData::FilterState;

class GroupRequestsTest : public DataRequestFixture {
 protected:
  // Uses EXPECT and not ASSERT because a GoogleTest ASSERT returns without a value, which a
  // function returning an outcome cannot do. After a failed wait the caller therefore carries on.
  GroupOutcome fetch(const QString& groupId) {
    GroupOutcome outcome;
    request->getGroupData(groupId, outcome.handler());
    EXPECT_TRUE(outcome.wait());
    return outcome;
  }

  static std::shared_ptr<UserGroupServerData> stored(const QString& groupId) {
    return (*WorldServerData::shared()->groups())[groupId];
  }
};

TEST_F(GroupRequestsTest, StoresTheDescribedGroup) {
  const auto outcome = fetch("GROUP-1");
  ASSERT_EQ(outcome.status(), DataRequestStatus::success);
  const auto group = outcome.get<2>();
  ASSERT_NE(group, nullptr);
  // The handler receives the very object that is stored, not a copy, so changes made through it
  // show in the stored group.
  EXPECT_EQ(stored("GROUP-1"), group);
  EXPECT_EQ(group->parent(), WorldServerData::shared()->groups());
  EXPECT_EQ(group->serverRevision, 5);
  EXPECT_EQ(group->tagValue("Accessibility"), QStringLiteral("public"));
  EXPECT_EQ(group->tagValue("LicenseId"), QStringLiteral("L1"));
  // Must stop the test on a wrong size, as the next line indexes the second element unchecked.
  ASSERT_EQ(group->contentFlagList.size(), 2u);
  EXPECT_EQ(group->contentFlagList[1].defaultFilter, FilterState::irrelevant);
  EXPECT_EQ(group->contentFlagPresets.at("family").description, QStringLiteral("Family"));
  EXPECT_TRUE(ServerCommunicationManager::shared()->someGroupChanged());
  // The same id goes out under both keys.
  EXPECT_EQ(payloadOf("getGroupData"), (QJsonObject{{"groupId", "GROUP-1"}, {"projectId", "GROUP-1"}}));
  EXPECT_TRUE(log.contains("Request user group data for ID: GROUP-1"));
  EXPECT_TRUE(log.contains("User group name for ID: GROUP-1 is Town museum"));
}

TEST_F(GroupRequestsTest, AGroupFetchedAgainKeepsTheUsersDecision) {
  // Holding the first group keeps its memory in use, so the comparison of addresses below really
  // proves that the second fetch built a new object.
  const auto first = fetch("GROUP-1").get<2>();
  first->isGroupConfirmed = true;
  first->confirmedLicenseId = "L1";
  const auto second = fetch("GROUP-1").get<2>();
  ASSERT_NE(second, first);
  EXPECT_EQ(stored("GROUP-1"), second);
  // A freshly read group starts unconfirmed, so this value and the licence can only have been
  // carried over from the group being replaced.
  EXPECT_TRUE(second->isGroupConfirmed);
  EXPECT_EQ(second->confirmedLicenseId, QStringLiteral("L1"));
}

TEST_F(GroupRequestsTest, TheEmptyGroupIsAskedForAsUnassigned) {
  const auto outcome = fetch("");
  EXPECT_EQ(outcome.status(), DataRequestStatus::success);
  // "unassigned" is just the name used in the request. The group is stored under the empty id it
  // was asked for with, and nothing may appear under "unassigned".
  EXPECT_EQ(payloadOf("getGroupData"), (QJsonObject{{"groupId", "unassigned"}, {"projectId", "unassigned"}}));
  EXPECT_NE(stored(""), nullptr);
  EXPECT_EQ(stored("unassigned"), nullptr);
}

// The server answers for the group, and asking again would bring the same answer: the download gives it up.
TEST_F(GroupRequestsTest, AnUnknownGroupIsRefusedAndStoresNothing) {
  const auto outcome = fetch("NOPE");
  EXPECT_EQ(outcome.status(), DataRequestStatus::damaged);
  EXPECT_EQ(outcome.get<2>(), nullptr);
  EXPECT_EQ(stored("NOPE"), nullptr);
  // The flag stays false here, while a successful fetch sets it.
  EXPECT_FALSE(ServerCommunicationManager::shared()->someGroupChanged());
  EXPECT_TRUE(log.contains("Requesting user group data for ID: NOPE gone wrong"));
}

TEST_F(GroupRequestsTest, MembershipAnswersShowTheirMessage) {
  // The field message is what the handler receives, and shown is the text logged as the response
  // message. They differ for joining: the handler gets no message although a text is logged,
  // whereas a refused leave or invitation hands on the server's text.
  struct Case {
    const char* name;
    std::function<void(DataRequestProtocol&, const MessageOutcome&)> call;
    QString event;
    DataRequestStatus status;
    std::optional<QString> message;
    QString shown;
    QString logLine;
  };
  // Nobody logs in during this test, which is why leaving and inviting are refused. The double
  // space in "Joing project  failed" comes from the empty group id.
  const std::vector<Case> cases{
      {"join", [](auto& r, const auto& o) { r.joinGroup("GROUP-1", "I guide tours", o.handler()); }, "joinGroup",
       DataRequestStatus::success, std::nullopt, "Your request was sent to the group's administrators",
       "Got response for joing project GROUP-1"},
      {"join the empty group", [](auto& r, const auto& o) { r.joinGroup("", "", o.handler()); }, "joinGroup",
       DataRequestStatus::damaged, std::nullopt, "The group does not exist", "Joing project  failed"},
      {"leave refused", [](auto& r, const auto& o) { r.leaveGroup("GROUP-1", o.handler()); }, "leaveGroup",
       DataRequestStatus::damaged, "Please log in first", "Please log in first",
       "Error: Got error from server by leaving group"},
      {"invite refused",
       [](auto& r, const auto& o) { r.inviteToGroup("GROUP-1", "bob@example.org", true, "Guide", o.handler()); },
       "inviteToGroup", DataRequestStatus::damaged, "Please log in first", "Please log in first",
       "Error: Got error from server by invite to group"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MessageOutcome outcome;
    c.call(*request, outcome);
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.status(), c.status);
    EXPECT_EQ(outcome.get<1>(), c.message);
    EXPECT_TRUE(log.contains("Got response message " + c.shown));
    EXPECT_TRUE(log.contains(c.logLine));
  }
  // Two cases send joinGroup, and the payload expected is that of the later one with the empty id,
  // so swapping those cases would break this check.
  EXPECT_EQ(payloadOf("joinGroup"), (QJsonObject{{"groupId", ""}, {"projectId", ""}, {"reason", ""}}));
  EXPECT_EQ(
      payloadOf("inviteToGroup"),
      (QJsonObject{{"groupId", "GROUP-1"}, {"email", "bob@example.org"}, {"asAdmin", true}, {"reason", "Guide"}}));
}

TEST_F(GroupRequestsTest, LeavingAfterLoginSucceeds) {
  RequestOutcome<DataRequestStatus, std::optional<QString>, std::optional<QString>, std::optional<QString>> login;
  request->userLogin(userId, std::nullopt, passwordHash, login.handler());
  // The login has to be answered before leaving is requested, or the request could be refused as
  // in the table above.
  ASSERT_TRUE(login.wait());
  MessageOutcome leave;
  request->leaveGroup("GROUP-1", leave.handler());
  ASSERT_TRUE(leave.wait());
  EXPECT_EQ(leave.status(), DataRequestStatus::success);
  // Leaving hands its message to the handler on success too, unlike joining.
  EXPECT_EQ(leave.get<1>(), QStringLiteral("You left the group"));
  EXPECT_EQ(payloadOf("leaveGroup"), (QJsonObject{{"groupId", "GROUP-1"}}));
  // Membership changes reach the user only through the next status answer.
  EXPECT_TRUE(SettingsManager::shared()->userData()->groupRights().contains("GROUP-1"));
}

TEST_F(GroupRequestsTest, AGroupNameCannotForgeLogLines) {
  // The line break in the description would start a second log line that reads like a genuine
  // removal. The other required keys are present, so the group is still accepted.
  force("getGroupData", {QJsonObject{{"response", "Ok"},
                                     {"description", "Museum\nRemoved object OBJ-1"},
                                     {"comment", ""},
                                     {"publicAccess", true},
                                     {"revision", 1}}});
  const auto outcome = fetch("GROUP-1");
  ASSERT_EQ(outcome.status(), DataRequestStatus::success);
  // The doubled backslash stands for a backslash and an n in the log, so the name stays on one
  // line. This check and the next can both hold only because log.contains compares whole lines:
  // the forged text is part of this line but no line of its own.
  EXPECT_TRUE(log.contains("User group name for ID: GROUP-1 is Museum\\nRemoved object OBJ-1"));
  EXPECT_FALSE(log.contains("Removed object OBJ-1"));
}

TEST_F(GroupRequestsTest, AJoinAnswerWithANumberIsNoAnswer) {
  // The response is "Ok" and the message is valid, but the number under "queue" spoils the whole
  // answer: the status is failed, not damaged as for a refusal, and the message is not logged.
  force("joinGroup", {QJsonObject{{"response", "Ok"}, {"message", "Hi"}, {"queue", 2}}});
  MessageOutcome outcome;
  request->joinGroup("GROUP-1", "r", outcome.handler());
  ASSERT_TRUE(outcome.wait());
  EXPECT_EQ(outcome.status(), DataRequestStatus::failed);
  EXPECT_TRUE(log.contains("Joing project GROUP-1 gone wrong"));
  EXPECT_FALSE(log.contains("Got response message Hi"));
}

}  // namespace

}  // namespace group_requests_test
