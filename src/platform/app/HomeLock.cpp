#include "platform/app/HomeLock.h"

#include "platform/app/Log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <cstring>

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
  const QDeadlineTimer endingLimit(endingLimitMilliseconds);
  bool toldWaiting = false;
  for (;;) {
    QString cause;
    const Locking locking = lock(cause);
    if (locking == Locking::taken) {
      listen();
      return Outcome::holding;
    }
    const HandOver handedOver = handOver();
    if (handedOver == HandOver::done) return Outcome::handedOver;
    if (locking == Locking::unavailable && handedOver == HandOver::nobodyListens) return holdWithoutLock(cause);
    if (handedOver == HandOver::noAnswer) {
      _refusal = QStringLiteral("Another guide runs on the home %1 and does not answer: this start ends, so that two "
                                "guides never write the same files")
                     .arg(_homePath);
      return Outcome::refused;
    }
    // The guide that holds the home no longer listens: it is writing its last files before it ends.
    if (endingLimit.hasExpired()) {
      _refusal = QStringLiteral("The guide on the home %1 has not ended within %2 s: this start ends, so that two "
                                "guides never write the same files")
                     .arg(_homePath)
                     .arg(endingLimitMilliseconds / 1000);
      return Outcome::refused;
    }
    if (!toldWaiting)
      Log::print(QStringLiteral("A guide is ending on the home %1: this start waits for it").arg(_homePath));
    toldWaiting = true;
    QThread::msleep(100);
  }
}

void HomeLock::stopListening() { _server.reset(); }

// A lock the kernel holds for the open file: it goes with the process, also after a crash or a kill, so no stale lock
// can ever keep a guide out.
HomeLock::Locking HomeLock::lock(QString& cause) {
  if (!QDir().mkpath(_homePath)) {
    cause = QStringLiteral("its folder cannot be made");
    return Locking::unavailable;
  }
  const QByteArray path = QFile::encodeName(QDir(_homePath).filePath(QStringLiteral("guide.lock")));
  _descriptor = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (_descriptor < 0) {
    cause = QStringLiteral("its lock file cannot be made: ") + QString::fromLocal8Bit(std::strerror(errno));
    return Locking::unavailable;
  }
  if (::flock(_descriptor, LOCK_EX | LOCK_NB) == 0) return Locking::taken;
  const int error = errno;
  ::close(_descriptor);
  _descriptor = -1;
  if (error == EWOULDBLOCK) return Locking::heldByAnother;
  cause = QStringLiteral("its file system has no locks: ") + QString::fromLocal8Bit(std::strerror(error));
  return Locking::unavailable;
}

// Without the lock, the socket alone hands later starts over to this guide.
HomeLock::Outcome HomeLock::holdWithoutLock(const QString& cause) {
  QTemporaryFile probe(QDir(_homePath).filePath(QStringLiteral("guide-probe-XXXXXX")));
  if (!probe.open()) {
    _refusal = QStringLiteral("The home %1 cannot be written (%2): this start ends").arg(_homePath, cause);
    return Outcome::refused;
  }
  Log::print(
      QStringLiteral("The home %1 cannot be locked (%2): the guide starts without the lock").arg(_homePath, cause));
  listen();
  return Outcome::holding;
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
HomeLock::HandOver HomeLock::handOver() const {
  QLocalSocket socket;
  // A guide that begins to end while it is asked closes the connection: it no longer listens.
  const auto failure = [&socket] {
    return socket.error() == QLocalSocket::SocketTimeoutError ? HandOver::noAnswer : HandOver::nobodyListens;
  };
  socket.connectToServer(_serverName);
  if (!socket.waitForConnected(answerLimitMilliseconds)) return failure();
  socket.write(frontRequest);
  if (!socket.waitForBytesWritten(answerLimitMilliseconds)) return failure();
  while (!socket.canReadLine()) {
    if (!socket.waitForReadyRead(answerLimitMilliseconds)) return failure();
  }
  return socket.readLine() == frontAnswer ? HandOver::done : HandOver::noAnswer;
}
