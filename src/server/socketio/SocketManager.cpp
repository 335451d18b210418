#include "server/socketio/SocketManager.h"

#include "platform/app/Log.h"
#include "server/socketio/SocketIOClient.h"
#include "server/socketio/SocketPacket.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimer>
#include <QWebSocket>

#include <algorithm>
#include <map>

namespace {

// Packets are outside text; a shorter clip than usual keeps a flood of them readable.
constexpr qsizetype loggedPacketLength = 120;
// A closing connection gets this long to say goodbye before it is thrown away.
constexpr std::chrono::milliseconds closingGrace{2000};
// The least ping interval and ping time-out the session is taken to have: a server announcing 0 would
// otherwise have every connection given up before its first ping could arrive, and reconnected for ever.
constexpr std::chrono::milliseconds shortestPingPeriod{1000};

QString clipped(const QString& text) { return Log::outside(text, loggedPacketLength); }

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
  auto manager = std::shared_ptr<SocketManager>(new SocketManager(endpoint, options));
  manager->_defaultSocket = SocketIOClient::create(manager, SocketPacket::defaultNamespace);
  return manager;
}

SocketManager::SocketManager(std::optional<QUrl> engineUrl, Options options)
    : _engineUrl(std::move(engineUrl)),
      _options(options),
      _backoff(options.reconnectionDelay, options.reconnectionDelayMax, options.randomizationFactor),
      _pingTimer(makeSingleShotTimer()),
      _connectTimer(makeSingleShotTimer()),
      _reconnectTimer(makeSingleShotTimer()) {
  QObject::connect(_pingTimer.get(), &QTimer::timeout, [this] {
    auto self = shared_from_this();
    handleTransportClosed(_webSocket, QStringLiteral("no ping from the server in time"));
  });
  QObject::connect(_connectTimer.get(), &QTimer::timeout, [this] {
    auto self = shared_from_this();
    handleTransportClosed(_webSocket, QStringLiteral("no answer from the server in time"));
  });
  QObject::connect(_reconnectTimer.get(), &QTimer::timeout, [this] {
    auto self = shared_from_this();
    if (_wantsConnection && _webSocket == nullptr) startConnecting();
  });
}

// A manager released after the application object (a process-wide instance at exit) has no event loop left
// to close the socket gracefully in.
SocketManager::~SocketManager() { closeTransport(QCoreApplication::instance() != nullptr); }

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
  if (_webSocket != nullptr || _reconnectTimer->isActive()) return;
  startConnecting();
}

bool SocketManager::send(const SocketPacket& packet) {
  if (!_session || _webSocket == nullptr) return false;
  const QString text = EngineIOPacket{EngineIOPacket::Type::message, packet.encode()}.encode();
  const qint64 size = text.toUtf8().size();
  if (_session->maxPayload > 0 && size > _session->maxPayload) {
    Log::print(QStringLiteral("Socket.IO packet not sent: %1 bytes exceed the server's limit of %2 bytes")
                   .arg(size)
                   .arg(_session->maxPayload));
    return false;
  }
  _webSocket->sendTextMessage(text);
  // Out at once: the last event before the application quits gets no further turn of the event loop.
  _webSocket->flush();
  return true;
}

void SocketManager::socketDidDisconnect() {
  _wantsConnection = false;
  _reconnectTimer->stop();
  closeTransport(true);
}

void SocketManager::startConnecting() {
  if (!_engineUrl) return;
  auto* webSocket = new QWebSocket();
  _webSocket = webSocket;
  QObject::connect(webSocket, &QWebSocket::textMessageReceived, webSocket, [this](const QString& text) {
    auto self = shared_from_this();
    handleText(text);
  });
  QObject::connect(webSocket, &QWebSocket::binaryMessageReceived, webSocket,
                   [] { Log::print(QStringLiteral("Socket.IO binary packet ignored")); });
  QObject::connect(webSocket, &QWebSocket::disconnected, webSocket, [this, webSocket] {
    auto self = shared_from_this();
    handleTransportClosed(webSocket, QStringLiteral("the connection closed"));
  });
  QObject::connect(webSocket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), webSocket,
                   [this, webSocket] {
                     auto self = shared_from_this();
                     handleTransportClosed(webSocket, webSocket->errorString());
                   });
  _connectTimer->start(_options.connectTimeout);
  webSocket->open(*_engineUrl);
}

