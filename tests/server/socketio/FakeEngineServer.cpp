/*
 * Accepts web sockets on the test's own event loop, keeps the clients in the order of arrival and
 * aims the send and drop methods at the last one, so they do nothing before the first connection.
 */
#include "server/socketio/FakeEngineServer.h"

#include <QHostAddress>
#include <QWebSocket>

FakeEngineServer::FakeEngineServer(QString openPacket)
    : _openPacket(std::move(openPacket)), _server(QStringLiteral("fake"), QWebSocketServer::NonSecureMode) {
  // No port is given, so the system picks a free one, which url() reads back.
  _server.listen(QHostAddress::LocalHost);
  QObject::connect(&_server, &QWebSocketServer::newConnection, [this] { acceptConnection(); });
}

FakeEngineServer::~FakeEngineServer() {
  // Signals are cut first, so abort() below cannot call back into an object being destroyed.
  QObject::disconnect(&_server, nullptr, nullptr, nullptr);
  for (auto* client : _clients) {
    QObject::disconnect(client, nullptr, nullptr, nullptr);
    client->abort();
    client->deleteLater();
  }
}

QUrl FakeEngineServer::url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(_server.serverPort())); }

void FakeEngineServer::sendText(const QString& text) {
  if (!_clients.empty()) _clients.back()->sendTextMessage(text);
}

void FakeEngineServer::sendBinary(const QByteArray& bytes) {
  if (!_clients.empty()) _clients.back()->sendBinaryMessage(bytes);
}

void FakeEngineServer::dropNewest() {
  if (!_clients.empty()) _clients.back()->abort();
}

void FakeEngineServer::acceptConnection() {
  while (auto* client = _server.nextPendingConnection()) {
    ++_connections;
    _clients.push_back(client);
    QObject::connect(client, &QWebSocket::textMessageReceived, client, [this, client](const QString& text) {
      _received.append(text);
      // Only the bare "40", a CONNECT to the default namespace, is answered.
      if (text == QStringLiteral("40")) client->sendTextMessage(QStringLiteral("40{\"sid\":\"fake\"}"));
    });
    client->sendTextMessage(_openPacket);
  }
}
