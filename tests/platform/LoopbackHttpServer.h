#pragma once

#include <QByteArray>
#include <QStringList>
#include <QTcpServer>
#include <QUrl>

#include <functional>

// A tiny HTTP/1.1 server on 127.0.0.1 for tests of the map and the geocoder: answers each GET through
// the handler and remembers what was asked.
class LoopbackHttpServer : public QObject {
 public:
  struct Response {
    int status = 200;
    QByteArray contentType = "application/octet-stream";
    QByteArray body;
    // Above 0, the body goes out one byte at a time at this pace, as from a server that trickles.
    int trickleMilliseconds = 0;
  };
  using Handler = std::function<Response(const QString& pathAndQuery)>;

  explicit LoopbackHttpServer(Handler handler);

  QUrl url(const QString& pathAndQuery = {}) const;
  void close() { _server.close(); }
  const QStringList& requests() const { return _requests; }
  const QList<QByteArray>& userAgents() const { return _userAgents; }

 private:
  void serve(QTcpSocket* socket);

  Handler _handler;
  QTcpServer _server;
  quint16 _port = 0;
  QStringList _requests;
  QList<QByteArray> _userAgents;
};