void SocketManager::handleText(const QString& text) {
  const auto packet = EngineIOPacket::parse(text);
  if (!packet) {
    Log::print(QStringLiteral("Socket.IO malformed packet dropped: ") + clipped(text));
    return;
  }
  switch (packet->type) {
    case EngineIOPacket::Type::open:
      handleOpen(packet->data);
      break;
    case EngineIOPacket::Type::close:
      handleTransportClosed(_webSocket, QStringLiteral("the server closed the session"));
      break;
    case EngineIOPacket::Type::ping:
      handlePing();
      break;
    case EngineIOPacket::Type::message:
      handleMessage(packet->data);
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
    handleTransportClosed(_webSocket, QStringLiteral("malformed open packet"));
    return;
  }
  _connectTimer->stop();
  _session = info;
  _backoff.reset();
  restartPingTimer();
  _defaultSocket->engineDidOpen();
}

void SocketManager::handlePing() {
  if (!_session) return;
  restartPingTimer();
  sendEngine(EngineIOPacket{EngineIOPacket::Type::pong, {}});
  _defaultSocket->didKeepAlive();
}

void SocketManager::handleMessage(const QString& data) {
  if (!_session) {
    Log::print(QStringLiteral("Socket.IO packet before the open packet dropped: ") + clipped(data));
    return;
  }
  const auto packet = SocketPacket::parse(data);
  if (!packet) {
    Log::print(QStringLiteral("Socket.IO malformed packet dropped: ") + clipped(data));
  } else if (packet->type == SocketPacket::Type::binaryEvent || packet->type == SocketPacket::Type::binaryAck) {
    Log::print(QStringLiteral("Socket.IO binary packet ignored"));
  } else if (packet->nsp != _defaultSocket->nsp()) {
    Log::print(QStringLiteral("Socket.IO packet for namespace %1 dropped").arg(Log::outside(packet->nsp)));
  } else {
    _defaultSocket->handlePacket(*packet);
  }
}

void SocketManager::handleTransportClosed(QWebSocket* webSocket, const QString& reason) {
  if (webSocket == nullptr || webSocket != _webSocket) return;
  const bool wasOpen = _session.has_value();
  closeTransport(false);
  // The reason may quote the server (an HTTP status text, for one).
  Log::print(
      (wasOpen ? QStringLiteral("Socket.IO connection lost: ") : QStringLiteral("Socket.IO connection failed: ")) +
      Log::outside(reason));
  _defaultSocket->engineDidClose();
  if (_wantsConnection) scheduleReconnect();
}

void SocketManager::closeTransport(bool graceful) {
  _pingTimer->stop();
  _connectTimer->stop();
  _session.reset();
  auto* webSocket = std::exchange(_webSocket, nullptr);
  if (webSocket == nullptr) return;
  QObject::disconnect(webSocket, nullptr, nullptr, nullptr);
  // The socket may be in the middle of delivering one of its signals, so it is deleted later.
  if (graceful && webSocket->state() == QAbstractSocket::ConnectedState) {
    QObject::connect(webSocket, &QWebSocket::disconnected, webSocket, &QObject::deleteLater);
    QTimer::singleShot(closingGrace, webSocket, &QObject::deleteLater);
    webSocket->close();
  } else {
    webSocket->abort();
    webSocket->deleteLater();
  }
}

void SocketManager::scheduleReconnect() {
  const auto delay = _backoff.nextDelay(QRandomGenerator::global()->generateDouble());
  Log::print(QStringLiteral("Socket.IO reconnecting in %1 ms").arg(delay.count()));
  _reconnectTimer->start(delay);
}

void SocketManager::restartPingTimer() {
  _pingTimer->start(std::max(_session->pingInterval, shortestPingPeriod) +
                    std::max(_session->pingTimeout, shortestPingPeriod));
}

void SocketManager::sendEngine(const EngineIOPacket& packet) {
  if (_webSocket != nullptr) _webSocket->sendTextMessage(packet.encode());
}
