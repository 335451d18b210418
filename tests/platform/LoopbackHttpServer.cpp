#include "platform/LoopbackHttpServer.h"

#include <QTcpSocket>
#include <QTimer>

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : _handler(std::move(handler)) {
  _server.listen(QHostAddress::LocalHost);
  _port = _server.serverPort();
  connect(&_server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* socket = _server.nextPendingConnection()) {
      connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
      connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
  });
}

QUrl LoopbackHttpServer::url(const QString& pathAndQuery) const {
  return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(_port).arg(pathAndQuery));
}

void LoopbackHttpServer::serve(QTcpSocket* socket) {
  const QByteArray request = socket->property("request").toByteArray() + socket->readAll();
  socket->setProperty("request", request);
  const qsizetype end = request.indexOf("\r\n\r\n");
  if (end < 0) return;
  const QList<QByteArray> lines = request.left(end).split('\n');
  const QList<QByteArray> parts = lines.front().trimmed().split(' ');
  const QString path = parts.size() > 1 ? QString::fromUtf8(parts[1]) : QString();
  for (const QByteArray& line : lines)
    if (line.toLower().startsWith("user-agent:")) _userAgents.append(line.mid(11).trimmed());
  _requests.append(path);
  const Response response = _handler(path);
  socket->write("HTTP/1.1 " + QByteArray::number(response.status) + " X\r\nContent-Type: " + response.contentType +
                "\r\nContent-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n");
  if (response.trickleMilliseconds <= 0) {
    socket->write(response.body);
    socket->disconnectFromHost();
    return;
  }
  // The timer is the socket's child, so a client that gives up ends the trickle with the connection.
  auto* trickle = new QTimer(socket);
  connect(trickle, &QTimer::timeout, socket, [socket, trickle, body = response.body, sent = qsizetype(0)]() mutable {
    if (sent < body.size()) {
      socket->write(body.mid(sent++, 1));
      return;
    }
    trickle->stop();
    socket->disconnectFromHost();
  });
  trickle->start(response.trickleMilliseconds);
}
