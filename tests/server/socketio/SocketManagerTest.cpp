#include "server/socketio/SocketManager.h"

#include "server/socketio/FakeEngineServer.h"
#include "server/socketio/SocketIOClient.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QThread>
#include <QTimer>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace socket_manager_test {

namespace {

using namespace std::chrono_literals;

// Half the emits' own time-out of 20 s: an answer within it came from what the test did (a loss, a refusal, a
// disconnect), never from the time-out, however late a busy machine lets the link see it.
constexpr auto withinTheTimeOut = 10s;

using ClientEvent = SocketIOClient::ClientEvent;

bool holdsFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  return !waitUntil([&] { return !condition(); }, limit);
}

QString openPacket(int pingInterval, int pingTimeout, int maxPayload = 1000000) {
  return QStringLiteral(R"(0{"sid":"s1","upgrades":[],"pingInterval":%1,"pingTimeout":%2,"maxPayload":%3})")
      .arg(pingInterval)
      .arg(pingTimeout)
      .arg(maxPayload);
}

TEST(SocketManagerUrlTest, MapsServerAddressesToTheEngineEndpoint) {
  struct Case {
    QString url;
    QString endpoint;
  };
  const std::vector<Case> cases{
      {"http://127.0.0.1:3000", "ws://127.0.0.1:3000/socket.io/?EIO=4&transport=websocket"},
      {"https://content.example.org:36145", "wss://content.example.org:36145/socket.io/?EIO=4&transport=websocket"},
      {"ws://localhost:1", "ws://localhost:1/socket.io/?EIO=4&transport=websocket"},
      {"WSS://Content.Example.org", "wss://content.example.org/socket.io/?EIO=4&transport=websocket"},
      {"https://user:secret@host:443/some/path?x=1", "wss://host:443/socket.io/?EIO=4&transport=websocket"},
      {"ftp://host:21", ""},
      {"host:3000", ""},
      {"http://", ""},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.toStdString());
    const auto endpoint = SocketManager::engineUrl(QUrl(c.url));
    EXPECT_EQ(endpoint ? endpoint->toString() : QString(), c.endpoint);
  }
}

TEST(SocketManagerUrlTest, UnusableAddressIsLoggedAndAcknowledgementsStillTimeOut) {
  LogCapture log;
  const auto manager = SocketManager::create(QUrl("ftp://host:21"));
  manager->defaultSocket()->connect();
  std::vector<QJsonArray> calls;

  manager->defaultSocket()->emitWithAck("echo", {}, 0.1, [&](const QJsonArray& items) { calls.push_back(items); });

  EXPECT_TRUE(log.contains("Socket.IO server address is not usable: ftp://host:21"));
  ASSERT_TRUE(waitUntil([&] { return !calls.empty(); }));
  EXPECT_EQ(calls.front(), SocketIOClient::noAckItems());
}

TEST(SocketManagerUrlTest, UnusableAddressIsLoggedWithoutItsUserPart) {
  LogCapture log;
  const auto manager = SocketManager::create(QUrl("ftp://ada:secret@host:21"));
  EXPECT_EQ(log.lines(), QStringList{"Socket.IO server address is not usable: ftp://host:21"});
}

// Faults the real server does not make, from an in-process server.
class SocketManagerTest : public ::testing::Test {
 protected:
  void start(const QString& open, qint64 maxIncomingMessageSize = SocketManager::Options().maxIncomingMessageSize) {
    _server = std::make_unique<FakeEngineServer>(open);
    SocketManager::Options fast;
    fast.reconnectionDelay = 50ms;
    fast.reconnectionDelayMax = 200ms;
    fast.maxIncomingMessageSize = maxIncomingMessageSize;
    _manager = SocketManager::create(_server->url(), fast);
    _socket = _manager->defaultSocket();
    _socket->on(ClientEvent::connect, [this] { ++_connects; });
    _socket->on(ClientEvent::disconnect, [this] { ++_disconnects; });
    _socket->on(ClientEvent::keepAlive, [this] { ++_keepAlives; });
    _socket->connect();
    ASSERT_TRUE(waitUntil([this] { return _socket->isConnected(); }));
  }

  bool received(const QString& frame) const { return _server->received().contains(frame); }

  std::unique_ptr<FakeEngineServer> _server;
  std::shared_ptr<SocketManager> _manager;
  std::shared_ptr<SocketIOClient> _socket;
  int _connects = 0;
  int _disconnects = 0;
  int _keepAlives = 0;
};

