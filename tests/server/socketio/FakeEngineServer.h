#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWebSocketServer>

#include <vector>

class QWebSocket;

// An in-process Socket.IO server on a loopback port that only does what a test tells it: it sends the given
// open packet to every new connection, answers a namespace CONNECT and records every frame it receives.
// Faults the real server never makes (malformed or binary frames, missing pings) are sent from here.
class FakeEngineServer {
 public:
  explicit FakeEngineServer(QString openPacket);
  ~FakeEngineServer();
  FakeEngineServer(const FakeEngineServer&) = delete;
  FakeEngineServer& operator=(const FakeEngineServer&) = delete;

  QUrl url() const;
  int connections() const { return _connections; }
  QStringList received() const { return _received; }

  // To the newest connection.
  void sendText(const QString& text);
  void sendBinary(const QByteArray& bytes);
  // Drops the newest connection as a network fault would.
  void dropNewest();

 private:
  void acceptConnection();

  QString _openPacket;
  QWebSocketServer _server;
  std::vector<QWebSocket*> _clients;
  int _connections = 0;
  QStringList _received;
};
