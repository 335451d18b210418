#include "server/socketio/WebSocketTransport.h"

#include "platform/app/MainQueue.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWebSocket>

#include <malloc.h>

#include <atomic>
#include <mutex>

namespace {

// A closing connection gets this long to say goodbye before it is thrown away.
constexpr std::chrono::milliseconds closingGrace{2000};
constexpr qsizetype longMessageLength = 1024 * 1024;

// The transport thread and the object that every WebSocket on it hangs from, so that those still there when the
// thread ends go with it.
struct TransportThread {
  std::mutex mutex;
  QThread* thread = nullptr;
  QObject* home = nullptr;
};

TransportThread& transportThread() {
  static TransportThread state;
  return state;
}

// Runs while the application object ends. What was handed to the thread before is done first, so that a last
// message (the one that tells the server the application stops) still goes out.
void endTransportThread() {
  auto& state = transportThread();
  QThread* thread = nullptr;
  QObject* home = nullptr;
  {
    std::lock_guard lock(state.mutex);
    thread = std::exchange(state.thread, nullptr);
    home = std::exchange(state.home, nullptr);
  }
  if (thread == nullptr) return;
  QMetaObject::invokeMethod(home, [] {}, Qt::BlockingQueuedConnection);
  thread->quit();
  thread->wait();
  delete thread;
}

// Runs the task on the transport thread, made on first use; nothing once the application object has gone.
void onTransportThread(std::function<void(QObject* home)> task) {
  auto& state = transportThread();
  std::lock_guard lock(state.mutex);
  if (state.home == nullptr) {
    if (QCoreApplication::instance() == nullptr) return;
    state.thread = new QThread();
    state.thread->setObjectName(QStringLiteral("Socket.IO transport"));
    state.home = new QObject();
    state.home->moveToThread(state.thread);
    // The WebSockets still there are dropped on their own thread; what they would report has nobody to go to.
    QObject::connect(
        state.thread, &QThread::finished, state.home,
        [home = state.home] {
          for (QObject* child : home->children()) QObject::disconnect(child, nullptr, nullptr, nullptr);
          home->deleteLater();
        },
        Qt::DirectConnection);
    state.thread->start();
    qAddPostRoutine(&endTransportThread);
  }
  QMetaObject::invokeMethod(
      state.home, [home = state.home, task = std::move(task)] { task(home); }, Qt::QueuedConnection);
}

}  // namespace

// Shared by both sides of one connection; each part is touched on one thread only.
struct WebSocketTransport::Link {
  // Main thread.
  Handlers handlers;
  bool isClosed = false;
  // A failing connection signals its error and its end: the owner hears of it once.
  bool hasEnded = false;
  // Set on the main thread when the connection is dropped, read on the transport thread: what was queued for it
  // is not written any more, since its owner has already taken it for lost.
  std::atomic<bool> isGivenUp = false;
  // Transport thread.
  QPointer<QWebSocket> socket;
};

WebSocketTransport::WebSocketTransport() : _link(std::make_shared<Link>()) {}

WebSocketTransport::~WebSocketTransport() { close(false); }

std::shared_ptr<WebSocketTransport> WebSocketTransport::open(const QUrl& url, qint64 maxIncomingMessageSize,
                                                             Handlers handlers) {
  auto transport = std::shared_ptr<WebSocketTransport>(new WebSocketTransport());
  transport->_link->handlers = std::move(handlers);
  onTransportThread([link = transport->_link, url, maxIncomingMessageSize](QObject* home) {
    const auto report = [link](std::function<void(const Handlers&)> deliver) {
      MainQueue::async([link, deliver = std::move(deliver)] {
        if (!link->isClosed) deliver(link->handlers);
      });
    };
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, home);
    link->socket = socket;
    QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [report, socket](const QString& text) {
      report([text](const Handlers& to) { to.textReceived(text); });
      // Gathering a long message leaves the thread's own heap with as much again freed, which no other thread can
      // use and the process would keep: it goes back to the system once the WebSocket has let go of the message.
      if (text.size() >= longMessageLength)
        QMetaObject::invokeMethod(socket, [] { malloc_trim(0); }, Qt::QueuedConnection);
    });
    QObject::connect(socket, &QWebSocket::binaryMessageReceived, socket,
                     [report] { report([](const Handlers& to) { to.binaryReceived(); }); });
    const auto reportEnd = [report, link](const QString& reason) {
      report([link, reason](const Handlers& to) {
        if (!std::exchange(link->hasEnded, true)) to.closed(reason);
      });
    };
    QObject::connect(socket, &QWebSocket::disconnected, socket, [reportEnd, socket, maxIncomingMessageSize] {
      reportEnd(socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData
                    ? QStringLiteral("the server sent a message above the limit of %1 bytes").arg(maxIncomingMessageSize)
                    : QStringLiteral("the connection closed"));
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), socket,
                     [reportEnd, socket] { reportEnd(socket->errorString()); });
    socket->setMaxAllowedIncomingMessageSize(static_cast<quint64>(maxIncomingMessageSize));
    socket->setMaxAllowedIncomingFrameSize(static_cast<quint64>(maxIncomingMessageSize));
    socket->open(url);
  });
  return transport;
}

void WebSocketTransport::send(Writer write) {
  onTransportThread([link = _link, write = std::move(write)](QObject*) {
    if (!link->socket || link->isGivenUp) return;
    const auto text = write();
    // Writing a long message takes a while, in which the connection may be given up.
    if (!text || link->isGivenUp) return;
    link->socket->sendTextMessage(*text);
    // Out at once: the last message before the application quits gets no further turn of the thread's loop.
    link->socket->flush();
  });
}

void WebSocketTransport::close(bool graceful) {
  if (std::exchange(_link->isClosed, true)) return;
  if (!graceful) _link->isGivenUp = true;
  onTransportThread([link = _link, graceful](QObject*) {
    QWebSocket* socket = link->socket;
    link->socket = nullptr;
    if (socket == nullptr) return;
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    if (graceful && socket->state() == QAbstractSocket::ConnectedState) {
      QObject::connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
      QTimer::singleShot(closingGrace, socket, &QObject::deleteLater);
      socket->close();
    } else {
      socket->abort();
      socket->deleteLater();
    }
  });
}
