#pragma once

#include "server/socketio/EngineIOPacket.h"
#include "server/socketio/ReconnectBackoff.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class QTimer;
class QWebSocket;
class SocketIOClient;
class SocketPacket;

// One Engine.IO connection over a WebSocket to a Socket.IO server, and its default socket (namespace "/").
// Lives on the main thread and is driven by its event loop. After a connection is lost it reconnects with
// growing delays until disconnect() is called.
class SocketManager : public std::enable_shared_from_this<SocketManager> {
 public:
  // An empty option list means the defaults below.
  struct Options {
    std::chrono::milliseconds reconnectionDelay{1000};
    std::chrono::milliseconds reconnectionDelayMax{5000};
    double randomizationFactor = 0.5;
    // An opening connection that has not received the server's open packet by then is given up.
    std::chrono::milliseconds connectTimeout{20000};
  };

  // The url may use ws, wss, http (taken as ws) or https (taken as wss). An unusable url is logged; the
  // manager then never connects, and acknowledgements still complete by their time-outs.
  static std::shared_ptr<SocketManager> create(const QUrl& url);
  static std::shared_ptr<SocketManager> create(const QUrl& url, Options options);
  ~SocketManager();
  SocketManager(const SocketManager&) = delete;
  SocketManager& operator=(const SocketManager&) = delete;

  // The Engine.IO WebSocket endpoint for a server url: path "/socket.io/", query "EIO=4&transport=websocket".
  static std::optional<QUrl> engineUrl(const QUrl& url);

  std::shared_ptr<SocketIOClient> defaultSocket() const { return _defaultSocket; }
  // Closes the connection for good: its socket disconnects and no reconnection follows.
  void disconnect();
  bool isOpen() const { return _session.has_value(); }

 private:
  friend class SocketIOClient;

  SocketManager(std::optional<QUrl> engineUrl, Options options);

  // Used by the socket.
  void open();
  bool send(const SocketPacket& packet);
  void socketDidDisconnect();

  void startConnecting();
  void handleText(const QString& text);
  void handleOpen(const QString& data);
  void handlePing();
  void handleMessage(const QString& data);
  void handleTransportClosed(QWebSocket* webSocket, const QString& reason);
  // graceful: say goodbye to the server instead of dropping the connection.
  void closeTransport(bool graceful);
  void scheduleReconnect();
  void restartPingTimer();
  void sendEngine(const EngineIOPacket& packet);

  std::optional<QUrl> _engineUrl;
  Options _options;
  ReconnectBackoff _backoff;
  std::shared_ptr<SocketIOClient> _defaultSocket;
  QWebSocket* _webSocket = nullptr;
  std::optional<EngineIOPacket::OpenInfo> _session;
  std::unique_ptr<QTimer> _pingTimer;
  std::unique_ptr<QTimer> _connectTimer;
  std::unique_ptr<QTimer> _reconnectTimer;
  bool _wantsConnection = false;
};
