/*
 * Keeps an Engine.IO session over a WebSocket and carries Socket.IO packets between it and the
 * default socket. open starts a transport; its open packet brings the session, without which send
 * refuses, and each ping restarts the timer that gives up a silent connection. Incoming messages
 * queue in _inbox, large ones are read on a worker, and deliverRead hands them over in order of
 * arrival. A time-out, a close packet or a closed transport ends in handleTransportClosed, which
 * tells the socket and schedules a retry while _wantsConnection holds. Worker and packet writers
 * hold copies and report back through the main queue.
 */
#include "server/socketio/SocketManager.h"

#include "platform/app/Log.h"
#include "platform/app/MainQueue.h"
#include "platform/app/OperationQueue.h"
#include "server/socketio/SocketIOClient.h"
#include "server/socketio/WebSocketTransport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <map>

namespace {

// Packets are outside text; a shorter clip than usual keeps a flood of them readable.
constexpr qsizetype loggedPacketLength = 120;
// The least ping interval and ping time-out the session is taken to have: a server announcing 0 would
// otherwise have every connection given up before its first ping could arrive, and reconnected for ever.
constexpr std::chrono::milliseconds shortestPingPeriod{1000};

QString clipped(QStringView text) { return Log::outside(text, loggedPacketLength); }

std::unique_ptr<QTimer> makeSingleShotTimer() {
  auto timer = std::make_unique<QTimer>();
  timer->setSingleShot(true);
  return timer;
}

}  // namespace

std::shared_ptr<SocketManager> SocketManager::create(const QUrl& url) { return create(url, Options()); }

std::shared_ptr<SocketManager> SocketManager::create(const QUrl& url, Options options) {
  const auto endpoint = engineUrl(url);
  if (!endpoint) Log::print(QStringLiteral("Socket.IO server address is not usable: ") + Log::url(url));
  // An unusable address still gives a manager: startConnecting then does nothing, and emits with
  // an acknowledgement end by their time-outs.
  auto manager = std::shared_ptr<SocketManager>(new SocketManager(endpoint, options));
  // Made after the constructor, because the socket needs a weak pointer to the manager, which
  // exists only once a shared_ptr owns it.
  manager->_defaultSocket = SocketIOClient::create(manager, SocketPacket::defaultNamespace);
  return manager;
}

SocketManager::SocketManager(std::optional<QUrl> engineUrl, Options options)
    : _engineUrl(std::move(engineUrl)),
      _options(options),
      _backoff(options.reconnectionDelay, options.reconnectionDelayMax, options.randomizationFactor),
      _pingTimer(makeSingleShotTimer()),
      _connectTimer(makeSingleShotTimer()),
      _reconnectTimer(makeSingleShotTimer()),
      _reader(OperationQueue::create()) {
  QObject::connect(_pingTimer.get(), &QTimer::timeout, [this] {
    // The socket's handlers may release the manager; without this reference the timer would be
    // destroyed inside its own signal.
    auto self = shared_from_this();
    handleTransportClosed(QStringLiteral("no ping from the server in time"));
  });
  QObject::connect(_connectTimer.get(), &QTimer::timeout, [this] {
    auto self = shared_from_this();
    handleTransportClosed(QStringLiteral("no answer from the server in time"));
  });
  QObject::connect(_reconnectTimer.get(), &QTimer::timeout, [this] {
    auto self = shared_from_this();
    // A handler told of the loss may have reopened the connection before this timer was even
    // started; a second transport must not replace that one.
    if (_wantsConnection && !_transport) startConnecting();
  });
}

// A manager released after the application object (a process-wide instance at exit) has no event loop left
// to close the socket gracefully in.
SocketManager::~SocketManager() { closeTransport(QCoreApplication::instance() != nullptr); }

// Only scheme, host and port are taken over; path and query are fixed. https on port 8443 becomes
// wss on 8443, and an address without a port gives -1, which leaves the scheme's default.
std::optional<QUrl> SocketManager::engineUrl(const QUrl& url) {
  static const std::map<QString, QString> schemes{{QStringLiteral("ws"), QStringLiteral("ws")},
                                                  {QStringLiteral("http"), QStringLiteral("ws")},
                                                  {QStringLiteral("wss"), QStringLiteral("wss")},
                                                  {QStringLiteral("https"), QStringLiteral("wss")}};
  const auto scheme = schemes.find(url.scheme().toLower());
  if (!url.isValid() || url.host().isEmpty() || scheme == schemes.end()) return std::nullopt;
  QUrl endpoint;
  endpoint.setScheme(scheme->second);
  endpoint.setHost(url.host());
  endpoint.setPort(url.port());
  endpoint.setPath(QStringLiteral("/socket.io/"));
  endpoint.setQuery(QStringLiteral("EIO=4&transport=websocket"));
  return endpoint;
}

void SocketManager::disconnect() {
  auto self = shared_from_this();
  _defaultSocket->disconnect();
  socketDidDisconnect();
}

