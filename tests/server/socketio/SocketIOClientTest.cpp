/*
 * Runs the Socket.IO client and its manager against a content server process whose faults are set
 * by command-line options or by JSON control lines sent while it runs. A test calls start(), which
 * makes server, manager and client and registers the counting handlers, and then connect(), which
 * needs those objects. Results come back through callbacks and events, so the tests poll with
 * waitUntil() and use holdsFor() to show that nothing more happens. Several tests check one
 * promise: the callback of an acknowledged emit runs exactly once, with the answer or with the
 * marker from noAckItems().
 */
#include "server/socketio/SocketIOClient.h"

#include "server/socketio/SocketManager.h"
#include "support/ContentServerProcess.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace socket_i_o_client_test {

// Against the content server stand-in: it pings every 200 ms so that keep-alive events come quickly.
namespace {

using namespace std::chrono_literals;

// Half the emits' own time-out of 20 s: an answer within it came from what the test did (a loss, a refusal, a
// disconnect), never from the time-out, however late a busy machine lets the link see it.
constexpr auto withinTheTimeOut = 10s;

using ClientEvent = SocketIOClient::ClientEvent;

// True when the condition held for the whole time.
bool holdsFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  // Waits for the condition to break: it returns false as soon as that is seen, and true only
  // after the full limit.
  return !waitUntil([&] { return !condition(); }, limit);
}

class SocketIOClientTest : public ::testing::Test {
 protected:
  // May be called again within a test: the new server, manager and client replace the earlier
  // ones, but the counters run on, so callers that compare them set them to 0 first.
  void start(const QStringList& options = {}) {
    _server = std::make_unique<ContentServerProcess>(QStringList{"--ping-interval-ms", "200"} + options);
    ASSERT_TRUE(_server->isListening()) << _server->errorOutput().toStdString();
    SocketManager::Options fast;
    // Short delays let a reconnection happen within a test's wait.
    fast.reconnectionDelay = 100ms;
    fast.reconnectionDelayMax = 400ms;
    _manager = SocketManager::create(_server->url(), fast);
    _socket = _manager->defaultSocket();
    // Registered before connect(), so the first connection is counted as well.
    _socket->on(ClientEvent::connect, [this] { ++_connects; });
    _socket->on(ClientEvent::disconnect, [this] { ++_disconnects; });
    _socket->on(ClientEvent::keepAlive, [this] { ++_keepAlives; });
  }

  void connect() {
    _socket->connect();
    ASSERT_TRUE(waitUntil([this] { return _socket->isConnected(); })) << _server->errorOutput().toStdString();
  }

  // Sends an event with acknowledgement and records every call of its callback.
  std::shared_ptr<std::vector<QJsonArray>> emitRecorded(const QString& event, const QJsonArray& items,
                                                        double timeoutSeconds) {
    // Shared with the callback, so an answer that comes after the test's own pointer is gone still
    // writes to live memory.
    auto calls = std::make_shared<std::vector<QJsonArray>>();
    _socket->emitWithAck(event, items, timeoutSeconds, [calls](const QJsonArray& answer) { calls->push_back(answer); });
    return calls;
  }

  // Members go in reverse order, so the client and the manager are released before the server they
  // talk to.
  std::unique_ptr<ContentServerProcess> _server;
  std::shared_ptr<SocketManager> _manager;
  std::shared_ptr<SocketIOClient> _socket;
  int _connects = 0;
  int _disconnects = 0;
  int _keepAlives = 0;
};

TEST_F(SocketIOClientTest, ConnectsOnceAndRaisesKeepAliveOnEveryPing) {
  start();
  connect();

  EXPECT_TRUE(waitUntil([this] { return _keepAlives >= 3; }));
  EXPECT_EQ(_connects, 1);
  EXPECT_EQ(_disconnects, 0);
}

