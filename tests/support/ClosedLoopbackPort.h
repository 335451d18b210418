#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

// A loopback port that this process keeps bound without listening on it: a connection to it is refused, and
// no other program can listen on it while the tests run.
inline quint16 closedLoopbackPort() {
  // Bound for the life of the process and never listened on; without SO_REUSEADDR nobody else binds it.
  static const quint16 port = [] {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      qFatal("No loopback port to keep closed");
    }
    return ntohs(address.sin_port);
  }();
  return port;
}

// Points the server links of both modes at the closed loopback port, where every test starts: a test reaches
// only the stand-in it starts itself, never a server that happens to run on the default ports. A test that
// points them elsewhere calls this when it ends. Benchmarks that need no server start there too.
inline void pointServersAtClosedPort() {
  const QByteArray port = QByteArray::number(closedLoopbackPort());
  for (const char* variable : {"GUIDE_SOCKET_PORT", "GUIDE_SANDBOX_SOCKET_PORT"}) qputenv(variable, port);
  for (const char* variable : {"GUIDE_ADMIN_WEB_HOST", "GUIDE_SANDBOX_ADMIN_WEB_HOST"}) {
    qputenv(variable, "http://127.0.0.1");
  }
}