void SocketManager::open() {
  _wantsConnection = true;
  // A pending retry keeps its delay, so repeated calls of connect do not shorten the backoff.
  if (_transport || _reconnectTimer->isActive()) return;
  startConnecting();
}

// True means only that the packet was handed over: its size is known once it is written, and a
// packet over the limit is reported later through refused.
bool SocketManager::send(PacketWriter write, std::function<void()> refused) {
  if (!_session || !_transport) return false;
  // The limit is copied here because the block runs on the transport thread and must not read
  // _session there.
  _transport->send([write = std::move(write), maxPayload = _session->maxPayload,
                    refused = std::move(refused)]() -> std::optional<QString> {
    auto [text, size] = write().encodeAfter(QString::number(static_cast<int>(EngineIOPacket::Type::message)));
    if (maxPayload <= 0 || size <= maxPayload) return std::move(text);
    MainQueue::async([refused, size, maxPayload] {
      Log::print(QStringLiteral("Socket.IO packet not sent: %1 bytes exceed the server's limit of %2 bytes")
                     .arg(size)
                     .arg(maxPayload));
      if (refused) refused();
    });
    return std::nullopt;
  });
  return true;
}

void SocketManager::socketDidDisconnect() {
  _wantsConnection = false;
  _reconnectTimer->stop();
  closeTransport(true);
}

void SocketManager::startConnecting() {
  if (!_engineUrl) return;
  // Weak, since the manager owns the transport, and strong pointers in its handlers would keep
  // both alive.
  const std::weak_ptr<SocketManager> weakSelf = weak_from_this();
  WebSocketTransport::Handlers handlers;
  handlers.textReceived = [weakSelf](const QString& text) {
    if (const auto self = weakSelf.lock()) self->handleText(text);
  };
  handlers.binaryReceived = [] { Log::print(QStringLiteral("Socket.IO binary packet ignored")); };
  handlers.closed = [weakSelf](const QString& reason) {
    if (const auto self = weakSelf.lock()) self->handleTransportClosed(reason);
  };
  _transport = WebSocketTransport::open(*_engineUrl, _options.maxIncomingMessageSize, std::move(handlers));
  // Runs until the open packet arrives, so it covers the WebSocket handshake as well as a server
  // that accepts the connection and then stays silent.
  _connectTimer->start(_options.connectTimeout);
}

void SocketManager::handleText(const QString& text) {
  const auto type = EngineIOPacket::typeOf(text);
  if (!type) {
    Log::print(QStringLiteral("Socket.IO malformed packet dropped: ") + clipped(text));
    return;
  }
  switch (*type) {
    case EngineIOPacket::Type::open:
      handleOpen(text.mid(1));
      break;
    case EngineIOPacket::Type::close:
      handleTransportClosed(QStringLiteral("the server closed the session"));
      break;
    case EngineIOPacket::Type::ping:
      handlePing();
      break;
    case EngineIOPacket::Type::message:
      handleMessage(text);
      break;
    case EngineIOPacket::Type::pong:
    case EngineIOPacket::Type::upgrade:
    case EngineIOPacket::Type::noop:
      break;
  }
}

void SocketManager::handleOpen(const QString& data) {
  if (_session) {
    Log::print(QStringLiteral("Socket.IO second open packet dropped"));
    return;
  }
  const auto info = EngineIOPacket::OpenInfo::parse(data);
  if (!info) {
    Log::print(QStringLiteral("Socket.IO malformed open packet: ") + clipped(data));
    handleTransportClosed(QStringLiteral("malformed open packet"));
    return;
  }
  _connectTimer->stop();
  // Set before the socket is told, because its connect packet goes through send, which needs a
  // session.
  _session = info;
  restartPingTimer();
  _defaultSocket->engineDidOpen();
}

// Only a connection that lived to its first ping starts the delays afresh: one that a server opens and drops
// again at once would otherwise be reopened every second.
void SocketManager::handlePing() {
  if (!_session) return;
  _backoff.reset();
  restartPingTimer();
  sendEngine(EngineIOPacket{EngineIOPacket::Type::pong, {}});
  _defaultSocket->didKeepAlive();
}