TEST_F(SocketIOClientTest, EchoAcknowledgesWithTheItemsItReceived) {
  start();
  connect();
  // The items have to come back as sent: nesting, non-ASCII text and quotes, and an empty list
  // kept apart from a list with one null.
  const std::vector<QJsonArray> cases{
      QJsonArray{QJsonObject{{"a", 1}, {"b", QJsonArray{true, QJsonValue::Null}}}, "Grüße \"quoted\"", 3.5},
      QJsonArray{},
      QJsonArray{QJsonValue::Null},
  };
  for (const auto& items : cases) {
    SCOPED_TRACE(QJsonDocument(items).toJson(QJsonDocument::Compact).toStdString());
    const auto calls = emitRecorded("echo", items, 5);
    ASSERT_TRUE(waitUntil([&] { return !calls->empty(); }));
    EXPECT_EQ(calls->front(), items);
  }
}

TEST_F(SocketIOClientTest, PlainEmitReachesTheServer) {
  start();
  connect();

  _socket->emitEvent("echo", QJsonArray{"one", "two"});

  // No answer comes back for a plain emit, so the server's own output is the evidence.
  EXPECT_TRUE(waitUntil([this] { return _server->errorOutput().contains(": 2 item(s)"); }));
}

TEST_F(SocketIOClientTest, MissingAcknowledgementCompletesOnceWithTheMarker) {
  start({"--drop-acks", "echo"});
  connect();

  const auto calls = emitRecorded("echo", QJsonArray{"x"}, 0.3);

  ASSERT_TRUE(waitUntil([&] { return !calls->empty(); }));
  EXPECT_EQ(calls->front(), SocketIOClient::noAckItems());
  EXPECT_TRUE(calls->front().at(0).isString());
  // Well past the time-out of 0.3 s no second call may come.
  EXPECT_TRUE(holdsFor([&] { return calls->size() == 1; }, 500ms));
}

TEST_F(SocketIOClientTest, AcknowledgementAfterTheTimeOutIsDropped) {
  start({"--ack-delay-ms", "600"});
  connect();
  LogCapture log;

  // The client gives up after 100 ms and the answer arrives after 600 ms; being the first
  // acknowledged emit, it has the number 0 that the log line names.
  const auto calls = emitRecorded("echo", QJsonArray{"late"}, 0.1);

  ASSERT_TRUE(waitUntil([&] { return log.contains("Socket.IO acknowledgement 0 dropped: nobody waits for it"); }));
  ASSERT_EQ(calls->size(), 1U);
  EXPECT_EQ(calls->front(), SocketIOClient::noAckItems());
}

