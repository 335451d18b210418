/*
 * Checks that a content server process written in JavaScript treats ids such as "constructor" or
 * "__proto__" as ordinary names, found only if its content holds them. The fixture starts the
 * process and connects a Socket.IO client; answer sends an event and blocks until the
 * acknowledgement or a deadline, while httpStatus and rawStatusLine ask the same process over
 * HTTP. The tests send odd ids or addresses first and then something ordinary, to show that the
 * process still runs and still answers properly.
 */
#include "server/socketio/SocketIOClient.h"
#include "server/socketio/SocketManager.h"
#include "support/ContentServerProcess.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace stand_in_ids_test {

// Against the stand-in serving tests/fixtures/content-requests: OBJ-1 with activator ACT-1 and entry M1.
namespace {

using namespace std::chrono_literals;

// Names that every JavaScript object answers to without holding them.
const QStringList inheritedNames{"constructor", "toString", "__proto__", "hasOwnProperty", "valueOf"};

// GoogleTest builds a new fixture object for each test, so every test has its own server process
// and connection, and a process ended by one test does not take the next one with it.
class StandInIdsTest : public ::testing::Test {
 protected:
  // The address is taken from the running process, so it has to be listening before the manager is
  // created. A failed assertion here keeps the test body from running.
  void SetUp() override {
    server = std::make_unique<ContentServerProcess>(QStringList{"--content", fixturePath("content-requests")});
    ASSERT_TRUE(server->isListening()) << server->errorOutput().toStdString();
    manager = SocketManager::create(server->url());
    socket = manager->defaultSocket();
    socket->connect();
    ASSERT_TRUE(waitUntil([this] { return socket->isConnected(); }, 20s)) << server->errorOutput().toStdString();
  }

  // The first item of the event's acknowledgement; empty when none came.
  QJsonObject answer(const QString& event, const QJsonObject& payload) {
    // Shared with the callback, because an acknowledgement may still arrive after the wait has
    // given up and this method has returned. The optional tells "not called yet" from "called with
    // an empty list"; both end as an empty object, whose response equals neither "Ok" nor
    // "Failed".
    auto items = std::make_shared<std::optional<QJsonArray>>();
    socket->emitWithAck(event, QJsonArray{payload}, 10, [items](const QJsonArray& answered) { *items = answered; });
    waitUntil([&] { return items->has_value(); }, 20s);
    return *items && !(*items)->isEmpty() ? (*items)->first().toObject() : QJsonObject();
  }

  // A server that is gone yields an empty object, which differs from the echoed one, so this
  // returns false after the wait.
  bool stillServes() {
    return answer("echo", {{"alive", true}}) == QJsonObject{{"alive", true}};
  }

  // The status of an HTTP GET of the address, as a browser sends it; 0 when no answer came.
  int httpStatus(const QString& pathAndQuery) {
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1%2")
                                                                .arg(server->port())
                                                                .arg(pathAndQuery))));
    waitUntil([reply] { return reply->isFinished(); }, 20s);
    // Without an answer the attribute is an invalid QVariant, which toInt turns into 0.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    delete reply;
    return status;
  }

  // The status line of a request whose target goes out exactly as given, as no browser would send it.
  QByteArray rawStatusLine(const QByteArray& target) {
    // The blocking calls of the socket need no event loop here, since the server is a process of
    // its own and can answer meanwhile.
    QTcpSocket connection;
    connection.connectToHost(QHostAddress::LocalHost, server->port());
    if (!connection.waitForConnected(20000)) return {};
    connection.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // TCP may deliver the line in pieces, so reading goes on until the first line end has come or
    // a wait fails.
    QByteArray received;
    while (!received.contains("\r\n") && connection.waitForReadyRead(20000)) received += connection.readAll();
    return received.left(received.indexOf("\r\n"));
  }

  // Members are destroyed in reverse order, so the fixture lets go of the socket and the manager
  // before it ends the process.
  std::unique_ptr<ContentServerProcess> server;
  std::shared_ptr<SocketManager> manager;
  std::shared_ptr<SocketIOClient> socket;
};

}  // namespace