void SocketManager::handleMessage(const QString& text) {
  const QStringView data = QStringView(text).mid(1);
  if (!_session) {
    Log::print(QStringLiteral("Socket.IO packet before the open packet dropped: ") + clipped(data));
    return;
  }
  auto header = SocketPacket::parseHeader(data);
  if (!header) {
    Log::print(QStringLiteral("Socket.IO malformed packet dropped: ") + clipped(data));
    return;
  }
  const SocketPacket::Type type = header->packet.type;
  if (type == SocketPacket::Type::binaryEvent || type == SocketPacket::Type::binaryAck) {
    Log::print(QStringLiteral("Socket.IO binary packet ignored"));
    return;
  }
  if (header->packet.nsp != _defaultSocket->nsp()) {
    Log::print(QStringLiteral("Socket.IO packet for namespace %1 dropped").arg(Log::outside(header->packet.nsp)));
    return;
  }
  const qint64 dataLength = data.size() - header->dataStart;
  // Decided from the header and the length alone, before any JSON is read.
  if (!_defaultSocket->admits(header->packet, dataLength)) return;
  const auto incoming = std::make_shared<Incoming>();
  incoming->shown = clipped(data);
  // Queued before it is read, which keeps the order: while a large answer is still on the worker,
  // a small event behind it is read at once but stays here until the answer has been delivered.
  _inbox.push_back(incoming);
  if (dataLength > offThreadDataLength) {
    // dataStart counts from behind the Engine.IO digit, which text still has: in 42["a"] the data
    // starts at 1 in the view and at 2 in text.
    readOffThread(incoming, std::move(header->packet), text, 1 + header->dataStart);
    return;
  }
  incoming->packet = std::move(header->packet);
  const bool isRead = SocketPacket::readData(incoming->packet, data.mid(header->dataStart).toUtf8());
  incoming->state = isRead ? Incoming::State::read : Incoming::State::malformed;
  deliverRead();
}

// Once the socket's signal has returned, the worker holds the text alone and lets go of it as soon as its JSON
// is converted, so that a long answer is held little more than twice while it is read.
void SocketManager::readOffThread(const std::shared_ptr<Incoming>& incoming, SocketPacket packet, const QString& text,
                                  qsizetype dataStart) {
  auto read = [weakSelf = weak_from_this(), incoming, packet = std::move(packet), message = text,
               dataStart]() mutable {
    QByteArray json = QStringView(message).mid(dataStart).toUtf8();
    message = QString();
    const bool isRead = SocketPacket::readData(packet, json);
    json = QByteArray();
    // Packet and state are filled in on the main thread, where deliverRead looks at them. If the
    // connection was closed meanwhile, the entry has left the inbox and is not delivered.
    MainQueue::async([weakSelf, incoming, packet = std::move(packet), isRead]() mutable {
      const auto self = weakSelf.lock();
      if (!self) return;
      incoming->packet = std::move(packet);
      incoming->state = isRead ? Incoming::State::read : Incoming::State::malformed;
      self->deliverRead();
    });
  };
  _reader->addOperations({BlockOperation::create(std::move(read))});
}

void SocketManager::deliverRead() {
  auto self = shared_from_this();
  // Stops at the first packet still being read. Handling a packet may close the connection and
  // clear the inbox, so the entry is popped first and the queue tested anew each round.
  while (!_inbox.empty() && _inbox.front()->state != Incoming::State::reading) {
    const auto incoming = _inbox.front();
    _inbox.pop_front();
    if (incoming->state == Incoming::State::malformed) {
      Log::print(QStringLiteral("Socket.IO malformed packet dropped: ") + incoming->shown);
      continue;
    }
    _defaultSocket->handlePacket(incoming->packet);
  }
}

void SocketManager::handleTransportClosed(const QString& reason) {
  // A connection is given up once, even if the transport, a timer and a close packet each report
  // its end.
  if (!_transport) return;
  const bool wasOpen = _session.has_value();
  closeTransport(false);
  // The reason may quote the server (an HTTP status text, for one).
  Log::print(
      (wasOpen ? QStringLiteral("Socket.IO connection lost: ") : QStringLiteral("Socket.IO connection failed: ")) +
      Log::outside(reason));
  _defaultSocket->engineDidClose();
  // Tested after the socket's handlers have run, as one of them may have called disconnect.
  if (_wantsConnection) scheduleReconnect();
}

void SocketManager::closeTransport(bool graceful) {
  _pingTimer->stop();
  _connectTimer->stop();
  _session.reset();
  // Nothing of an ended connection reaches the socket afterwards.
  _inbox.clear();
  // The member is empty before close is called, so a closed report raised from within it finds no
  // transport and stops there.
  if (const auto transport = std::exchange(_transport, nullptr)) transport->close(graceful);
}

void SocketManager::scheduleReconnect() {
  const auto delay = _backoff.nextDelay(QRandomGenerator::global()->generateDouble());
  Log::print(QStringLiteral("Socket.IO reconnecting in %1 ms").arg(delay.count()));
  _reconnectTimer->start(delay);
}

void SocketManager::restartPingTimer() {
  // The next ping is due within interval plus time-out: 25000 and 20000 give 45 seconds. Each part
  // counts as at least 1000, so 0 and 20000 give 21 seconds.
  _pingTimer->start(std::max(_session->pingInterval, shortestPingPeriod) +
                    std::max(_session->pingTimeout, shortestPingPeriod));
}

void SocketManager::sendEngine(const EngineIOPacket& packet) {
  if (_transport) _transport->send([text = packet.encode()] { return std::optional<QString>(text); });
}