TEST_F(SocketIOClientTest, LostConnectionIsRestoredAndRaisesConnectAgain) {
  struct Case {
    const char* name;
    QStringList options;
    bool dropByControl;
  };
  const std::vector<Case> cases{
      {"control line", {}, true},
      {"disconnect after time", {"--disconnect-after-ms", "300"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    _connects = _disconnects = 0;
    start(c.options);
    connect();

    if (c.dropByControl) _server->send(QJsonObject{{"disconnectAll", true}});

    // At least, not exactly: in the second case each connection is cut after 300 ms, so the counts
    // can go on rising while this waits.
    EXPECT_TRUE(waitUntil([this] { return _disconnects >= 1 && _connects >= 2 && _socket->isConnected(); }));
    const auto calls = emitRecorded("echo", QJsonArray{"again"}, 5);
    EXPECT_TRUE(waitUntil([&] { return !calls->empty(); }));
    EXPECT_EQ(calls->front(), QJsonArray{"again"});
  }
}

// A weak link is switched on with a time or a range; what is neither is refused, an empty value is off. "-5" is
// no range from 0, and a span beyond the longest timer Node keeps (2147483647 ms) is no long one: either would drop
// each connection within milliseconds.
TEST_F(SocketIOClientTest, TheWeakLinkSwitchTakesWholeMillisecondsWithinTheTimersReachAndNoNegativeSpan) {
  // These fail in different ways: a sign, a missing bound, an exponent, a range that runs
  // backwards, a value one past 2147483647, and numbers too long for an integer type.
  const QStringList refusedSpans{"-5", "5-", "1e3", "5-2", "2147483648", "1000-2147483648", "99999999999999999999",
                                 QString(400, '9')};
  for (const QString& refused : refusedSpans) {
    SCOPED_TRACE(refused.left(24).toStdString());
    ContentServerProcess server({"--disconnect-after-ms", refused});
    EXPECT_FALSE(server.isListening());
    EXPECT_TRUE(
        waitUntil([&] { return server.errorOutput().contains("--disconnect-after-ms needs <n> or <min>-<max>"); }));
  }

  struct Case {
    const char* name;
    QStringList options;
    std::optional<QJsonValue> setAfterConnecting;
  };
  const std::vector<Case> cases{
      {"empty on the command line", {"--disconnect-after-ms", ""}, std::nullopt},
      {"negative in a control line", {}, QJsonValue("-5")},
      {"negative number in a control line", {}, QJsonValue(-5)},
      {"the longest timer on the command line", {"--disconnect-after-ms", "2147483647"}, std::nullopt},
      {"past the longest timer in a control line", {}, QJsonValue(2147483648.0)},
      {"an upper bound past the longest timer in a control line", {}, QJsonArray{1000, 2147483648.0}},
      {"a bound read as nearly infinite in a control line", {}, QJsonArray{0, 1e300}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    _connects = _disconnects = 0;
    start(c.options);
    connect();
    if (c.setAfterConnecting) {
      _server->send(QJsonObject{{"set", QJsonObject{{"disconnectAfterMs", *c.setAfterConnecting}}}});
      // Read without waiting, which relies on send() returning only after the server has dealt
      // with the line.
      EXPECT_TRUE(_server->errorOutput().contains("ignored: disconnectAfterMs needs"));
      // The switch applies to the connections made after it.
      _server->send(QJsonObject{{"disconnectAll", true}});
      ASSERT_TRUE(waitUntil([this] { return _connects == 2 && _socket->isConnected(); }));
    }
    // The drop above may have been counted already, so only changes from here on matter.
    const int disconnects = _disconnects;
    EXPECT_TRUE(holdsFor([&] { return _disconnects == disconnects; }, 1500ms)) << "the link stays up";
  }
}

// A control line is applied whole or not at all: one whose last part is bad changes no switch that comes before it.
TEST_F(SocketIOClientTest, AControlLineWithOneBadPartChangesNoSwitch) {
  struct Case {
    const char* name;
    QJsonObject control;
  };
  // A good switch stands beside the bad part each time. Had ackDelayMs been set to 5000, the echo
  // below would miss its time-out of 2 s and end with the marker; a dropped acknowledgement would
  // show in the same way.
  const std::vector<Case> cases{
      {"an unknown switch", {{"set", QJsonObject{{"dropAcks", QJsonArray{"echo"}}, {"dropAllAcks", true}}}}},
      {"a negative weak-link span", {{"set", QJsonObject{{"ackDelayMs", 5000}, {"disconnectAfterMs", "-5"}}}}},
      {"a push without an event name", {{"set", QJsonObject{{"dropAcks", "all"}}}, {"push", 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    connect();

    _server->send(c.control);

    EXPECT_TRUE(_server->errorOutput().contains("Control line 1 done, ignored: "));
    const auto calls = emitRecorded("echo", QJsonArray{"unchanged"}, 2);
    ASSERT_TRUE(waitUntil([&] { return !calls->empty(); }));
    EXPECT_EQ(calls->front(), QJsonArray{"unchanged"}) << "answered at once, as before the line";
  }
}

// A delay of the answers beyond the longest timer Node keeps would answer at once instead: it is refused as the
// weak-link span is, and two delays that add up past it hold a file's answer back as the longest one does.
TEST_F(SocketIOClientTest, TheAnswersDelayTakesWholeMillisecondsWithinTheTimersReach) {
  for (const QString option : {"--ack-delay-ms", "--file-ack-delay-ms"}) {
    // An empty value is refused here, whereas the weak-link switch takes it as off.
    for (const QString refused : {"2147483648", "-5", "1e3", ""}) {
      SCOPED_TRACE((option + " " + refused).toStdString());
      ContentServerProcess server({option, refused});
      EXPECT_FALSE(server.isListening());
      EXPECT_TRUE(waitUntil(
          [&] { return server.errorOutput().contains(option + " needs a whole number of milliseconds up to 2147483647"); }));
    }
  }

  const std::vector<std::pair<const char*, QJsonValue>> refusedInAControlLine{
      {"ackDelayMs", 2147483648.0}, {"ackDelayMs", "abc"}, {"ackDelayMs", -5}, {"fileAckDelayMs", 1e300}};
  start();
  connect();
  // All four lines go to the same server; the echo after the loop shows that none of them left a
  // delay behind.
  for (const auto& [key, refused] : refusedInAControlLine) {
    SCOPED_TRACE(key);
    _server->send(QJsonObject{{"set", QJsonObject{{key, refused}}}});
    EXPECT_TRUE(_server->errorOutput().contains(QStringLiteral("ignored: %1 needs a whole number").arg(key)));
  }
  const auto echoed = emitRecorded("echo", QJsonArray{"at once"}, 2);
  ASSERT_TRUE(waitUntil([&] { return !echoed->empty(); }));
  EXPECT_EQ(echoed->front(), QJsonArray{"at once"});

  // Together 2147483000 + 1000 = 2147484000 ms, which is 353 past the longest timer. Node fires
  // such a timer almost at once, so an answer in place of the marker would show that the sum was
  // not limited.
  start({"--ack-delay-ms", "2147483000", "--file-ack-delay-ms", "1000"});
  connect();
  const auto answers = emitRecorded("getMediaData", QJsonArray{QJsonObject{{"fileId", "any"}}}, 1);
  ASSERT_TRUE(waitUntil([&] { return !answers->empty(); }));
  EXPECT_EQ(answers->front(), SocketIOClient::noAckItems()) << "held back past the client's own time-out";
}

TEST_F(SocketIOClientTest, AcknowledgementInFlightCompletesWhenItsConnectionIsLost) {
  start({"--ack-delay-ms", "3000"});
  connect();
  // The server would answer after 3 s and the emit would give up after 20 s, so the connection is
  // lost while the answer is still due.
  const auto calls = emitRecorded("echo", QJsonArray{"lost"}, 20);

  _server->send(QJsonObject{{"disconnectAll", true}});

  // Long before its own time-out: the new connection cannot carry the old answer.
  ASSERT_TRUE(waitUntil([&] { return !calls->empty(); }, withinTheTimeOut));
  EXPECT_EQ(calls->front(), SocketIOClient::noAckItems());
  EXPECT_TRUE(waitUntil([this] { return _connects == 2; }));
  EXPECT_EQ(calls->size(), 1U);
}

TEST_F(SocketIOClientTest, ExplicitDisconnectDoesNotReconnect) {
  struct Case {
    const char* name;
    std::function<void(SocketIOClient&, SocketManager&)> disconnect;
  };
  // The last case disconnects twice, and the event may still be raised only once.
  const std::vector<Case> cases{
      {"socket", [](SocketIOClient& socket, SocketManager&) { socket.disconnect(); }},
      {"manager", [](SocketIOClient&, SocketManager& manager) { manager.disconnect(); }},
      {"socket then manager",
       [](SocketIOClient& socket, SocketManager& manager) {
         socket.disconnect();
         manager.disconnect();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    _connects = _disconnects = 0;
    start();
    connect();

    c.disconnect(*_socket, *_manager);

    // Not polled: the disconnect event has to be raised before disconnect() returns.
    EXPECT_EQ(_disconnects, 1);
    EXPECT_FALSE(_socket->isConnected());
    // 600 ms is longer than the longest reconnection delay of 400 ms, so a planned reconnection
    // would show.
    EXPECT_TRUE(holdsFor([this] { return _connects == 1 && !_socket->isConnected(); }, 600ms));
  }
}

TEST_F(SocketIOClientTest, ExplicitDisconnectCompletesWaitingAcknowledgementsAtOnce) {
  start({"--drop-acks", "echo"});
  connect();
  const auto sent = emitRecorded("echo", QJsonArray{"sent"}, 20);

  _socket->disconnect();
  // An emit made after the disconnect also has to end with the marker rather than wait for a
  // connection that nobody will open.
  const auto afterwards = emitRecorded("echo", QJsonArray{"afterwards"}, 0.2);

  ASSERT_TRUE(waitUntil([&] { return !sent->empty() && !afterwards->empty(); }, withinTheTimeOut));
  EXPECT_EQ(sent->front(), SocketIOClient::noAckItems());
  EXPECT_EQ(afterwards->front(), SocketIOClient::noAckItems());
  // 300 ms outlasts the 0.2 s time-out of the second emit, so a repeated call from it would show.
  EXPECT_TRUE(holdsFor([&] { return sent->size() == 1 && afterwards->size() == 1; }, 300ms));
}

// Nobody answers for a client that is gone: its waiting emits must not complete a time-out later, when
// their callers may have moved on to another server or another test.
TEST_F(SocketIOClientTest, AClientThatGoesCompletesWaitingAcknowledgementsAtOnce) {
  start({"--drop-acks", "echo"});
  connect();
  const auto sent = emitRecorded("echo", QJsonArray{"sent"}, 20);
  // The fixture's manager goes first, then its client; the recorded calls live on in the test's
  // own pointer.
  _manager.reset();

  _socket.reset();

  ASSERT_TRUE(waitUntil([&] { return !sent->empty(); }, withinTheTimeOut));
  EXPECT_EQ(sent->front(), SocketIOClient::noAckItems());
  EXPECT_TRUE(holdsFor([&] { return sent->size() == 1; }, 300ms));
}

TEST_F(SocketIOClientTest, PushFromTheServerReachesItsHandler) {
  start();
  std::vector<QJsonArray> received;
  bool askedForAck = false;
  _socket->on("localMessage", [&](const QJsonArray& items, const SocketIOClient::AckEmitter& ack) {
    received.push_back(items);
    // The server asks for no answer to its pushes, so the emitter converts to false.
    askedForAck = static_cast<bool>(ack);
  });
  connect();

  _server->send(QJsonObject{{"push", "localMessage"}, {"items", QJsonArray{"Welcome"}}});
  // No handler is registered for this event; it must neither reach the other handler nor stop the
  // push after it.
  _server->send(QJsonObject{{"push", "changedUserData"}, {"items", QJsonArray{QJsonObject{{"userId", "x"}}}}});
  // An empty item list is still an event and has to reach the handler.
  _server->send(QJsonObject{{"push", "localMessage"}, {"items", QJsonArray{}}});

  ASSERT_TRUE(waitUntil([&] { return received.size() == 2; }));
  EXPECT_EQ(received[0], QJsonArray{"Welcome"});
  EXPECT_EQ(received[1], QJsonArray{});
  EXPECT_FALSE(askedForAck);
}

TEST_F(SocketIOClientTest, EventsEmittedBeforeTheConnectionGoOutAfterTheConnectHandlers) {
  start();
  std::vector<QString> answered;
  const auto record = [&answered](const QJsonArray& items) { answered.push_back(items.at(0).toString()); };
  // Emitted from within the connect handler, this has to overtake "early", which was queued before
  // the connection existed.
  _socket->on(ClientEvent::connect,
              [this, record] { _socket->emitWithAck("echo", QJsonArray{"handshake"}, 5, record); });
  _socket->emitWithAck("echo", QJsonArray{"early"}, 5, record);

  connect();

  ASSERT_TRUE(waitUntil([&] { return answered.size() == 2; }));
  EXPECT_EQ(answered, (std::vector<QString>{"handshake", "early"}));
}

TEST_F(SocketIOClientTest, EventWaitingForAConnectionThatNeverComesCompletesByItsTimeOut) {
  start();
  const auto url = _server->url();
  // The address is read first; after this nobody listens there, so the connection attempts fail.
  _server.reset();
  LogCapture log;
  const auto manager = SocketManager::create(url);
  manager->defaultSocket()->connect();
  auto calls = std::make_shared<std::vector<QJsonArray>>();

  manager->defaultSocket()->emitWithAck("echo", QJsonArray{"nobody"}, 0.3,
                                        [calls](const QJsonArray& items) { calls->push_back(items); });

  ASSERT_TRUE(waitUntil([&] { return !calls->empty(); }));
  EXPECT_EQ(calls->front(), SocketIOClient::noAckItems());
  EXPECT_TRUE(log.lines().filter("Socket.IO connection failed: ").size() >= 1);
  // Ends the attempts to reconnect, which could otherwise go on after the test's checks.
  manager->disconnect();
}

}  // namespace

}  // namespace socket_i_o_client_test
