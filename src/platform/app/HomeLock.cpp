#include "platform/app/HomeLock.h"

#include "platform/app/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray frontRequest = "front\n";
const QByteArray frontAnswer = "done\n";

// Socket names live in one folder for every home; the home's path decides the name, whatever its length.
QString serverNameOf(const QString& homePath) {
  const QByteArray path = QFileInfo(homePath).absoluteFilePath().toUtf8();
  return QStringLiteral("guide-home-") +
         QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex().left(24));
}

}  // namespace

HomeLock::HomeLock(QString homePath) : _homePath(std::move(homePath)), _serverName(serverNameOf(_homePath)) {}

HomeLock::~HomeLock() {
  _server.reset();
  if (_descriptor >= 0) ::close(_descriptor);
}

HomeLock::Outcome HomeLock::acquire() {
  if (lock()) {
    listen();
    return Outcome::holding;
  }
  return handOver() ? Outcome::handedOver : Outcome::refused;
}

// A lock the kernel holds for the open file: it goes with the process, also after a crash or a kill, so no stale lock
// can ever keep a guide out.
bool HomeLock::lock() {
  QDir().mkpath(_homePath);
  const QByteArray path = QFile::encodeName(QDir(_homePath).filePath(QStringLiteral("guide.lock")));
  _descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (_descriptor < 0) {
    Log::print(QStringLiteral("Cannot open the lock of the home ") + _homePath);
    return false;
  }
  if (::flock(_descriptor, LOCK_EX | LOCK_NB) == 0) return true;
  ::close(_descriptor);
  _descriptor = -1;
  return false;
}

// A socket left by a guide that was killed is taken over: holding the lock, this guide is the only one of the home.
void HomeLock::listen() {
  _server = std::make_unique<QLocalServer>();
  _server->setSocketOptions(QLocalServer::UserAccessOption);
  QLocalServer::removeServer(_serverName);
  if (!_server->listen(_serverName)) {
    Log::print(QStringLiteral("Later starts on this home cannot reach this guide: ") + _server->errorString());
    return;
  }
  connect(_server.get(), &QLocalServer::newConnection, this, &HomeLock::answer);
}

void HomeLock::answer() {
  while (QLocalSocket* socket = _server->nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) return;
      if (socket->readLine() != frontRequest) {
        socket->disconnectFromServer();
        return;
      }
      Log::print(QStringLiteral("Another start on this home: the guide comes to the front"));
      emit anotherStart();
      socket->write(frontAnswer);
      socket->flush();
    });
  }
}

// The guide that holds the home may still be launching: it answers once its loop runs.
bool HomeLock::handOver() const {
  QLocalSocket socket;
  socket.connectToServer(_serverName);
  if (!socket.waitForConnected(answerLimitMilliseconds)) return false;
  socket.write(frontRequest);
  if (!socket.waitForBytesWritten(answerLimitMilliseconds)) return false;
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(answerLimitMilliseconds)) return false;
  }
  return socket.readLine() == frontAnswer;
}
