#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// One WebSocket connection whose frames are read and written on the transport thread, a thread shared by every
// connection: a message of tens of megabytes takes the WebSocket seconds to gather, convert and mask, and on the
// main thread that would hold every screen and the connection's own pings. Made, used and dropped on the main
// thread; what it reports arrives there in the order it happened, and nothing arrives once it is closed or
// dropped. The transport thread ends with the application object, after it has sent what it was given.
class WebSocketTransport {
 public:
  struct Handlers {
    std::function<void(const QString& text)> textReceived;
    std::function<void()> binaryReceived;
    // The connection could not be made or has ended; the reason is for the log and may quote the server.
    std::function<void(const QString& reason)> closed;
  };
  // Writes a message's text on the transport thread, just before it is sent; nothing when it must not go out.
  // It may use only what it holds itself.
  using Writer = std::function<std::optional<QString>()>;

  // A message longer than the limit (in bytes) ends the connection unread.
  static std::shared_ptr<WebSocketTransport> open(const QUrl& url, qint64 maxIncomingMessageSize, Handlers handlers);
  ~WebSocketTransport();
  WebSocketTransport(const WebSocketTransport&) = delete;
  WebSocketTransport& operator=(const WebSocketTransport&) = delete;

  // Messages go out in the order they were given.
  void send(Writer write);
  // graceful: say goodbye to the server, after what was given before, instead of dropping the connection. A dropped
  // connection writes nothing more, not even what was given before and still waits for the transport thread.
  void close(bool graceful);

 private:
  struct Link;

  WebSocketTransport();

  std::shared_ptr<Link> _link;
};