// "constructor" or "toString" named an object, a file, a user or a group of every stand-in, and a file request for one
// ended the process, so that every later request of the test went unanswered.
TEST_F(StandInIdsTest, AnIdThatEveryObjectInheritsNamesNothingAndEndsNothing) {
  // Each entry puts the id where its event looks it up. The media requests name the real object
  // OBJ-1, so that the file id is the only thing to refuse, and ask once for a recording and once
  // for an image.
  const struct {
    const char* event;
    std::function<QJsonObject(const QString&)> payload;
  } requests[] = {
      {"getSightImage", [](const QString& id) { return QJsonObject{{"activatorId", id}}; }},
      {"getMediaData",
       [](const QString& id) { return QJsonObject{{"objectId", "OBJ-1"}, {"fileId", id}, {"mediaType", "speak"}}; }},
      {"getMediaData",
       [](const QString& id) { return QJsonObject{{"objectId", "OBJ-1"}, {"fileId", id}, {"mediaType", "image"}}; }},
      {"getTextData", [](const QString& id) { return QJsonObject{{"textFileId", id}}; }},
      {"objectData", [](const QString& id) { return QJsonObject{{"objectId", id}}; }},
      {"requestUserStatus", [](const QString& id) { return QJsonObject{{"userId", id}, {"withAvatar", false}}; }},
      {"getGroupData", [](const QString& id) { return QJsonObject{{"groupId", id}, {"projectId", "P"}}; }},
      {"joinGroup",
       [](const QString& id) { return QJsonObject{{"groupId", id}, {"projectId", "P"}, {"reason", "to see"}}; }},
  };
  // Five names times eight requests make 40 exchanges. The assertion stops at the first wrong
  // answer, because with a dead process each further one would have to wait for its deadline.
  for (const QString& id : inheritedNames) {
    for (const auto& request : requests) {
      SCOPED_TRACE(QStringLiteral("%1 %2").arg(request.event, id).toStdString());
      const QJsonObject answered = answer(request.event, request.payload(id));
      ASSERT_EQ(answered["response"].toString(), "Failed") << server->errorOutput().toStdString();
    }
    // Asking for revisions is not refused for unknown ids: the answer is "Ok" with nothing listed.
    // A name looked up without care would show here as an entry.
    const QJsonArray ids{id};
    const QJsonObject revisions = answer(
        "getRevisionNumber", {{"objectIdList", ids}, {"projectIdList", ids}, {"userIdList", ids}});
    EXPECT_EQ(revisions["response"].toString(), "Ok") << id.toStdString();
    for (const char* list : {"objectRevisions", "projectRevisions", "userRevisions"})
      EXPECT_EQ(revisions[list].toObject(), QJsonObject()) << list << " of " << id.toStdString();
  }
  EXPECT_TRUE(stillServes()) << server->errorOutput().toStdString();
  // A real id still succeeds, so the refusals above were not simply given to everything.
  EXPECT_EQ(answer("objectData", {{"objectId", "OBJ-1"}})["response"].toString(), "Ok");
}

TEST_F(StandInIdsTest, TheQrCodePageKnowsOnlyTheObjectsItHoldsAndNoAddressEndsIt) {
  for (const QString& id : inheritedNames) EXPECT_EQ(httpStatus("/qrcode?" + id), 404) << id.toStdString();
  EXPECT_EQ(httpStatus("/qrcode?OBJ-1"), 200);
  EXPECT_EQ(httpStatus("/qrcode?PUB-1"), 200);

  // 99999 lies above 65535, the highest port, so the target cannot be read as a valid address. It
  // goes out raw because QUrl would not pass it on as it stands. The ordinary request that follows
  // shows that the process outlived it.
  EXPECT_EQ(rawStatusLine("//host:99999/qrcode?OBJ-1"), "HTTP/1.1 400 Bad Request");
  EXPECT_EQ(httpStatus("/qrcode?OBJ-1"), 200) << server->errorOutput().toStdString();
  EXPECT_TRUE(stillServes());
}

// An item named "__proto__" is either the content's own or nothing: a change must neither reach every JavaScript object
// through it nor lose what it stores there.
TEST_F(StandInIdsTest, AChangeReachesOnlyTheItemsTheContentHolds) {
  // Sends one change and returns its response. The path says where the change applies, params
  // names a new item, and data is JSON carried as text, not as a nested object.
  const auto change = [&](const QString& command, const QString& path, const QString& params, const QString& data) {
    return answer(command, {{"id", "C-" + command + params},
                            {"path", path},
                            {"params", params},
                            {"comment", "test"},
                            {"data", data}})["response"]
        .toString();
  };
  for (const QString& id : inheritedNames) {
    SCOPED_TRACE(id.toStdString());
    // Tags can be set only on an item that exists. Were the inherited property taken for one, the
    // description would be written to something that all objects share.
    EXPECT_EQ(change("setTags", "object:OBJ-1/activator:" + id, "", R"({"Description":"reached"})"), "Failed");
    EXPECT_EQ(change("setTags", "object:OBJ-1/media/" + id, "", R"({"Description":"reached"})"), "Failed");
    EXPECT_EQ(change("setTags", "object:" + id, "", R"({"Description":"reached"})"), "Failed");
  }

  // Comes after the loop, which needs "constructor" to be unknown. Once added, it is an object
  // like others and starts at revision 1.
  EXPECT_EQ(change("addNew", "", "object:constructor", R"({"objectId":"constructor","tags":{"Description":"New"}})"),
            "Ok");
  const QJsonObject added = answer("objectData", {{"objectId", "constructor"}});
  EXPECT_EQ(added["response"].toString(), "Ok");
  EXPECT_EQ(added["revision"].toInt(), 1);

  // In JavaScript a plain assignment to "__proto__" replaces the prototype and stores no entry, so
  // the new activator would vanish although the change was answered with "Ok". The content is
  // therefore read back below, where ACT-1 must still stand beside it.
  EXPECT_EQ(change("addNew", "object:OBJ-1", "activator:__proto__",
                   R"({"activatorId":"__proto__","tags":{"ActivatorType":"code"}})"),
            "Ok");
  const QJsonObject object = server->content("OBJ-1").first;
  EXPECT_TRUE(object["activators"].toObject().contains("__proto__")) << server->errorOutput().toStdString();
  EXPECT_TRUE(object["activators"].toObject().contains("ACT-1"));
  EXPECT_TRUE(stillServes());
}

}  // namespace stand_in_ids_test