TEST_F(SocketManagerTest, ConnectsToTheDefaultNamespaceAndAnswersPingsWithPong) {
  start(openPacket(10000, 10000));
  EXPECT_TRUE(received("40"));

  _server->sendText("2");

  ASSERT_TRUE(waitUntil([this] { return received("3"); }));
  EXPECT_EQ(_keepAlives, 1);
  EXPECT_EQ(_connects, 1);
}

TEST_F(SocketManagerTest, MalformedAndBinaryPacketsAreLoggedAndDropped) {
  start(openPacket(10000, 10000));
  LogCapture log;
  std::vector<QJsonArray> events;
  _socket->on("news", [&](const QJsonArray& items, const SocketIOClient::AckEmitter&) { events.push_back(items); });
  struct Case {
    QString frame;
    QString logLine;
  };
  const std::vector<Case> cases{
      {"9", "Socket.IO malformed packet dropped: 9"},
      {"4", "Socket.IO malformed packet dropped: "},
      {"4garbage", "Socket.IO malformed packet dropped: garbage"},
      {"42[1,2]", "Socket.IO malformed packet dropped: 2[1,2]"},
      {"42[\"news\"", "Socket.IO malformed packet dropped: 2[\"news\""},
      {"43[\"no id\"]", "Socket.IO malformed packet dropped: 3[\"no id\"]"},
      {"451-[\"news\",{\"_placeholder\":true,\"num\":0}]", "Socket.IO binary packet ignored"},
      {"42/other,[\"news\",1]", "Socket.IO packet for namespace /other dropped"},
      {"4399[\"stray\"]", "Socket.IO acknowledgement 99 dropped: nobody waits for it"},
      {"0{\"sid\":\"again\",\"pingInterval\":1,\"pingTimeout\":1}", "Socket.IO second open packet dropped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame.toStdString());
    _server->sendText(c.frame);
    EXPECT_TRUE(waitUntil([&] { return log.contains(c.logLine); }));
  }
  _server->sendBinary(QByteArray("\x04\x01", 2));
  EXPECT_TRUE(waitUntil([&] { return log.lines().count("Socket.IO binary packet ignored") == 2; }));

  _server->sendText("42[\"news\",\"still here\"]");

  ASSERT_TRUE(waitUntil([&] { return !events.empty(); }));
  EXPECT_EQ(events.front(), QJsonArray{"still here"});
  EXPECT_TRUE(_socket->isConnected());
  EXPECT_EQ(_connects, 1);
}

TEST_F(SocketManagerTest, PacketsInTheLogCannotForgeLinesAndAreClipped) {
  start(openPacket(10000, 10000));
  LogCapture log;
  const QString longName = "/" + QString(1000000, 'n');
  struct Case {
    QString frame;
    QString linePrefix;
  };
  const std::vector<Case> cases{
      {"4garbage\nSocket.IO second open packet dropped",
       "Socket.IO malformed packet dropped: garbage\\nSocket.IO second open packet dropped"},
      {"4" + QString(1000000, 'g'), "Socket.IO malformed packet dropped: ggg"},
      {"42" + longName + ",[\"news\",1]", "Socket.IO packet for namespace /nnn"},
      {"42/a\rb,[\"news\",1]", "Socket.IO packet for namespace /a\\rb dropped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.linePrefix.toStdString());
    // Only the lines of dropped packets count: the link may still log its own progress meanwhile.
    const QRegularExpression dropped("^Socket\\.IO (malformed packet|packet for namespace)");
    const auto packetLines = [&] { return log.lines().filter(dropped); };
    const qsizetype firstLine = packetLines().size();
    _server->sendText(c.frame);
    ASSERT_TRUE(waitUntil([&] { return packetLines().size() > firstLine; }));
    const QString line = packetLines().at(firstLine);
    EXPECT_TRUE(line.startsWith(c.linePrefix)) << line.left(200).toStdString();
    EXPECT_LT(line.size(), 400);
  }
  EXPECT_EQ(log.lines().filter("\n").size() + log.lines().filter("\r").size(), 0);
  EXPECT_FALSE(log.contains("Socket.IO second open packet dropped"));
}

TEST_F(SocketManagerTest, ServerRequestedAcknowledgementIsSentOnce) {
  start(openPacket(10000, 10000));
  _socket->on("ask", [](const QJsonArray& items, const SocketIOClient::AckEmitter& ack) {
    ASSERT_TRUE(ack);
    ack(QJsonArray{"ok", items.at(0)});
    ack(QJsonArray{"twice"});
  });

  _server->sendText("427[\"ask\",1]");
  ASSERT_TRUE(waitUntil([this] { return received("437[\"ok\",1]"); }));
  _socket->emitEvent("marker");

  ASSERT_TRUE(waitUntil([this] { return received("42[\"marker\"]"); }));
  EXPECT_FALSE(received("437[\"twice\"]"));
}

TEST_F(SocketManagerTest, MissingPingsCountAsALostConnection) {
  LogCapture log;
  start(openPacket(100, 100));

  ASSERT_TRUE(waitUntil([&] { return log.contains("Socket.IO connection lost: no ping from the server in time"); }));
  EXPECT_TRUE(waitUntil([this] { return _server->connections() >= 2 && _connects >= 2; }));
  EXPECT_GE(_disconnects, 1);
}

TEST_F(SocketManagerTest, ASessionAnnouncingNoPingPeriodStillWaitsForItsPings) {
  LogCapture log;
  start(openPacket(0, 0));
  QTimer pings;
  QObject::connect(&pings, &QTimer::timeout, [this] { _server->sendText("2"); });
  pings.start(300ms);

  EXPECT_TRUE(holdsFor([this] { return _server->connections() == 1 && _socket->isConnected(); }, 1500ms));
  EXPECT_GE(_keepAlives, 1);
  EXPECT_TRUE(log.lines().filter("Socket.IO connection lost").isEmpty());
}

TEST_F(SocketManagerTest, PacketAboveTheServersLimitIsNotSentAndCompletesAtOnce) {
  start(openPacket(10000, 10000, 100));
  LogCapture log;
  std::vector<QJsonArray> calls;

  _socket->emitWithAck("big", QJsonArray{QString(200, 'x')}, 20,
                       [&](const QJsonArray& items) { calls.push_back(items); });

  ASSERT_TRUE(waitUntil([&] { return !calls.empty(); }, withinTheTimeOut));
  EXPECT_EQ(calls.front(), SocketIOClient::noAckItems());
  EXPECT_FALSE(log.lines().filter("Socket.IO packet not sent: ").isEmpty());
  EXPECT_TRUE(_socket->isConnected());
}

TEST_F(SocketManagerTest, RefusalOrDisconnectByTheServerEndsTheSocketWithoutReconnecting) {
  struct Case {
    QString frame;
    QString logLine;
  };
  const std::vector<Case> cases{
      {"44{\"message\":\"Not authorized\"}", "Socket.IO connection refused by the server: Not authorized"},
      {"44{\"message\":\"No\\nSocket.IO disconnected by the server\"}",
       "Socket.IO connection refused by the server: No\\nSocket.IO disconnected by the server"},
      {"41", "Socket.IO disconnected by the server"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame.toStdString());
    _connects = _disconnects = 0;
    start(openPacket(10000, 10000));
    LogCapture log;
    std::vector<QJsonArray> calls;
    _socket->emitWithAck("pending", {}, 20, [&](const QJsonArray& items) { calls.push_back(items); });

    _server->sendText(c.frame);

    ASSERT_TRUE(waitUntil([&] { return log.contains(c.logLine) && !calls.empty(); }, withinTheTimeOut));
    EXPECT_EQ(calls.front(), SocketIOClient::noAckItems());
    EXPECT_EQ(_disconnects, 1);
    EXPECT_TRUE(holdsFor([this] { return _server->connections() == 1 && !_socket->isConnected(); }, 400ms));
  }
}

// The delays of "Socket.IO reconnecting in <n> ms" lines, in order.
std::vector<int> reconnectDelays(const LogCapture& log) {
  static const QRegularExpression line(QStringLiteral("^Socket.IO reconnecting in (\\d+) ms$"));
  std::vector<int> delays;
  for (const QString& text : log.lines()) {
    if (const auto match = line.match(text); match.hasMatch()) delays.push_back(match.captured(1).toInt());
  }
  return delays;
}

TEST_F(SocketManagerTest, ConnectionsDroppedBeforeTheirFirstPingKeepTheDelaysGrowing) {
  start(openPacket(10000, 10000));
  LogCapture log;
  const auto dropAndAwaitReconnect = [this] {
    const int connections = _server->connections();
    _server->dropNewest();
    return waitUntil([&] { return _server->connections() > connections && _socket->isConnected(); });
  };
  for (int drop = 0; drop < 3; ++drop) ASSERT_TRUE(dropAndAwaitReconnect());
  // 50 ms doubling per attempt, spread by half either way, at most 200 ms.
  auto delays = reconnectDelays(log);
  ASSERT_EQ(delays.size(), 3u);
  EXPECT_LE(delays[0], 75);
  EXPECT_GE(delays[2], 100) << "the third attempt in a row waits longer than the first";

  // A connection that answered a ping has proved itself: the next loss starts from the shortest delay.
  _server->sendText("2");
  ASSERT_TRUE(waitUntil([this] { return received("3"); }));
  ASSERT_TRUE(dropAndAwaitReconnect());
  delays = reconnectDelays(log);
  ASSERT_EQ(delays.size(), 4u);
  EXPECT_LE(delays[3], 75);
}

TEST_F(SocketManagerTest, AMessageAboveTheLimitEndsTheConnectionUnread) {
  start(openPacket(10000, 10000), 1000);
  LogCapture log;
  int news = 0;
  _socket->on("news", [&](const QJsonArray&, const SocketIOClient::AckEmitter&) { ++news; });

  _server->sendText("42[\"news\",\"" + QString(2000, 'x') + "\"]");

  ASSERT_TRUE(waitUntil([&] {
    return log.contains("Socket.IO connection lost: the server sent a message above the limit of 1000 bytes");
  }));
  EXPECT_TRUE(waitUntil([this] { return _server->connections() == 2 && _socket->isConnected(); }));
  EXPECT_EQ(news, 0);
}

TEST_F(SocketManagerTest, APacketLongerThanItsKindAllowsIsRefusedUnread) {
  start(openPacket(10000, 10000));
  LogCapture log;
  int news = 0;
  _socket->on("news", [&](const QJsonArray&, const SocketIOClient::AckEmitter&) { ++news; });
  std::vector<QJsonArray> answers;
  _socket->emitWithAck("file", {}, 20, [&](const QJsonArray& items) { answers.push_back(items); }, 100);

  _server->sendText("430[\"" + QString(200, 'x') + "\"]");
  _server->sendText("42[\"news\",\"" + QString(SocketIOClient::maxServerPacketLength, 'x') + "\"]");

  ASSERT_TRUE(waitUntil(
      [&] { return !answers.empty() && !log.lines().filter("Socket.IO packet refused: ").isEmpty(); }));
  EXPECT_EQ(answers, std::vector<QJsonArray>{SocketIOClient::tooLargeItems()});
  EXPECT_TRUE(log.contains("Socket.IO acknowledgement of file refused: 204 characters exceed its limit of 100"));
  EXPECT_EQ(news, 0);
  EXPECT_TRUE(_socket->isConnected());
}

TEST_F(SocketManagerTest, LongPacketsReadAwayFromTheMainThreadStillArriveInOrder) {
  start(openPacket(10000, 10000));
  QStringList arrivals;
  _socket->on("news", [&](const QJsonArray& items, const SocketIOClient::AckEmitter&) {
    arrivals.append("news " + items.at(0).toString());
  });
  const QString longText(SocketManager::offThreadDataLength * 2, 'x');
  _socket->emitWithAck("file", {}, 20, [&](const QJsonArray& items) {
    arrivals.append(items.at(0).toString() == longText ? "long answer" : "wrong answer");
  });

  _server->sendText("42[\"news\",\"first\"]");
  _server->sendText("430[\"" + longText + "\"]");
  _server->sendText("42[\"news\",\"last\"]");

  ASSERT_TRUE(waitUntil([&] { return arrivals.size() == 3; }));
  EXPECT_EQ(arrivals, (QStringList{"news first", "long answer", "news last"}));
}

// Items of many megabytes (a new object with its files) are built where the packet is written and sent, away
// from the main thread; they still go out in their place among the other packets.
TEST_F(SocketManagerTest, ItemsBuiltAwayFromTheMainThreadKeepTheirPlaceAmongThePackets) {
  start(openPacket(10000, 10000));
  std::atomic<bool> builtOnMainThread = true;
  std::vector<QJsonArray> answers;

  _socket->emitEvent("first");
  _socket->emitLargeWithAck(
      "large",
      [&builtOnMainThread] {
        builtOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        return QJsonArray{QJsonObject{{"data", "many megabytes"}}};
      },
      20, [&](const QJsonArray& items) { answers.push_back(items); });
  _socket->emitEvent("last");

  ASSERT_TRUE(waitUntil([this] { return received("42[\"last\"]"); }));
  const QStringList frames = _server->received().filter(QRegularExpression("^42"));
  EXPECT_EQ(frames, (QStringList{"42[\"first\"]", R"(420["large",{"data":"many megabytes"}])", "42[\"last\"]"}));
  EXPECT_FALSE(builtOnMainThread);
  _server->sendText("430[\"ok\"]");
  ASSERT_TRUE(waitUntil([&] { return !answers.empty(); }));
  EXPECT_EQ(answers.front(), QJsonArray{"ok"});
}

}  // namespace

}  // namespace socket_manager_test
