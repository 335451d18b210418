/*
 * Checks how the calls of DataRequestProtocol end: the status each one hands to its completion,
 * the payload it sends and the lines it logs. A test usually passes the handler of a
 * RequestOutcome as the completion, waits on that outcome and then reads the status and the
 * results by position. What force and dropAcks change is the server's behaviour, so they have to
 * run before the request they are meant for. The tests go from calls that finish without asking
 * the server, over normal and malformed answers, to lost acknowledgements, overlong answers and a
 * missing connection.
 */
#include "server/ServerDataRequest.h"

#include "model/ObjectServerData.h"
#include "model/UserServerData.h"
#include "model/WorldServerData.h"
#include "server/Acknowledgement.h"
#include "server/DataRequestFixture.h"
#include "server/RequestOutcome.h"
#include "settings/SettingsManager.h"
#include "support/ContentServerProcess.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace server_data_request_test {

using namespace std::chrono_literals;

namespace {

using MediaType = MediaEntryData::MediaType;
using ListOutcome = RequestOutcome<DataRequestStatus, std::optional<QString>, DataRequestProtocol::ObjectInfos>;
using RevisionOutcome = RequestOutcome<DataRequestStatus, std::optional<QString>, DataRequestProtocol::Revisions,
                                       DataRequestProtocol::Revisions, DataRequestProtocol::Revisions>;
using IdsOutcome = RequestOutcome<DataRequestStatus, std::optional<QString>, QStringList>;
using ObjectOutcome = RequestOutcome<DataRequestStatus, std::optional<QString>, std::optional<QString>>;
using UserOutcome =
    RequestOutcome<DataRequestStatus, std::optional<QString>, std::optional<QString>, std::optional<QString>>;
using GroupOutcome = RequestOutcome<DataRequestStatus, std::optional<QString>, std::shared_ptr<UserGroupServerData>>;

using ServerDataRequestTest = DataRequestFixture;

// Calls one request and hands its status to done.
using StatusCall =
    std::function<void(DataRequestProtocol& request, const std::function<void(DataRequestStatus)>& done)>;

// Adapts a plain status callback to the protocol's Completion by dropping the optional text. The
// lambda holds its own copy of done, so the completion may outlive the argument; whatever done
// itself captured by reference must still exist when the request ends.
DataRequestProtocol::Completion statusOnly(const std::function<void(DataRequestStatus)>& done) {
  return [done](DataRequestStatus status, const std::optional<QString>&) { done(status); };
}

// Each case has to call its completion before the call returns. The count is checked directly
// after the call, without waiting, so a completion that came later through the event loop would
// show as 0 calls.
TEST_F(ServerDataRequestTest, CompletesAtOnceWhenNothingHasToBeAsked) {
  // The name of a file is its id plus a suffix that depends on what is asked for: F9 as the
  // recording of a textDoc is found as F9.m4a, F8 as an icon is found as F8.avatarImage.jpg. With
  // another name the file would count as absent and the case would not end with nothingToDo.
  writeFile(dataFile("ACT-9.sight.jpg"), "picture");
  writeFile(dataFile("F9.m4a"), "recording");
  writeFile(dataFile("F8.avatarImage.jpg"), "picture");
  writeFile(dataFile("T9.txt"), "text");
  struct Case {
    const char* name;
    StatusCall call;
    DataRequestStatus status;
  };
  const std::vector<Case> cases{
      {"sight image present", [](auto& r, auto done) { r.getSightImage("OBJ", "ACT-9", statusOnly(done)); },
       DataRequestStatus::nothingToDo},
      {"a text document's recording present",
       [](auto& r, auto done) { r.getMediaData("OBJ", "M", MediaType::textDoc, "F9", statusOnly(done)); },
       DataRequestStatus::nothingToDo},
      {"an icon's picture present",
       [](auto& r, auto done) { r.getMediaData("OBJ", "M", MediaType::icon, "F8", statusOnly(done)); },
       DataRequestStatus::nothingToDo},
      {"text present", [](auto& r, auto done) { r.getTextData("OBJ", "M", "T9", statusOnly(done)); },
       DataRequestStatus::nothingToDo},
      {"pending ids without a user",
       [](auto& r, auto done) {
         // No user id has been set on this user, so there is nobody to ask for. The completion
         // still receives a list, and it must be empty.
         r.getPendingMessageIds(*UserServerData::create(), [done](DataRequestStatus status, auto, QStringList ids) {
           EXPECT_TRUE(ids.isEmpty());
           done(status);
         });
       },
       DataRequestStatus::nothingToDo},
      {"login without identity",
       [](auto& r, auto done) {
         // Both the user id and the e-mail are absent, and a hash alone names nobody. This counts
         // as a failure, not as nothingToDo, and leaves the log line checked after the loop.
         r.userLogin(std::nullopt, std::nullopt, "hash",
                     [done](DataRequestStatus status, auto, auto, auto) { done(status); });
       },
       DataRequestStatus::failed},
      {"activator id that may not become a file name",
       [](auto& r, auto done) { r.getSightImage("OBJ", "../settings/UserData", statusOnly(done)); },
       DataRequestStatus::damaged},
      {"file id that may not become a file name",
       [](auto& r, auto done) { r.getMediaData("OBJ", "M", MediaType::speak, "a/b", statusOnly(done)); },
       DataRequestStatus::damaged},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The completion writes to these locals by reference, which works because it has to run within
    // the call. The status starts empty, so a completion that never ran cannot pass for one of the
    // expected values.
    int calls = 0;
    std::optional<DataRequestStatus> status;
    c.call(*request, [&](DataRequestStatus result) {
      ++calls;
      status = result;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(status, c.status);
  }
  EXPECT_TRUE(log.contains("Login user got wrong params"));
  // A request that is sent afterwards arrives; none of the above did.
  RevisionOutcome revisions;
  // Even with three empty lists this request goes out, unlike the calls above. Waiting for its
  // answer gives anything sent earlier the time to arrive; without it the checks below could pass
  // merely because the server had not yet seen an event.
  request->getRevisionNumber({}, {}, {}, revisions.handler());
  ASSERT_TRUE(revisions.wait());
  for (const auto* event : {"getSightImage", "getMediaData", "getTextData", "getPendingMessageIds", "userLogin"}) {
    EXPECT_FALSE(received(event)) << event;
  }
}

// The payload is compared as a whole: without a filter it holds an empty obligatoryIds and no
// other key. The label "All" and the 10 are not sent; the label turns up in the log lines instead.
TEST_F(ServerDataRequestTest, ObjectListWithoutFilterListsEveryServerObject) {
  ListOutcome outcome;
  request->getObjectList("All", nullptr, 10, outcome.handler());
  ASSERT_TRUE(outcome.wait());
  EXPECT_EQ(outcome.status(), DataRequestStatus::success);
  // Position 0 is the status and position 1 the optional text, so the results of a request begin
  // at 2.
  const auto& objects = outcome.get<2>();
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(objects.at("OBJ-1").revisionNumber, 4);
  EXPECT_EQ(objects.at("OBJ-2").revisionNumber, 1);
  EXPECT_EQ(payloadOf("getObjectList"), (QJsonObject{{"obligatoryIds", QJsonArray{}}}));
  EXPECT_TRUE(log.contains("Object list requested: All"));
  EXPECT_TRUE(log.contains("Got 2 object(s): All"));
}

// An id the server does not hold is left out of the answer and does not make the request fail.
// "GONE" is sent, as the two object ids in the payload show, but only OBJ-1 comes back, with
// revision 4.
TEST_F(ServerDataRequestTest, RevisionNumbersOfKnownIds) {
  RevisionOutcome outcome;
  request->getRevisionNumber({"OBJ-1", "GONE"}, {"GROUP-1"}, {userId}, outcome.handler());
  ASSERT_TRUE(outcome.wait());
  EXPECT_EQ(outcome.status(), DataRequestStatus::success);
  EXPECT_EQ(outcome.get<2>(), (DataRequestProtocol::Revisions{{"OBJ-1", 4}}));
  EXPECT_EQ(outcome.get<3>(), (DataRequestProtocol::Revisions{{"GROUP-1", 5}}));
  EXPECT_EQ(outcome.get<4>(), (DataRequestProtocol::Revisions{{userId, 7}}));
  const QJsonObject payload = payloadOf("getRevisionNumber");
  // Group ids travel under the key projectIdList, although the call and its log line speak of
  // groups.
  EXPECT_EQ(payload.value("projectIdList"), (QJsonArray{"GROUP-1"}));
  EXPECT_EQ(payload.value("objectIdList").toArray().size(), 2);
  EXPECT_TRUE(log.contains("Revision numbers requested"));
  EXPECT_TRUE(log.contains("Got revision of 1 object(s), 1 group(s), 1 user(s)"));
}

// The response field decides the status, and the entries are read apart from it. A revision given
// as the text "2" is skipped while the request still succeeds, so 0 objects remain; a valid {"A":
// 2} that comes with "Failed", or with no response at all, is ignored.
TEST_F(ServerDataRequestTest, RevisionAnswersAreReadByTheirForm) {
  struct Case {
    const char* name;
    QJsonArray answer;
    DataRequestStatus status;
    size_t objectCount;
  };
  const std::vector<Case> cases{
      {"without user revisions",
       {QJsonObject{{"response", "Ok"}, {"objectRevisions", QJsonObject{{"A", 2}}}}},
       DataRequestStatus::success,
       1},
      {"a map with a text",
       {QJsonObject{{"response", "Ok"}, {"objectRevisions", QJsonObject{{"A", "2"}}}}},
       DataRequestStatus::success,
       0},
      {"refused",
       {QJsonObject{{"response", "Failed"}, {"objectRevisions", QJsonObject{{"A", 2}}}}},
       DataRequestStatus::failed,
       0},
      {"without response", {QJsonObject{{"objectRevisions", QJsonObject{{"A", 2}}}}}, DataRequestStatus::failed, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The forced answer has to be in place before the request leaves. The outcome is new in each
    // round, so the result of one case cannot end the wait of the next.
    force("getRevisionNumber", c.answer);
    RevisionOutcome outcome;
    request->getRevisionNumber({"A"}, {}, {}, outcome.handler());
    ASSERT_TRUE(outcome.wait());
    EXPECT_EQ(outcome.status(), c.status);
    EXPECT_EQ(outcome.get<2>().size(), c.objectCount);
    // No answer in the table holds user revisions. A missing map reads as an empty one, even when
    // the request succeeds.
    EXPECT_TRUE(outcome.get<4>().empty());
  }
  EXPECT_TRUE(log.contains("Revision numbers request failed"));
}

// An empty list of ids is a success: it means that nothing is pending, and differs from the
// nothingToDo given for a user without an id.
TEST_F(ServerDataRequestTest, PendingMessageIdsAreAPlainList) {
  const auto user = UserServerData::create();
  user->setUserId(userId);
  IdsOutcome plain;
  request->getPendingMessageIds(*user, plain.handler());
  ASSERT_TRUE(plain.wait());
  EXPECT_EQ(plain.status(), DataRequestStatus::success);
  EXPECT_EQ(payloadOf("getPendingMessageIds"), (QJsonObject{{"userId", userId}}));
  EXPECT_TRUE(log.contains("Got 0 pending message IDs"));

  // Here the ids are wrapped in a record. That has to fail; read as an empty list, it would hide
  // the waiting M1.
  force("getPendingMessageIds", {QJsonObject{{"ids", QJsonArray{"M1"}}}});
  IdsOutcome record;
  request->getPendingMessageIds(*user, record.handler());
  ASSERT_TRUE(record.wait());
  EXPECT_EQ(record.status(), DataRequestStatus::failed);
  EXPECT_TRUE(log.contains("Pending message IDs request failed"));
}

// Fourteen requests wait at the same time and none is acknowledged. Each completion must run
// exactly once with failed, neither staying silent nor running a second time.
TEST_F(ServerDataRequestTest, EveryRequestFailsOnceWhenNoAcknowledgementComes) {
  // Comes before the requests, because an acknowledgement already on its way would end its request
  // with a real answer.
  dropAcks({"all"});
  const auto user = UserServerData::create();
  user->setUserId(userId);
  ListOutcome list;
  RevisionOutcome revisions;
  IdsOutcome pending;
  ObjectOutcome object;
  MessageOutcome sight, media, text, logout, join, invite, leave;
  UserOutcome login, status;
  GroupOutcome group;
  request->getObjectList("All", nullptr, std::nullopt, list.handler());
  request->getRevisionNumber({"OBJ-1"}, {}, {}, revisions.handler());
  request->getPendingMessageIds(*user, pending.handler());
  request->objectData("OBJ-1", object.handler());
  request->getSightImage("OBJ-1", "ACT-1", sight.handler());
  request->getMediaData("OBJ-1", "M1", MediaType::speak, "REC-1", media.handler());
  request->getTextData("OBJ-1", "M1", "TXT-1", text.handler());
  request->userLogin(userId, std::nullopt, passwordHash, login.handler());
  request->userLogout(logout.handler());
  request->requestUserStatus(userId, status.handler());
  request->getGroupData("GROUP-1", group.handler());
  request->joinGroup("GROUP-1", "reason", join.handler());
  request->inviteToGroup("GROUP-1", "bob@example.org", false, "reason", invite.handler());
  request->leaveGroup("GROUP-1", leave.handler());
  for (const auto* event : {"getObjectList", "getRevisionNumber", "getPendingMessageIds", "objectData", "getSightImage",
                            "getMediaData", "getTextData", "userLogin", "userLogout", "requestUserStatus",
                            "getGroupData", "joinGroup", "inviteToGroup", "leaveGroup"}) {
    // Makes sure the server has received each request and held back its acknowledgement.
    // Disconnecting earlier could cut off requests that were never sent, which is a different
    // situation.
    ASSERT_TRUE(waitForDroppedAck(event)) << event;
  }
  // Losing the connection ends what is still waiting. The queue is drained afterwards so that
  // completions posted to it have run, and a repeated one shows as a count of 2.
  disconnect();
  drainMainQueue();
  // The table copies counts and statuses as they are now, so it must be built after the queue has
  // been drained.
  const std::vector<std::pair<const char*, std::pair<int, DataRequestStatus>>> outcomes{
      {"list", {list.calls(), list.status()}},          {"revisions", {revisions.calls(), revisions.status()}},
      {"pending", {pending.calls(), pending.status()}}, {"object", {object.calls(), object.status()}},
      {"sight", {sight.calls(), sight.status()}},       {"media", {media.calls(), media.status()}},
      {"text", {text.calls(), text.status()}},          {"login", {login.calls(), login.status()}},
      {"logout", {logout.calls(), logout.status()}},    {"status", {status.calls(), status.status()}},
      {"group", {group.calls(), group.status()}},       {"join", {join.calls(), join.status()}},
      {"invite", {invite.calls(), invite.status()}},    {"leave", {leave.calls(), leave.status()}},
  };
  for (const auto& [name, outcome] : outcomes) {
    SCOPED_TRACE(name);
    EXPECT_EQ(outcome.first, 1);
    EXPECT_EQ(outcome.second, DataRequestStatus::failed);
  }
  // A failed request leaves nothing behind: no listed objects, no OBJ-1 in the server world and no
  // picture file.
  EXPECT_TRUE(list.get<2>().empty());
  EXPECT_EQ(WorldServerData::shared()->findObject("OBJ-1"), nullptr);
  EXPECT_FALSE(QFileInfo::exists(dataFile("ACT-1.sight.jpg")));
}

// An answer or a list is never large: one longer than its kind is refused unread, long before the limit of the largest
// file the link may bring.
TEST_F(ServerDataRequestTest, AnAnswerOrAListLongerThanItsKindIsRefusedUnread) {
  // The request for pending ids needs a user id, as without one it ends with nothingToDo before
  // anything is sent.
  const auto user = UserServerData::create();
  user->setUserId(userId);
  // The message alone is as long as the given length, so the keys, quotes and braces around it
  // push the whole answer over the limit.
  const auto padded = [](qint64 length) {
    return QJsonArray{QJsonObject{{"response", "Ok"}, {"message", QString(length, 'x')}}};
  };
  // There is one limit for answers that are a single record and another for lists. The revision
  // numbers are held to the list limit, since their maps grow with the number of ids asked for.
  const QJsonArray longAnswer = padded(Acknowledgement::maxRecordAnswerLength);
  const QJsonArray longList = padded(Acknowledgement::maxListAnswerLength);
  struct Case {
    const char* event;
    QJsonArray answer;
    std::function<void(int& calls)> call;
  };
  // Counts a completion whatever its status; the log line checked below tells that the length was
  // the reason.
  const auto count = [](int& calls) { return statusOnly([&calls](DataRequestStatus) { ++calls; }); };
  const std::vector<Case> cases{
      {"userLogin", longAnswer,
       [this](int& calls) {
         request->userLogin(userId, std::nullopt, passwordHash,
                            [&calls](DataRequestStatus, auto, auto, auto) { ++calls; });
       }},
      {"joinGroup", longAnswer, [&](int& calls) { request->joinGroup("GROUP-1", "reason", count(calls)); }},
      {"leaveGroup", longAnswer, [&](int& calls) { request->leaveGroup("GROUP-1", count(calls)); }},
      {"getPendingMessageIds", longList,
       [&](int& calls) { request->getPendingMessageIds(*user, [&calls](DataRequestStatus, auto, auto) { ++calls; }); }},
      {"getRevisionNumber", longList,
       [&](int& calls) {
         request->getRevisionNumber({"OBJ-1"}, {}, {}, [&calls](DataRequestStatus, auto, auto, auto, auto) { ++calls; });
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    force(c.event, c.answer);
    int calls = 0;
    c.call(calls);
    ASSERT_TRUE(waitUntil([&calls] { return calls > 0; }, 20s));
    // The event's name is part of the filter, so refusals from earlier cases do not count. The log
    // printed on failure is cut to 2000 characters.
    EXPECT_EQ(log.lines().filter(QString("Socket.IO acknowledgement of %1 refused: ").arg(c.event)).size(), 1)
        << log.lines().join('\n').left(2000).toStdString();
  }
}

// The server process ends first, and the closed port then keeps the client from reaching any other
// one, so the request can end only by its own time limit.
TEST_F(ServerDataRequestTest, ARequestTimesOutWithoutConnection) {
  server.reset();
  pointServersAtClosedPort();
  MessageOutcome leave;
  request->leaveGroup("GROUP-1", leave.handler());
  // Without a connection the request waits instead of failing at once. Its time limit has to fall
  // within the 15 seconds allowed below.
  EXPECT_FALSE(leave.done());
  ASSERT_TRUE(leave.wait(15s));
  drainMainQueue();
  EXPECT_EQ(leave.calls(), 1);
  EXPECT_EQ(leave.status(), DataRequestStatus::failed);
  EXPECT_TRUE(log.contains("Error: Leaving group gone wrong"));
}

}  // namespace

}  // namespace server_data_request_test
